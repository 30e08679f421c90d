/*
 * Builds the library search path for the program to be started, finds the launcher's folder and
 * replaces the process. searchPath() keeps the usable entries of the current value and adds the
 * unitFolders() below the run tree. ownFolder() gives an empty text on failure, which the caller
 * has to check before building paths from it.
 */
#include "runlauncher.h"

#include <cerrno>
#include <climits>
#include <cstring>
#include <unistd.h>

namespace RunLauncher {

const std::vector<std::string>& unitFolders()
{
    static const std::vector<std::string> folders = {
        "units/contact",         "units/contractor_stopwords", "units/invoice_entry",
        "units/receipt_entry",   "units/contractor_features",  "units/representative",
        "units/repr_features",   "units/contractor_agents",    "units/contractor_agents2",
        "units/mail_bulk",       "units/mail_items"};
    return folders;
}

std::string searchPath(const std::string& current, const std::string& runTree)
{
    // An empty or relative entry would make the loader search the working folder: keep none.
    std::string result;
    auto append = [&result](const std::string& entry) {
        if (entry.empty() || entry.front() != '/')
            return;
        if (!result.empty())
            result += ':';
        result += entry;
    };
    // Splits at each colon: "/a::lib:/b" gives "/a", "", "lib" and "/b", of which append() keeps
    // "/a" and "/b".
    std::string::size_type start = 0;
    while (start <= current.size()) {
        const std::string::size_type colon = current.find(':', start);
        const std::string::size_type end = colon == std::string::npos ? current.size() : colon;
        append(current.substr(start, end - start));
        if (colon == std::string::npos)
            break;
        start = colon + 1;
    }
    // Trailing slashes go, but a lone "/" stays, so "/opt/x/" and "/opt/x" give the same entries.
    std::string base = runTree;
    while (base.size() > 1 && base.back() == '/')
        base.pop_back();
    for (const std::string& folder : unitFolders())
        append(base == "/" ? "/" + folder : base + "/" + folder);
    return result;
}

std::string ownFolder()
{
    char buf[PATH_MAX];
    const ssize_t n = readlink("/proc/self/exe", buf, sizeof buf - 1);
    if (n <= 0)
        return std::string();
    // readlink() writes no terminating null, so the length has to come from n.
    std::string path(buf, static_cast<std::string::size_type>(n));
    const std::string::size_type slash = path.rfind('/');
    // A program directly in the root, such as "/run", gives "/" rather than an empty text.
    return slash == std::string::npos ? std::string() : path.substr(0, slash == 0 ? 1 : slash);
}

std::string exec(const std::string& program)
{
    char* const argv[] = {const_cast<char*>(program.c_str()), nullptr};
    execv(program.c_str(), argv);
    return std::strerror(errno);
}

} // namespace RunLauncher
