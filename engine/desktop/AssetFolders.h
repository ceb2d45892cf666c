#pragma once

// Where the desktop program looks for its assets when no --assets is given. An installed or
// copied tree carries its assets at a fixed place relative to the program, so those places are
// tried first. The build tree's asset folder comes last, and only for the program in the build
// folder it was built into: an installed or copied program never reads a build tree's files.

#include <string>
#include <vector>

namespace qe {

// The places to try, in order: each of nearProgram (relative to programDir, or absolute), then
// builtIn when programDir is buildDir (the same folder, however spelt) or is not known.
// Empty entries are left out, and so are the relative ones when programDir is "".
std::vector<std::string> assetFolderCandidates(const std::string& programDir,
                                               const std::vector<std::string>& nearProgram,
                                               const std::string& builtIn,
                                               const std::string& buildDir);

// The first of candidates that is a folder, or "" when none is.
std::string firstExistingFolder(const std::vector<std::string>& candidates);

// The folder that holds the running program (through /proc/self/exe, so a symbolic link to the
// program does not count), else the folder of argv0 when it has one; "" when unknown.
std::string programFolder(const char* argv0);

}  // namespace qe
