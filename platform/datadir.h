// Where a program finds the files it ships with. Installed, they live in
// <prefix>/share/coralbeam beside <prefix>/bin; in the build tree they are
// written next to the programs in build/bin. Plain C++: it runs before any
// QApplication exists (for --help).
#pragma once

#include <filesystem>
#include <vector>

namespace platform {

// The running program's own file; empty when the system will not say.
std::filesystem::path CurrentProgram();

// The folders searched for the program's data, in order: the installed
// share folder, then the program's own folder.
std::vector<std::filesystem::path> DataFolders(const std::filesystem::path& program = CurrentProgram());

// The first data folder holding `relative` (a file or folder), joined with
// it; empty when none does.
std::filesystem::path FindData(const std::filesystem::path& relative,
                               const std::filesystem::path& program = CurrentProgram());

}  // namespace platform
