/*
 * Maps bytes through a 256-entry table that starts as the identity and then has the listed pairs
 * written over it. The byte, array and in-place forms all go through the same table.
 */
#include "gvmazovia.h"

#include <array>

namespace {

struct MazoviaTable
{
    std::array<unsigned char, 256> map {};

    MazoviaTable()
    {
        for (int i = 0; i < 256; ++i)
            map[size_t(i)] = static_cast<unsigned char>(i);
        static const unsigned char pairs[][2] = {
            {0xA1, 0x8F}, {0xC6, 0x95}, {0xCA, 0x90}, {0xA3, 0x9C}, {0xD1, 0xA5}, {0xD3, 0xA3},
            {0xA6, 0x98}, {0xAC, 0xA0}, {0xAF, 0xA1}, {0xB1, 0x86}, {0xE6, 0x8D}, {0xEA, 0x91},
            {0xB3, 0x92}, {0xF1, 0xA4}, {0xF3, 0xA2}, {0xB6, 0x9E}, {0xBC, 0xA6}, {0xBF, 0xA7},
            {0x2F, 0x2E}};
        for (const auto& p : pairs)
            map[p[0]] = p[1];
    }
};

const MazoviaTable& table()
{
    static const MazoviaTable t;
    return t;
}

} // namespace

char GVMazovia::fromIso88592(char byte)
{
    // Going through unsigned char keeps the index within 0 to 255: where char is signed, byte 0xA1
    // would otherwise arrive as -95.
    return static_cast<char>(table().map[static_cast<unsigned char>(byte)]);
}

QByteArray GVMazovia::fromIso88592(const QByteArray& text)
{
    QByteArray out(text);
    for (char& c : out)
        c = fromIso88592(c);
    return out;
}

void GVMazovia::convertIso88592(char* text)
{
    if (!text)
        return;
    for (; *text; ++text)
        *text = fromIso88592(*text);
}
