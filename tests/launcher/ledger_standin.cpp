// Stands in for ledger: writes its library search path and working folder to a file.
#include <cstdio>
#include <cstdlib>
#include <unistd.h>

int main()
{
    const char* out = std::getenv("GV_STANDIN_OUT");
    if (!out)
        return 3;
    FILE* f = std::fopen(out, "w");
    if (!f)
        return 4;
    const char* path = std::getenv("LD_LIBRARY_PATH");
    char cwd[4096];
    std::fprintf(f, "%s\n%s\n", path ? path : "", getcwd(cwd, sizeof cwd) ? cwd : "");
    std::fclose(f);
    return 0;
}
