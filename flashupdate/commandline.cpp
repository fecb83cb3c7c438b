/*
 * Turns Flintmend's arguments into a CommandLine and builds the help text. ParseCommandLine takes
 * its own options off in one pass and keeps every other argument, in order, in `rest`. Only after
 * that pass does it check that --sample was not given a list. HelpText puts the usage before the
 * description and ends with a line naming the folder that SampleFolder found, or saying that none
 * was found.
 */
#include "flashupdate/commandline.h"

#include "flashupdate/core/imageformat.h"
#include "platform/datadir.h"

namespace flintmend {

const char* const kUsage =
    "Usage: flintmend [LIST] [auto]\n"
    "  or:  flintmend --sample [auto]\n"
    "  or:  flintmend --screenshot FILE [--sample | LIST] [auto]\n"
    "  or:  flintmend --help | --version\n";

namespace {

constexpr const char* kHelp =
    "Flintmend brings the firmware of the one connected CoralBeam interface up to\n"
    "date from an image list. It refuses an update older than the firmware in\n"
    "flash, skips an image the flash already holds, and otherwise erases, writes\n"
    "and reads back each image region. Afterwards switch the interface off and on.\n"
    "\n"
    "  LIST               the image list (default: VelkFlashList.txt); it and the\n"
    "                     image files it names are opened from the current folder\n"
    "  auto               start at once and close when done; the restart prompt\n"
    "                     repeats until the interface runs what was written\n"
    "  --sample           the sample update 1.3.0 for the simulated interface\n"
    "                     (coralsim), from the folder named below\n"
    "  --screenshot FILE  open the window on the interface, write it as a PNG and\n"
    "                     end; with auto, once the update has run (boxes are told\n"
    "                     on stderr; works with QT_QPA_PLATFORM=offscreen)\n"
    "  -h, --help         this text\n"
    "  --version          the version\n"
    "\n"
    "Holding Ctrl as Begin is pressed (or as the window appears in auto mode)\n"
    "forces the update: images already in flash are written again, and an older\n"
    "update is installed without the refusal.\n"
    "\n";

}  // namespace

// Options may come in any order and may repeat, and a later --screenshot replaces an earlier file.
// For example, {"--screenshot", "a.png", "list.txt", "auto"} gives screenshot "a.png" and rest
// {"list.txt", "auto"}.
bool ParseCommandLine(const std::vector<std::string>& args, CommandLine& line, std::string& error) {
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string& arg = args[i];
        if (arg == "--help" || arg == "-h") {
            line.help = true;
        } else if (arg == "--version") {
            line.version = true;
        } else if (arg == "--sample") {
            line.sample = true;
        } else if (arg == "--screenshot") {
            // A missing or empty next argument is refused rather than taken as the file. Otherwise
            // that argument is consumed, so a name starting with -- is still taken as the file
            // here.
            if (i + 1 == args.size() || args[i + 1].empty()) {
                error = "--screenshot needs a file";
                return false;
            }
            line.screenshot = args[++i];
        } else if (arg.size() > 2 && arg.compare(0, 2, "--") == 0) {
            error = "unknown option " + arg;
            return false;
        } else {
            // A lone "--", single-dash words other than -h, the list and auto all land here
            // unchanged, for the window to interpret.
            line.rest.push_back(arg);
        }
    }
    // Checked after the loop so that --sample may come before or after its other arguments; only
    // auto may stand beside it.
    if (line.sample) {
        for (const std::string& arg : line.rest) {
            if (arg == "auto") continue;
            error = "--sample brings its own list; " + arg + " is one too many";
            return false;
        }
    }
    return true;
}

std::string HelpText(const std::filesystem::path& sampleFolder) {
    std::string text = kHelp;
    text += sampleFolder.empty() ? std::string("The sample update was not found beside the program.\n")
                                 : "The sample update: " + sampleFolder.string() + "\n";
    return std::string(kUsage) + "\n" + text;
}

std::filesystem::path SampleFolder() {
    const std::filesystem::path list = platform::FindData(std::filesystem::path("firmware") /
                                                          imagefmt::kDefaultListName);
    // FindData's empty path means there is no sample; otherwise the folder holding the list is the
    // sample folder.
    return list.empty() ? list : list.parent_path();
}

}  // namespace flintmend
