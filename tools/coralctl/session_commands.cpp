// session save, load, show and diff. A session is a file or, where the word
// "flash" stands for a file, the session kept in the interface's flash.
// Files are checked as the console checks them: the size word, the model,
// the CRC; a file cut short is damaged.
#include "tools/coralctl/session_commands.h"

#include <filesystem>
#include <fstream>
#include <random>

#include "console/sessions/capture.h"
#include "console/sessions/flashsession.h"
#include "console/model/modeltable.h"
#include "tools/coralctl/session_host.h"
#include "tools/coralctl/session_text.h"

namespace coralctl {
namespace {

using session::Record;

// Only this exact word means the flash session. "Flash" or "./flash" are file paths.
constexpr std::string_view kFlashWord = "flash";

// Where a session is read from or written to.
struct Place {
    bool flash;
    std::string path;
    // Every message names a place through Label, with file paths in quotes.
    std::string Label() const { return flash ? std::string("the flash session") : "'" + path + "'"; }
};

// For the flash place the word stays in `path` but is never opened as a file.
Place PlaceOf(const std::string& word) { return {word == kFlashWord, word}; }

// The interface with the console's record of its model.
struct Target {
    CVelk1394* device = nullptr;
    const ModelInfo* model = nullptr;
};

// Device() has already reported its own failure. Only the unknown-model case is reported here, and
// either way the caller returns kExitFailure.
bool OpenTarget(Session& session, Target& target) {
    target.device = session.Device();
    if (!target.device) return false;
    target.model = FindModel(target.device->ModelName());
    if (!target.model) {
        session.Failure(std::string("the interface is a '") + target.device->ModelName() +
                        "', a model the console does not know");
        return false;
    }
    return true;
}

std::string BadCrc(const Place& place) { return place.Label() + ": " + session::kBadCrcText; }

bool ReadFile(const Place& place, Record& record, std::string& error) {
    std::ifstream file(place.path, std::ios::binary);
    if (!file) {
        error = "cannot open " + place.Label();
        return false;
    }
    // The bytes go into a fresh Record that is copied to `record` only on success, so the caller's
    // record is left as it was on any failure.
    Record read;
    file.read(reinterpret_cast<char*>(read.data()), std::streamsize(session::kRecordBytes));
    // Only badbit is tested here. A short file sets eof and failbit, not badbit, so it reaches the
    // size check below.
    if (file.bad()) {
        error = "cannot read " + place.Label();
        return false;
    }
    // A file cut short is a damaged session, as the console says.
    if (size_t(file.gcount()) < session::kRecordBytes) {
        error = BadCrc(place) + " (" + std::to_string(file.gcount()) + " bytes, a session has " +
                std::to_string(session::kRecordBytes) + ")";
        return false;
    }
    record = read;
    return true;
}

// Reads and checks the session at `place`. With `device` it must be of the
// interface's model; without, of a model the console knows.
bool Obtain(const Place& place, CVelk1394* device, Record& record, const ModelInfo*& model,
            std::string& error) {
    if (place.flash) {
        // The flash place needs the device. Every caller with a flash place has opened the target
        // first.
        if (!session::ReadSessionArea(*device, record)) {
            error = "reading the flash session failed (the interface did not answer)";
            return false;
        }
    } else if (!ReadFile(place, record, error)) {
        return false;
    }
    // The size word is checked before the model and the CRC. An erased flash or a foreign file is
    // reported as "not a session" rather than as a bad CRC.
    if (record.Word(session::kWordCount) != session::kRecordWords) {
        error = place.flash ? "the flash holds no session (it is erased or holds something else)"
                            : place.Label() + " is not a session (its first word is " +
                                  std::to_string(record.Word(session::kWordCount)) + ", not 2048)";
        return false;
    }
    const std::string stored = record.ModelName();
    // With a device, the record must match that interface's model. Without one, the record is
    // checked against its own stored name, and the model only has to be known to the console.
    const std::string expected = device ? device->ModelName() : stored;
    model = FindModel(expected.c_str());
    const session::Check check = session::CheckSession(record, expected.c_str());
    // A model mismatch is reported before the CRC, so the message names the session's model
    // instead of calling it damaged.
    if (!model || check == session::Check::OtherModel) {
        error = place.Label() + " is a session of '" + stored + "', " +
                (device ? "not of this " + expected : std::string("a model the console does not know"));
        return false;
    }
    if (check == session::Check::BadCrc) {
        error = BadCrc(place);
        return false;
    }
    return true;
}

// The record goes to a temporary file beside the target, which replaces
// the target only when complete: a failed write leaves the earlier file.
bool WriteFile(const std::string& path, const Record& record, std::string& error) {
    const std::filesystem::path target(path);
    std::filesystem::path temporary = target;
    // The temporary name is the target's path plus a random suffix below one million, so it lands
    // in the same directory as the target.
    temporary += ".coralctl-" + std::to_string(std::random_device{}() % 1000000);
    {
        std::ofstream file(temporary, std::ios::binary | std::ios::trunc);
        file.write(reinterpret_cast<const char*>(record.data()), std::streamsize(record.bytes.size()));
        // Closing before the check means errors from the final flush are counted. A failed write
        // removes the partial temporary file.
        file.close();
        if (!file) {
            std::error_code ignored;
            std::filesystem::remove(temporary, ignored);
            error = "cannot write '" + path + "'";
            return false;
        }
    }
    std::error_code renamed;
    // The rename replaces an existing target in one step. Until then the earlier file is
    // unchanged, and a failed rename removes the temporary file.
    std::filesystem::rename(temporary, target, renamed);
    if (renamed) {
        std::filesystem::remove(temporary, renamed);
        error = "cannot write '" + path + "'";
        return false;
    }
    return true;
}

// The names and gangs a console would start with: those of the flash
// session, or the defaults when it holds none.
void StartupNames(Session& session, const Target& t, SessionNames& host, Record& record) {
    // This fills both the names in `host` and `record`, which SessionSave then builds on.
    session::LoadStartupNames(*t.device, *t.model, host, record);
    if (host.BadCrcSeen())
        session.Failure("warning: the flash session: " + std::string(session::kBadCrcText) +
                        " (default names and gangs used)");
    // The displayed bus is taken only from a real flash session, and only when its word is a valid
    // bus index for the model. Other values keep host's default.
    if (host.SessionName() == session::kFlashSessionName &&
        record.Word(session::kDisplayedBus) < uint32_t(t.model->busCount))
        host.SelectBus(uint16_t(record.Word(session::kDisplayedBus)));
}

uint32_t InterfaceFlags(CVelk1394& device) {
    int32_t flags = -1;
    // A failed read or a negative value gives 0, so the capture starts with no flags set.
    return device.GetFlags(flags) && flags >= 0 ? uint32_t(flags) : 0;
}

int SessionSave(Session& session, Args args) {
    constexpr std::string_view kUsage = "session save FILE|flash";
    if (args.size() != 1) return session.UsageError("wrong number of arguments", kUsage);
    const Place place = PlaceOf(args[0]);
    Target t;
    if (!OpenTarget(session, t)) return kExitFailure;
    // The host starts with the model's bus count and the interface's current flags, which then go
    // into the saved session.
    SessionNames host(t.model->busCount, InterfaceFlags(*t.device));
    Record record;
    StartupNames(session, t, host, record);
    if (place.flash) {
        if (!session::SaveSessionToFlash(*t.device, *t.model, host, record))
            return session.Failure("storing the session in flash failed (the interface refused or did not answer)");
        return kExitOk;
    }
    // The capture goes into the record that StartupNames already filled, so the file carries the
    // flash session's names and gangs with the interface's live state.
    session::CaptureSession(*t.device, *t.model, host, record);
    std::string error;
    return WriteFile(place.path, record, error) ? kExitOk : session.Failure(error);
}

int SessionLoad(Session& session, Args args) {
    constexpr std::string_view kUsage = "session load FILE|flash";
    if (args.size() != 1) return session.UsageError("wrong number of arguments", kUsage);
    const Place place = PlaceOf(args[0]);
    Target t;
    if (!OpenTarget(session, t)) return kExitFailure;
    Record record;
    const ModelInfo* model = nullptr;
    std::string error;
    if (!Obtain(place, t.device, record, model, error)) return session.Failure(error);
    // The host starts with no flags. ApplySession fills it from the record before the names and
    // gangs are stored.
    SessionNames host(t.model->busCount, 0);
    session::ApplySession(*t.device, *t.model, host, record, false);
    // As the console's close would: the names and gangs go to the flash
    // session, so the console starts with them.
    if (!place.flash && !session::SaveSessionToFlash(*t.device, *t.model, host, record))
        return session.Failure("the session was sent, but storing its names and gangs in flash failed");
    return kExitOk;
}

int SessionShow(Session& session, Args args) {
    constexpr std::string_view kUsage = "session show FILE|flash [--json]";
    std::vector<std::string> places;
    bool json = false;
    for (const std::string& word : args) {
        // --json may come before or after the place. Every other word counts as a place, and
        // exactly one is required.
        if (word == "--json")
            json = true;
        else
            places.push_back(word);
    }
    if (places.size() != 1) return session.UsageError("wrong number of arguments", kUsage);
    const Place place = PlaceOf(places[0]);
    Target t;
    // The interface is opened only for the flash place. A file is shown without any interface, as
    // long as its model is known.
    if (place.flash && !OpenTarget(session, t)) return kExitFailure;
    Record record;
    const ModelInfo* model = nullptr;
    std::string error;
    if (!Obtain(place, t.device, record, model, error)) return session.Failure(error);
    if (json) {
        session.Out() << SessionJson(record, *model);
    } else {
        for (const std::string& line : SessionLines(record, *model)) session.Out() << line << '\n';
    }
    return kExitOk;
}

int SessionDiffCommand(Session& session, Args args) {
    constexpr std::string_view kUsage = "session diff A B";
    if (args.size() != 2) return session.UsageError("wrong number of arguments", kUsage);
    const Place places[2] = {PlaceOf(args[0]), PlaceOf(args[1])};
    Target t;
    // When either side is the flash, both sides are checked against the interface's model. Two
    // files are checked only for a known model each.
    if ((places[0].flash || places[1].flash) && !OpenTarget(session, t)) return kExitFailure;
    Record records[2];
    const ModelInfo* models[2] = {};
    std::string error;
    for (int k = 0; k < 2; ++k)
        if (!Obtain(places[k], t.device, records[k], models[k], error)) return session.Failure(error);
    // The models are compared as entries returned by FindModel.
    if (models[0] != models[1])
        return session.Failure(places[0].Label() + " is a " + models[0]->name + " session and " +
                               places[1].Label() + " a " + models[1]->name +
                               " session: only sessions of one model compare");
    const std::vector<std::string> lines = SessionDiff(records[0], records[1], *models[0]);
    for (const std::string& line : lines) session.Out() << line << '\n';
    // An empty diff still prints a line, so the output is never blank on success.
    if (lines.empty()) session.Out() << "no differences\n";
    return kExitOk;
}

// Dispatch and help come from one table, so adding a verb here adds both.
struct SessionVerb {
    std::string_view name;
    std::string_view synopsis;
    std::string_view help;
    int (*run)(Session&, Args);
};

const SessionVerb kVerbs[] = {
    {"save", "session save FILE|flash",
     "Captures the interface's mixer, nominal levels, clock and flags into a\n"
     "session file the console loads, with the names and gangs of the session in\n"
     "the interface's flash (the default names and every gang engaged when it\n"
     "holds none). An existing FILE is replaced only once the new one is whole.\n"
     "\"flash\" stores the capture in the flash session instead.",
     SessionSave},
    {"load", "session load FILE|flash",
     "Sends a session to the interface, every channel its own stored values,\n"
     "and stores its names and gangs in the flash session, as the console does\n"
     "when it closes.",
     SessionLoad},
    {"show", "session show FILE|flash [--json]",
     "The session as text: model, flags, clock, displayed bus, each channel's\n"
     "name, nominal level and gangs, every monitor send that is open, soloed or\n"
     "muted, the pipes and busses. --json: every field, every send included.",
     SessionShow},
    {"diff", "session diff A B",
     "What differs between two sessions of one model, by channel and bus;\n"
     "\"no differences\" when none.",
     SessionDiffCommand},
};

}  // namespace

int RunSession(Session& session, Args args) {
    if (!args.empty())
        for (const SessionVerb& verb : kVerbs)
            if (verb.name == args[0]) return verb.run(session, args.subspan(1));
    return session.UsageError(
        args.empty() ? "save, load, show or diff?" : "unknown session command '" + args[0] + "'",
        "session save|load|show|diff ...");
}

void SessionHelp(std::ostream& out, Args args) {
    for (const SessionVerb& verb : kVerbs) {
        // With a verb name, only that verb's help is printed. An unknown name prints no verb at
        // all, yet the closing note is still printed.
        if (!args.empty() && verb.name != args[0]) continue;
        out << "\n  " << verb.synopsis << "\n    ";
        // Each newline in the help text is followed by four spaces, so every help line stays
        // indented under its synopsis.
        for (char c : verb.help) out << (c == '\n' ? std::string("\n    ") : std::string(1, c));
        out << '\n';
    }
    out << "\nFILE may be \"flash\" wherever a file is taken: the session kept in the\n"
           "interface's flash. A session of the other model, or one whose CRC does not\n"
           "match, is refused with exit code 1. A running console keeps its own names\n"
           "and gangs and stores them in flash when it closes: close it before\n"
           "`session load`, or its close replaces the names and gangs loaded here.\n";
}

}  // namespace coralctl
