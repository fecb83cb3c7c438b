/*
 * Implements the flashimage command line. Run handles --help and --version, splits the other
 * arguments into positionals and --name value options, and dispatches on the first positional to
 * one of three commands. FromBinary turns a file's bytes into words and writes them with a header
 * that places them in flash. FromFlash reads a flash range through an interface found on the link
 * and saves it the same way, while Sample delegates to WriteSampleUpdate. Each command checks its
 * options before touching files or devices, and every failure goes through Fail.
 */
#include "tools/flashimage/flashimage.h"

#include <cstdio>
#include <fstream>
#include <iterator>
#include <map>

#include "device/velk1394.h"
#include "device/wire.h"
#include "flashupdate/core/imagefile.h"

namespace flashimage {

namespace {

// Short synopsis printed first by --help; kCommands follows it with the detail for each command.
constexpr const char* kSynopsis =
    "Usage: flashimage from-binary INPUT OUTPUT --address ADDR [OPTION...]\n"
    "  or:  flashimage from-flash OUTPUT --address ADDR --words N [--device INDEX]\n"
    "  or:  flashimage sample DIR [--version V]\n"
    "  or:  flashimage --help | --version\n";

constexpr const char* kCommands =
    "  flashimage from-binary INPUT OUTPUT --address ADDR [--region-words N --version V]\n"
    "                         [--tail WORD] [--kind 0|1|2]\n"
    "      image of a binary file (little-endian words) to be programmed at ADDR;\n"
    "      with --version the updater stamps V and the tail word into the last\n"
    "      two words of the N-word region, and refuses the image on a box whose\n"
    "      flash holds a newer version\n"
    "  flashimage from-flash OUTPUT --address ADDR --words N [--device INDEX]\n"
    "      image of N words of the connected interface's flash from ADDR\n"
    "  flashimage sample DIR [--version V]\n"
    "      sample firmware for both firmware regions (default version 1.3.0)\n"
    "      and the image list naming them\n";

// Printed through Fail when the arguments cannot be split or the command is unknown, so it appears
// after the flashimage: prefix.
const std::string kUsage = std::string("usage:\n") + kCommands;

using Options = std::map<std::string, std::string>;

// Returns 1 so that an error path can end with return Fail(...) and hand back the process exit
// code.
int Fail(const std::string& text) {
    std::fprintf(stderr, "flashimage: %s\n", text.c_str());
    return 1;
}

// Splits "--name value" pairs from the positional arguments.
bool SplitArgs(const std::vector<std::string>& args, std::vector<std::string>& positional,
               Options& options) {
    // Starts at 1 to skip the program name, so the command word lands in positional and Run drops
    // it. A repeated option overwrites the earlier value, and the word after a --name is always
    // taken as its value, even if it also starts with --.
    for (size_t i = 1; i < args.size(); ++i) {
        if (args[i].rfind("--", 0) != 0) {
            positional.push_back(args[i]);
        } else if (i + 1 < args.size()) {
            options[args[i].substr(2)] = args[i + 1];
            ++i;
        } else {
            // A trailing --name with no value makes the whole command line invalid.
            return false;
        }
    }
    return true;
}

// An absent option succeeds and leaves value untouched unless it is required; a present one must
// parse as a number.
bool NumberOption(const Options& options, const char* name, uint32_t& value, bool required) {
    auto it = options.find(name);
    if (it == options.end()) return !required;
    return ParseNumber(it->second, value);
}

int FromBinary(const std::vector<std::string>& pos, const Options& options) {
    if (pos.size() != 2) return Fail("from-binary takes INPUT and OUTPUT");
    ImageHeader header;
    if (!NumberOption(options, "address", header.address, true)) return Fail("bad --address");
    // The range check also applies to the header's own kind when --kind is absent.
    if (!NumberOption(options, "kind", header.kind, false) || header.kind >= imagefmt::kKindLimit) {
        return Fail("bad --kind");
    }
    if (!NumberOption(options, "tail", header.tailWord, false)) return Fail("bad --tail");
    std::ifstream in(pos[0], std::ios::binary);
    if (!in) return Fail("cannot open " + pos[0]);
    // Reads the whole file; an empty file gives zero data words.
    std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), {});
    std::vector<uint32_t> data = WordsFromBytes(bytes);
    // Without --version the region is exactly the data: a 10-byte file pads to 12 bytes, which is
    // 3 words and a region length of 3.
    header.regionLength = uint32_t(data.size());
    if (options.count("version")) {
        if (!ParseVersion(options.at("version"), header.version)) return Fail("bad --version");
        // The region must leave two words after the data for the version and tail words the
        // updater stamps, so 1000 data words need --region-words of at least 1002.
        if (!NumberOption(options, "region-words", header.regionLength, true) ||
            header.regionLength < data.size() + 2) {
            return Fail("--version needs --region-words with room for the version and tail words");
        }
        header.stampFlag = 1;
    }
    // The 64-bit sum stops a high address plus a long region from wrapping around 32 bits and
    // slipping past the bound. The address must also be word aligned.
    if (uint64_t(header.address) + uint64_t(header.regionLength) * 4 > wire::kFlashBytes ||
        header.address % 4 != 0) {
        return Fail("the region does not fit the flash at that address");
    }
    std::string error;
    return WriteImageFile(pos[1], header, data, error) ? 0 : Fail(error);
}

