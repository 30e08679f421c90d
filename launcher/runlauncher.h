#ifndef RUNLAUNCHER_H
#define RUNLAUNCHER_H

#include <string>
#include <vector>

// The launcher's pieces, kept apart from main() so that tests can check the search path text.
namespace RunLauncher {

// Unit folders whose libraries other unit libraries link against, in search order.
const std::vector<std::string>& unitFolders();

// The new LD_LIBRARY_PATH: the current value's absolute entries, then each unit folder as an
// absolute path below runTree (the launcher's own folder), joined by ":" with no empty entry.
std::string searchPath(const std::string& current, const std::string& runTree);

// The folder that holds the running program.
std::string ownFolder();

// Replaces this process with program (no shell); returns only on failure, with the reason.
std::string exec(const std::string& program);

} // namespace RunLauncher

#endif // RUNLAUNCHER_H
