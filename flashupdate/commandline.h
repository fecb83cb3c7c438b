// Flintmend's own options, taken off the command line before the window
// sees the rest: the window keeps its rule that the first remaining
// argument is the image list and `auto` anywhere starts the update by
// itself.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

namespace flintmend {

struct CommandLine {
    bool help = false;
    bool version = false;
    bool sample = false;             // the sample update that comes with the program
    std::string screenshot;          // write the window as it opens to this PNG, then end
    std::vector<std::string> rest;   // LIST and auto, for the window
};

// `args` without the program name. False with `error` set on a line that
// cannot be used (an unknown --option, --screenshot without a file, a
// list given with --sample).
bool ParseCommandLine(const std::vector<std::string>& args, CommandLine& line, std::string& error);

extern const char* const kUsage;

// --help: the usage and what each part does, naming where the sample
// update was found (or that it was not).
std::string HelpText(const std::filesystem::path& sampleFolder);

// The folder holding the sample update and its list, beside the program
// (installed or in the build tree); empty when there is none.
std::filesystem::path SampleFolder();

}  // namespace flintmend
