/*
 * Runs coralctl's command line. Global options are read up to the first word that is not one. That
 * word is looked up in a fixed table of commands, and the remaining words go to that command's
 * handler through a Session built over the given link and the two streams. The same table also
 * feeds the general usage listing and the help for one command, which passes the words after the
 * command to the command's detail function. --db and help words are also recognised after the
 * command, and help takes precedence over running it, so a help request returns before any Session
 * is made.
 */
#include "tools/coralctl/commands.h"

#include <algorithm>

#include "tools/coralctl/parse.h"
#include "tools/coralctl/session_commands.h"

namespace coralctl {
namespace {

// Declared ahead because the table below names it, while its body calls FindCommand, which scans
// that table.
int RunHelp(Session&, Args);

// The order of entries is the order of the usage listing. Entries written without a detail
// function get null from the member's default initializer, and PrintCommandHelp then prints only
// the help text.
const Command kCommands[] = {
    {"list", "list", "the interfaces, with index, model and firmware",
     "Lists the interfaces found, with the index that -d takes, model name and code,\n"
     "device path and the versions of both firmware images.",
     RunList},
    {"caps", "caps", "the capabilities record",
     "Shows the hardware capabilities record of the interface.", RunCaps},
    {"info", "info", "driver version and buffer sizes",
     "Reads the driver information again and shows it: driver version and the\n"
     "smallest, largest and current buffer size in samples.",
     RunInfo},
    {"get", "get SETTING [ARGS...]", "read one setting",
     "Reads one setting from the interface.", RunGet, SettingsHelp},
    {"set", "set SETTING [ARGS...] VALUE", "send one setting",
     "Sends one setting to the interface. Gains take the raw linear value\n"
     "(16777216 is 0 dB) or decibels with a dB suffix (-6dB); with --db plain\n"
     "numbers are decibels.",
     RunSet, SettingsHelp},
    {"clear", "clear flags MASK", "clear flag bits",
     "Clears the flag bits of MASK (a number, or professional, applied).", RunClear},
    {"meters", "meters [--watch] [--count N]", "levels in dBFS and the status word",
     "Shows the bus and input levels in dBFS and the meter status word (clock\n"
     "sources present, MIDI activity). --watch redraws 20 times a second until\n"
     "Ctrl-C, and through an unplug or power cycle says \"disconnected\" and\n"
     "\"reconnected\" on standard error and goes on; --count N stops after N frames.",
     RunMeters},
    {"flash", "flash read|erase|write ...", "the flash memory, word by word",
     "Reads, erases and writes the interface's flash memory.", RunFlash, FlashHelp},
    {"session", "session save|load|show|diff ...", "sessions in files and in flash",
     "Saves the interface's mixer with its channel names and gangs to a session\n"
     "file the console loads, loads one, shows one as text, compares two.",
     RunSession, SessionHelp},
    {"help", "help [COMMAND [SETTING]]", "help for coralctl or one command",
     "Shows help for coralctl or for one command.", RunHelp},
};

// PrintUsage sends this to standard output when help was asked for, and to standard error when no
// command was given.
constexpr std::string_view kGlobalUsage =
    "Usage: coralctl [-d INDEX] [--db] COMMAND [ARGS...]\n"
    "  or:  coralctl --help | --version\n"
    "\n"
    "Controls a CoralBeam audio interface. -d INDEX chooses the interface by its\n"
    "index in `coralctl list` (default 0, the one the console takes).\n"
    "Exit codes: 0 done, 1 the interface is missing or refused a request,\n"
    "2 bad arguments.\n"
    "\n"
    "Commands:\n";

void PrintUsage(std::ostream& out) {
    out << kGlobalUsage;
    for (const Command& c : kCommands) {
        // Two spaces at least between synopsis and summary: the column
        // manual-page tools take a list entry by.
        const size_t pad = std::max<size_t>(2, 34 - c.synopsis.size());
        // Worked example: the synopsis "list" is 4 characters, so pad is 30 and, after the
        // two-space indent, every summary starts in the same column, 36 characters in.
        out << "  " << c.synopsis << std::string(pad, ' ') << c.summary << '\n';
    }
    out << "\n`coralctl COMMAND --help` describes one command.\n";
}

// rest may be empty. The detail function decides what, if anything, to add for it, for example one
// setting's help after "help get".
void PrintCommandHelp(std::ostream& out, const Command& command, Args rest) {
    out << "usage: coralctl " << command.synopsis << "\n\n" << command.help << '\n';
    if (command.detail) command.detail(out, rest);
}

// With no words the full usage goes to the session's output. Otherwise the first word must name a
// command, and the words after it go on to that command's detail function.
int RunHelp(Session& session, Args args) {
    if (args.empty()) {
        PrintUsage(session.Out());
        return kExitOk;
    }
    const Command* command = FindCommand(args[0]);
    if (!command) return session.UsageError("unknown command '" + args[0] + "'", "help [COMMAND]");
    PrintCommandHelp(session.Out(), *command, args.subspan(1));
    return kExitOk;
}

constexpr std::string_view kMainUsage = "[-d INDEX] [--db] COMMAND [ARGS...]";

bool IsHelpWord(std::string_view word) { return word == "--help" || word == "-h"; }

// Options before the command; false with `error` set on a bad one.
bool ParseGlobalOptions(const std::vector<std::string>& args, size_t& next, Options& options,
                        bool& help, bool& version, std::string& error) {
    // On return, next indexes the first word that is not a global option, or equals args.size()
    // when every word was one.
    for (; next < args.size(); ++next) {
        const std::string& word = args[next];
        if (word == "-d" || word == "--device") {
            // A trailing -d with nothing after it is refused here instead of reading past the end.
            if (++next == args.size()) {
                error = word + " needs an interface index";
                return false;
            }
            if (!ParseIndex(args[next], options.deviceIndex, error)) return false;
        } else if (word == "--db") {
            options.db = true;
        } else if (IsHelpWord(word)) {
            help = true;
        } else if (word == "--version") {
            version = true;
        } else {
            // The word is left unconsumed so Run can look it up as the command. An unknown option
            // such as "--foo" also stops here and is then reported as an unknown command.
            return true;
        }
    }
    return true;
}

}  // namespace

// A view over the static table, valid for the whole run.
std::span<const Command> Commands() { return kCommands; }

// A linear scan that returns the first entry with that name, or null, which callers report as an
// unknown command.
const Command* FindCommand(std::string_view name) {
    for (const Command& c : kCommands)
        if (c.name == name) return &c;
    return nullptr;
}

int Run(const std::vector<std::string>& args, driver::Link& link, std::ostream& out,
        std::ostream& err) {
    Options options;
    bool help = false;
    bool version = false;
    size_t next = 0;
    std::string error;
    if (!ParseGlobalOptions(args, next, options, help, version, error))
        return UsageError(err, error, kMainUsage);
    // --version is ignored when --help is also given. In that case the usage or the command's help
    // is printed instead.
    if (version && !help) {
        out << "coralctl " << CORALBEAM_VERSION_TEXT << '\n';
        return kExitOk;
    }
    // With no command, the usage is either the requested output (exit 0 to out) or a usage error
    // (to err with kExitUsage).
    if (next == args.size()) {
        PrintUsage(help ? out : err);
        return help ? kExitOk : kExitUsage;
    }
    const Command* command = FindCommand(args[next]);
    if (!command)
        return UsageError(err, "unknown command '" + args[next] + "'", kMainUsage);
    // --db and --help may also follow the command; no value is spelled like them.
    std::vector<std::string> rest;
    // Example: "get --db gain 1" sets options.db and leaves rest as "gain 1", with the other words
    // kept in their order.
    for (size_t i = next + 1; i < args.size(); ++i) {
        if (args[i] == "--db")
            options.db = true;
        else if (IsHelpWord(args[i]))
            help = true;
        else
            rest.push_back(args[i]);
    }
    // Example: "set gain --help" prints set's help and then the detail for "gain". The handler
    // never runs.
    if (help) {
        PrintCommandHelp(out, *command, rest);
        return kExitOk;
    }
    // The session is created only once a command is actually going to run, over the caller's link.
    Session session(link, out, err, options);
    return command->run(session, rest);
}

}  // namespace coralctl
