/*
 * Turns the command line into Options. ParseOptions walks the arguments once, taking values for
 * --dir, --state and --model either after "=" in the same argument or from the next one, and stops
 * at `ctl`, keeping everything after it as the command. Unknown arguments, empty values and
 * unknown models fail with a message for main to print. After the walk it fills in the default
 * model and limits how many there are. DefaultStateDirectory and InterfaceName give the server its
 * state directory and the interface names.
 */
#include "sim/daemon/options.h"

#include <cstdio>
#include <cstdlib>

#include "sim/models.h"

namespace coralsim::daemon {

const char* const kUsage =
    R"(Usage: coralsim [--dir DIR] [--state DIR] [--model cb8|cb12]... [--foreground]
  or:  coralsim [--dir DIR] ctl COMMAND [ARGUMENT...]
  or:  coralsim --help | --version

Simulates CoralBeam FireWire audio interfaces, the hardware and its driver
together, for Mixquill, Flintmend and coralctl. Each --model starts one
interface (default: one CB8), named by its position and model: 01-cb8,
02-cb12, ... It is served on the Unix socket DIR/NAME.sock and keeps its
flash memory in STATE/NAME.flash, created with the factory image the first
time. Without --foreground the simulator detaches once its sockets are
listening; SIGTERM or SIGINT, or `coralsim ctl stop`, removes the sockets
and ends it.

Options:
  --dir DIR       endpoint directory (default: $CORALBEAM_DEVICE_DIR, else
                  $XDG_RUNTIME_DIR/coralbeam, else /tmp/coralbeam-UID)
  --state DIR     flash files (default: $XDG_STATE_HOME/coralsim, else
                  ~/.local/state/coralsim)
  --model MODEL   cb8 or cb12; repeat for more interfaces
  --foreground    stay attached to the terminal
  -h, --help      this text
  --version       the version

Commands for a running simulator (coralsim ctl ...):
  list                          NAME MODEL plugged|unplugged ENDPOINT, one a line
  state NAME                    the whole state of NAME as JSON
  unplug NAME                   connections drop and opening NAME fails
  replug NAME                   NAME answers again, its state kept
  power-cycle NAME              connections drop; mixer back to power-on, firmware reread
  busy NAME COUNT driver|result
                                the next COUNT block requests answer busy, in
                                the driver status or in the result word
  fail NAME COUNT               the next COUNT calls fail outright
  flash-delay NAME MS           the flash stays busy MS ms after an erase or write
  flash-read NAME ADDR COUNT    COUNT (up to 65536) flash words from byte
                                address ADDR, in hex, eight a line
  clock-present NAME MASK       clock sources detected (bits 0-5: Internal,
                                1394, Word, SPDIF, ADAT, MTC)
  signal NAME INPUT DB          test signal of INPUT (from 0) in dB full scale;
                                "off" or below -127 is silence
  pipe-signal NAME PIPE DB      playback signal of PIPE, likewise
  trace NAME FILE|off           append one line per request to FILE (control
                                code, then the request bytes, in hex), or stop
  stop                          remove the sockets and end the simulator
Numbers may be decimal or 0x-prefixed hex. Exit status: 0 done, 1 refused
or no simulator running, 2 bad command line.
)";

namespace {

// Reads the value of `flag` from "--flag=value", else from the next argument, moving `i` past it;
// e.g. "--dir=/x" gives "/x" with `i` unchanged, while "--dir" "/x" gives "/x" with `i` one
// further. An empty value is refused in both forms.
bool TakeValue(int argc, const char* const* argv, int& i, const std::string& flag,
               std::string& value, std::string& error) {
    const std::string arg = argv[i];
    if (arg.size() > flag.size() && arg.compare(0, flag.size() + 1, flag + "=") == 0) {
        value = arg.substr(flag.size() + 1);
    } else if (i + 1 < argc) {
        value = argv[++i];
    } else {
        error = flag + " needs a value";
        return false;
    }
    if (value.empty()) error = flag + " needs a value";
    return !value.empty();
}

// True for the bare flag or the flag followed by "=", so "--dir=/x" matches "--dir" but
// "--directory" does not.
bool Is(const std::string& arg, const char* flag) {
    const std::string f = flag;
    return arg == f || arg.compare(0, f.size() + 1, f + "=") == 0;
}

}  // namespace

bool ParseOptions(int argc, const char* const* argv, Options& options, std::string& error) {
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        std::string value;
        if (arg == "-h" || arg == "--help") {
            options.help = true;
        } else if (arg == "--version") {
            options.version = true;
        } else if (arg == "--foreground") {
            options.foreground = true;
        } else if (Is(arg, "--dir")) {
            if (!TakeValue(argc, argv, i, "--dir", options.dir, error)) return false;
        } else if (Is(arg, "--state")) {
            if (!TakeValue(argc, argv, i, "--state", options.stateDir, error)) return false;
        } else if (Is(arg, "--model")) {
            // Each --model is checked on the spot and appended, so a repeated model gives one
            // interface per mention, in order.
            if (!TakeValue(argc, argv, i, "--model", value, error)) return false;
            Model model;
            if (!ModelFromShortName(value, model)) {
                error = "unknown model \"" + value + "\" (cb8 or cb12)";
                return false;
            }
            options.models.push_back(model);
        } else if (arg == "ctl") {
            options.isCtl = true;
            options.ctl.assign(argv + i + 1, argv + argc);
            break;
        } else {
            error = "unknown argument \"" + arg + "\"";
            return false;
        }
    }
    // An empty command is let through only when --help came before `ctl`, so that the usage is
    // printed instead.
    if (options.isCtl && options.ctl.empty() && !options.help) {
        error = "ctl needs a command";
        return false;
    }
    // No --model means one CB8; the default is filled in for ctl too, where the models go unused.
    if (options.models.empty()) options.models.push_back(Model::CB8);
    // Capped at 99 so that the two-digit position in InterfaceName holds; a hundredth interface
    // would be named "100-...".
    if (options.models.size() > 99) {
        error = "at most 99 interfaces";
        return false;
    }
    return true;
}

// An empty variable counts as unset, so an empty XDG_STATE_HOME falls through to HOME.
std::string DefaultStateDirectory() {
    const char* state = std::getenv("XDG_STATE_HOME");
    if (state && *state) return std::string(state) + "/coralsim";
    const char* home = std::getenv("HOME");
    if (home && *home) return std::string(home) + "/.local/state/coralsim";
    return {};
}

std::string InterfaceName(size_t index, Model model) {
    char name[32];
    // Positions count from 1: index 0 gives "01-" and index 11 gives "12-", each followed by the
    // model's short name.
    std::snprintf(name, sizeof name, "%02zu-%s", index + 1, Traits(model).shortName);
    return name;
}

}  // namespace coralsim::daemon