int FromFlash(const std::vector<std::string>& pos, const Options& options, driver::Link& link) {
    if (pos.size() != 1) return Fail("from-flash takes OUTPUT");
    ImageHeader header;
    uint32_t words = 0, index = 0;
    // Same fit and alignment rules as from-binary, plus a nonzero word count capped at
    // kMaxDataWords.
    if (!NumberOption(options, "address", header.address, true) ||
        !NumberOption(options, "words", words, true) || words == 0 ||
        words > imagefmt::kMaxDataWords || header.address % 4 != 0 ||
        uint64_t(header.address) + uint64_t(words) * 4 > wire::kFlashBytes) {
        return Fail("--address and --words must name a region of at most 65536 words in flash");
    }
    CVelk1394List list(link);
    if (!NumberOption(options, "device", index, false)) return Fail("bad --device");
    // Without --device the choice is unambiguous only with exactly one interface, and index then
    // stays 0. With --device the index is passed through, and one out of range shows up as a null
    // device.
    if (!options.count("device") && list.Count() != 1) {
        return Fail(std::to_string(list.Count()) + " interfaces found; name one with --device");
    }
    CVelk1394* device = list.GetDevice(int(index));
    if (device == nullptr) return Fail("no interface " + std::to_string(index));
    std::vector<uint32_t> data(words);
    // Close runs whether or not the read succeeded, so a failed read does not leave the device
    // open.
    device->Open();
    bool ok = device->ReadFlashRange(header.address, words, data.data());
    device->Close();
    if (!ok) return Fail("reading the flash failed");
    // A copy of what is there: nothing to stamp; the header names the
    // version word the region ends in, as the updater shows it.
    header.regionLength = words;
    // A stamped region ends with the version word and then the tail word, so the version is the
    // second-to-last word. Fewer than two words leave the header's own value.
    if (words >= 2) header.version = data[words - 2];
    std::string error;
    return WriteImageFile(pos[0], header, data, error) ? 0 : Fail(error);
}

int Sample(const std::vector<std::string>& pos, const Options& options) {
    if (pos.size() != 1) return Fail("sample takes DIR");
    // Default used when --version is absent.
    uint32_t version = wire::MakeVersion(1, 3, 0);
    if (options.count("version") && !ParseVersion(options.at("version"), version)) {
        return Fail("bad --version");
    }
    std::string error;
    return WriteSampleUpdate(pos[0], version, error) ? 0 : Fail(error);
}

}  // namespace

std::vector<uint32_t> WordsFromBytes(const std::vector<uint8_t>& bytes) {
    std::vector<uint8_t> padded(bytes);
    // Rounds up to whole words with 0xFF bytes: 6 bytes become 8, so the second word's last two
    // bytes are 0xFF.
    padded.resize((bytes.size() + 3) / 4 * 4, 0xFF);
    std::vector<uint32_t> words(padded.size() / 4);
    for (size_t i = 0; i < words.size(); ++i) words[i] = wire::GetWord(padded.data(), i);
    return words;
}

bool ParseVersion(const std::string& text, uint32_t& version) {
    unsigned part[4] = {0, 0, 0, 0};
    int used = 0;
    // %n records the characters consumed after three fields and again after a fourth, so used
    // covers the whole text only for exactly three or four dotted numbers. "1.3" gives 2 fields,
    // and "1.3.0.x" leaves used at 5 of 7, so both are rejected.
    int fields = std::sscanf(text.c_str(), "%u.%u.%u%n.%u%n", &part[0], &part[1], &part[2],
                             &used, &part[3], &used);
    if (fields < 3 || size_t(used) != text.size()) return false;
    for (unsigned p : part) {
        // Each part must fit in one byte; a missing fourth part stays 0.
        if (p > 255) return false;
    }
    version = wire::MakeVersion(part[0], part[1], part[2], part[3]);
    return true;
}

bool ParseNumber(const std::string& text, uint32_t& value) {
    // Signs are rejected up front because stoull accepts a leading minus and wraps it to a huge
    // value.
    if (text.empty() || text[0] == '-' || text[0] == '+') return false;
    size_t used = 0;
    unsigned long long v = 0;
    try {
        // Base 0 takes C prefixes: 0x for hex, a leading 0 for octal, otherwise decimal. It throws
        // when there are no digits or the value is out of range.
        v = std::stoull(text, &used, 0);
    } catch (...) {
        return false;
    }
    // Trailing characters, as in "12k", or values above 32 bits fail.
    if (used != text.size() || v > 0xFFFFFFFFull) return false;
    value = uint32_t(v);
    return true;
}

int Run(const std::vector<std::string>& args, driver::Link& link) {
    // Help and version are recognised only as the sole argument; mixed with other arguments they
    // go through the normal parse and end in the usage text.
    if (args.size() == 2 && (args[1] == "--help" || args[1] == "-h")) {
        std::printf("%s\nWrites firmware image files for Flintmend: from a binary file, from the\n"
                    "flash of an interface, or the sample update for the simulated interface.\n\n"
                    "Commands:\n%s",
                    kSynopsis, kCommands);
        return 0;
    }
    if (args.size() == 2 && args[1] == "--version") {
        std::printf("flashimage %s\n", CORALBEAM_VERSION_TEXT);
        return 0;
    }
    std::vector<std::string> positional;
    Options options;
    if (args.size() < 2 || !SplitArgs(args, positional, options)) return Fail(kUsage);
    const std::string command = args[1];
    // Drops the command word so each handler sees only its own operands.
    positional.erase(positional.begin());
    if (command == "from-binary") return FromBinary(positional, options);
    if (command == "from-flash") return FromFlash(positional, options, link);
    if (command == "sample") return Sample(positional, options);
    return Fail(kUsage);
}

}  // namespace flashimage
