// flash read, erase and write. The driver moves at most 64 words per
// request, so every transfer goes in blocks of that size, and the flash is
// given time to finish after every erase and every written block.
#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "device/wire.h"
#include "tools/coralctl/commands.h"
#include "tools/coralctl/format.h"
#include "tools/coralctl/parse.h"

namespace coralctl {
namespace {

// Eight digits, so error messages show the full 32-bit byte address.
std::string Hex8(uint32_t value) { return FormatHex(value, 8); }

// Both numbers and the range are checked before session.Device() is called, so bad arguments give
// a usage error even without an interface.
int FlashRead(Session& session, Args args) {
    constexpr std::string_view kUsage = "flash read ADDR COUNT";
    if (args.size() != 2) return session.UsageError("wrong number of arguments", kUsage);
    uint32_t address = 0, count = 0;
    std::string error;
    if (!ParseU32(args[0], address, error) || !ParseU32(args[1], count, error) ||
        !CheckFlashRange(address, count, error))
        return session.UsageError(error, kUsage);
    CVelk1394* device = session.Device();
    if (!device) return kExitFailure;
    // Each block is printed as soon as it has been read.
    std::vector<uint32_t> words(count);
    CVelk1394::FlashBlock block;
    const auto print = [&](const CVelk1394::FlashBlock& b) {
        if (!b.ok) return false;
        for (const std::string& line : FormatFlashDump(b.address, words.data() + b.first, b.count))
            session.Out() << line << '\n';
        return true;
    };
    // The failure message takes its address and result word from block, which is passed in for
    // ReadFlashRange to fill.
    if (!device->ReadFlashRange(address, count, words.data(), print, &block))
        return session.Failure("flash read at " + Hex8(block.address) + " failed (result word " +
                               std::to_string(block.result) + ")");
    return kExitOk;
}

// CheckSectorStart refuses an address that does not begin a sector before anything is sent. The
// command succeeds only after the erase request and the wait for readiness both succeed.
int FlashErase(Session& session, Args args) {
    constexpr std::string_view kUsage = "flash erase ADDR";
    if (args.size() != 1) return session.UsageError("wrong number of arguments", kUsage);
    uint32_t address = 0;
    std::string error;
    if (!ParseU32(args[0], address, error) || !CheckSectorStart(address, error))
        return session.UsageError(error, kUsage);
    CVelk1394* device = session.Device();
    if (!device) return kExitFailure;
    if (!device->EraseFlash(address))
        return session.Failure("flash erase at " + Hex8(address) + " failed");
    if (!device->WaitFlashReady())
        return session.Failure("flash erase at " + Hex8(address) + ": the flash did not become ready");
    return kExitOk;
}

// Binary little-endian words, the layout the flash itself has.
bool ReadWordFile(const std::string& path, std::vector<uint32_t>& words, std::string& error) {
    // Anything larger cannot fit the flash; refuse it before reading it.
    std::error_code sizeError;
    // If the size cannot be taken, for example because the file is missing, this check is skipped
    // and the open below reports the problem instead.
    const auto bytes = std::filesystem::file_size(path, sizeError);
    if (!sizeError && bytes > wire::kFlashBytes) {
        error = "'" + path + "' is larger than the flash (" + std::to_string(bytes) + " bytes)";
        return false;
    }
    std::ifstream file(path, std::ios::binary);
    if (!file) {
        error = "cannot open '" + path + "'";
        return false;
    }
    // The whole file is read into memory. bad() reports a read failure; reaching end of file is
    // not one.
    const std::vector<char> content{std::istreambuf_iterator<char>(file), {}};
    if (file.bad()) {
        error = "cannot read '" + path + "'";
        return false;
    }
    // Example: a 10-byte file is refused because 10 % 4 leaves 2. An empty file is refused too, so
    // at least one word is always written.
    if (content.empty() || content.size() % 4 != 0) {
        error = "'" + path + "' holds " + std::to_string(content.size()) +
                " bytes, not a whole number of 32-bit words";
        return false;
    }
    words.resize(content.size() / 4);
    for (size_t i = 0; i < words.size(); ++i) words[i] = wire::GetU32(content.data(), i * 4);
    return true;
}

// Only the exact form "--file FILE" reads a file. Any other word list, including "--file" followed
// by more than one word, is parsed word by word as hexadecimal.
bool ParseWriteWords(Args args, std::vector<uint32_t>& words, std::string& error) {
    if (args.size() == 2 && args[0] == "--file") return ReadWordFile(args[1], words, error);
    if (args.empty()) {
        error = "no words to write";
        return false;
    }
    words.resize(args.size());
    for (size_t i = 0; i < args.size(); ++i)
        if (!ParseHexWord(args[i], words[i], error)) return false;
    return true;
}

// Needs ADDR and at least one word or "--file FILE". The range is checked against the parsed word
// count, so a file too long for its address fails before the device is opened.
int FlashWrite(Session& session, Args args) {
    constexpr std::string_view kUsage = "flash write ADDR WORD... | flash write ADDR --file FILE";
    if (args.size() < 2) return session.UsageError("wrong number of arguments", kUsage);
    uint32_t address = 0;
    std::vector<uint32_t> words;
    std::string error;
    if (!ParseU32(args[0], address, error) || !ParseWriteWords(args.subspan(1), words, error) ||
        !CheckFlashRange(address, words.size(), error))
        return session.UsageError(error, kUsage);
    CVelk1394* device = session.Device();
    if (!device) return kExitFailure;
    bool ready = true;
    CVelk1394::FlashBlock block;
    // After each block the write succeeded on, this waits for the flash. ready keeps whether that
    // wait succeeded. A failed block short-circuits before the wait, so ready stays true and the
    // two failure messages below can be told apart.
    const auto wait = [&](const CVelk1394::FlashBlock& b) {
        return b.ok && (ready = device->WaitFlashReady());
    };
    if (device->WriteFlashRange(address, uint32_t(words.size()), words.data(), wait, &block))
        return kExitOk;
    // Only a failed wait clears ready. Any other failure of WriteFlashRange falls through to the
    // general message.
    if (!ready)
        return session.Failure("flash write at " + Hex8(block.address) +
                               ": the flash did not become ready");
    return session.Failure("flash write at " + Hex8(block.address) + " failed");
}

// One flash subcommand. FlashHelp prints its synopsis and help, and RunFlash dispatches to its run
// function.
struct FlashVerb {
    std::string_view name;
    std::string_view synopsis;
    std::string_view help;
    int (*run)(Session&, Args);
};

const FlashVerb kVerbs[] = {
    {"read", "flash read ADDR COUNT",
     "Prints COUNT words from byte address ADDR in hexadecimal, eight to a line.", FlashRead},
    {"erase", "flash erase ADDR",
     "Erases the sector that starts at ADDR (8 KiB sectors below 0x10000, 64 KiB\n"
     "above) and waits until the flash is ready.",
     FlashErase},
    {"write", "flash write ADDR WORD... | flash write ADDR --file FILE",
     "Writes hexadecimal WORDs, or the binary little-endian words of FILE, from\n"
     "ADDR, waiting for the flash after each block of 64. Writing only clears\n"
     "bits: erase the sector first.",
     FlashWrite},
};

}  // namespace

// The matching verb gets the words after its own name. A missing or unknown verb gives a usage
// error.
int RunFlash(Session& session, Args args) {
    if (!args.empty())
        for (const FlashVerb& verb : kVerbs)
            if (verb.name == args[0]) return verb.run(session, args.subspan(1));
    return session.UsageError(args.empty() ? "read, erase or write?" : "unknown flash command '" + args[0] + "'",
                              "flash read|erase|write ...");
}

// With a word after "flash" (as in "help flash write"), only the verb of that name is listed. An
// unknown word lists none, leaving only the ADDR note.
void FlashHelp(std::ostream& out, Args args) {
    out << "\nADDR is a byte address (0x hexadecimal or decimal), a multiple of 4 below\n"
           "0x200000.\n";
    for (const FlashVerb& verb : kVerbs) {
        if (!args.empty() && verb.name != args[0]) continue;
        out << "\n  " << verb.synopsis << "\n    ";
        // Each newline in the help text is followed by four spaces, so continuation lines stay
        // indented under the synopsis.
        for (char c : verb.help) out << (c == '\n' ? std::string("\n    ") : std::string(1, c));
        out << '\n';
    }
}

}  // namespace coralctl
