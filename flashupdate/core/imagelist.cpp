/*
 * Reads the image list. Comment lines come first, then the vendor, product and count lines in hex,
 * then a friendly name line and a file name line per image. Vendor and product must match the
 * device unless they are listed as the match-any value. Each failure returns one of the msg texts
 * for CFlashJob to show, and null means the list was read.
 */
#include "flashupdate/core/imagelist.h"

#include <memory>

#include "flashupdate/core/messages.h"
#include "flashupdate/core/textscan.h"

namespace {

struct FileCloser {
    void operator()(std::FILE* f) const { std::fclose(f); }
};
using File = std::unique_ptr<std::FILE, FileCloser>;

bool Matches(uint32_t listed, uint32_t actual) {
    return listed == imagefmt::kMatchAny || listed == actual;
}

// A name line loses its last character, which is its line feed except on
// the last line of a file that does not end in one.
std::string NameFromLine(const std::string& line) {
    return line.empty() ? line : line.substr(0, line.size() - 1);
}

// Lines are read in pairs. A short list fails at the first missing line, and the entries read
// before it stay set.
const char* ReadEntries(std::FILE* file, ImageList& list) {
    std::string line;
    for (int i = 0; i < list.imageCount; ++i) {
        if (!ReadListLine(file, line)) return msg::kListFriendly;
        list.entries[size_t(i)].friendlyName = NameFromLine(line);
        if (!ReadListLine(file, line)) return msg::kListFileName;
        list.entries[size_t(i)].fileName = NameFromLine(line);
    }
    return nullptr;
}

}  // namespace

bool ReadListLine(std::FILE* file, std::string& line) {
    line.clear();
    // A longer line comes back in 254-character pieces, and the rest is read as the next line.
    while (line.size() < imagefmt::kListLineLimit) {
        int c = std::getc(file);
        if (c == EOF) break;
        // CR LF becomes a single LF. A lone CR is kept, and the byte after it is pushed back for
        // the next read.
        if (c == '\r') {
            int after = std::getc(file);
            if (after == '\n') {
                c = '\n';
            } else if (after != EOF) {
                std::ungetc(after, file);
            }
        }
        line.push_back(char(c));
        if (c == '\n') break;
    }
    // A line holding just LF is not empty, so a blank line still counts as a line.
    return !line.empty();
}

const char* LoadImageList(const std::string& path, uint32_t vendorWord, uint32_t modelCode,
                          ImageList& list) {
    File file(std::fopen(NativePath(path).c_str(), "rb"));
    if (!file) return msg::kListOpen;
    std::string line;
    do {
        // line[0] can be read because ReadListLine only succeeds on a non-empty line.
        if (!ReadListLine(file.get(), line)) return msg::kListRead;
    } while (line[0] == imagefmt::kCommentMark);

    // The scan's result is ignored; a line with no hex number leaves vendorId as it was.
    textscan::ScanHex(line.c_str(), list.vendorId);
    // The device's vendor ID is the upper 24 bits of its vendor word. Word 0x00123456 therefore
    // compares as 0x1234.
    if (!Matches(list.vendorId, vendorWord >> 8)) return msg::kWrongHardware;

    if (!ReadListLine(file.get(), line)) return msg::kListProduct;
    textscan::ScanHex(line.c_str(), list.productId);
    if (!Matches(list.productId, modelCode)) return msg::kWrongHardware;

    if (!ReadListLine(file.get(), line)) return msg::kListCount;
    // Starting from the current count means an unreadable count keeps it. The hex value is then
    // read as signed, so 0xFFFFFFFF becomes -1 and fails the range check.
    uint32_t count = uint32_t(list.imageCount);
    textscan::ScanHex(line.c_str(), count);
    list.imageCount = int32_t(count);
    if (list.imageCount < 0 || list.imageCount > imagefmt::kMaxImages) return msg::kImageCount;

    return ReadEntries(file.get(), list);
}

std::string NativePath(const std::string& path) {
#ifdef _WIN32
    return path;
#else
    // Only off Windows are backslashes turned into slashes.
    std::string out(path);
    for (char& c : out) {
        if (c == '\\') c = '/';
    }
    return out;
#endif
}
