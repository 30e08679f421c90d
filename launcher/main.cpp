// run: starts ledger from the run tree (the launcher's own folder) with the unit folders on the
// library search path, whatever the working folder was.
#include "runlauncher.h"

#include <cstdio>
#include <cstdlib>
#include <string>
#include <unistd.h>

int main()
{
    const std::string folder = RunLauncher::ownFolder();
    if (folder.empty() || folder.front() != '/') {
        std::fprintf(stderr, "run: cannot find its own folder\n");
        return 1;
    }
    const char* current = std::getenv("LD_LIBRARY_PATH");
    const std::string path = RunLauncher::searchPath(current ? current : "", folder);
    if (setenv("LD_LIBRARY_PATH", path.c_str(), 1) != 0) {
        std::fprintf(stderr, "run: cannot set LD_LIBRARY_PATH\n");
        return 1;
    }
    // ledger reads forms, units and update scripts relative to the run tree.
    if (chdir(folder.c_str()) != 0) {
        std::fprintf(stderr, "run: cannot enter %s\n", folder.c_str());
        return 1;
    }
    // ledger is taken from the launcher's own folder, never from a search of PATH. It replaces this
    // process rather than running as its child, so a signal sent to run (kill, a logout) reaches it.
    const std::string program = folder == "/" ? "/ledger" : folder + "/ledger";
    const std::string reason = RunLauncher::exec(program);
    std::fprintf(stderr, "run: cannot start %s: %s\n", program.c_str(), reason.c_str());
    return 1;
}
