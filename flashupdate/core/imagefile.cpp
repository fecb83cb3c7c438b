/*
 * Turns image file text into words and checks them. ParseImageText cuts the buffer into tokens in
 * place, checks the decimal signature and scans every other token as a hex word. ValidateImage
 * checks the header against the word count and flash size, optionally stamps the region's last two
 * words, and fills ImagePlan. WriteImageFile writes the same format from a header and data words,
 * eight words per line.
 */
#include "flashupdate/core/imagefile.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>

#include "device/wire.h"
#include "flashupdate/core/textscan.h"

using namespace imagefmt;

namespace {

bool IsSeparator(char c) {
    // This searches the five separator bytes one by one. Any other byte, tab included, is part of
    // a token.
    return std::find(std::begin(kSeparators), std::end(kSeparators), c) != std::end(kSeparators);
}

// strtok over a buffer that ends in a zero byte: next token, or null.
char* NextToken(char*& cursor) {
    while (*cursor != '\0' && IsSeparator(*cursor)) ++cursor;
    // Only separators were left. The cursor stays on the zero byte, so every later call also
    // returns null.
    if (*cursor == '\0') return nullptr;
    char* token = cursor;
    while (*cursor != '\0' && !IsSeparator(*cursor)) ++cursor;
    // The token is ended in place and the cursor steps past the separator. At the buffer's end the
    // cursor stays on the zero byte.
    if (*cursor != '\0') *cursor++ = '\0';
    return token;
}

bool CheckSignature(char*& cursor) {
    // Each expected value must arrive as its own decimal token, in order. ScanDecimal accepts a
    // sign, so "+1" matches 1.
    for (int expected : kSignature) {
        char* token = NextToken(cursor);
        int32_t value = 0;
        if (token == nullptr || !textscan::ScanDecimal(token, value) || value != expected) {
            return false;
        }
    }
    return true;
}

// The header's range checks, made on the image as the file gives it.
bool HeaderInRange(const uint32_t* image, uint32_t wordCount) {
    const uint32_t address = image[kAddress];
    const uint32_t length = image[kLength];
    // For an address past the end of flash the subtraction wraps, but the address test still
    // rejects the image. The data length is taken from the file: 64 header words plus 100 data
    // words match a length of 100.
    return image[kKind] < kKindLimit && length != 0 &&
           uint64_t(length) * 4 <= uint64_t(wire::kFlashBytes - address) &&
           address < wire::kFlashBytes && address % 4 == 0 &&
           wordCount - kHeaderWords == length;
}

bool StampFits(uint32_t address, uint32_t regionLength) {
    // The region may reach beyond the data read. It must still fit the buffer's data part and end
    // within flash, and 64-bit arithmetic keeps it from wrapping.
    return regionLength <= kMaxDataWords &&
           uint64_t(address) + uint64_t(regionLength) * 4 <= wire::kFlashBytes;
}

bool PutWords(std::FILE* f, const uint32_t* words, size_t count) {
    for (size_t i = 0; i < count; ++i) {
        // CR LF goes after every eighth word and after the last, so 10 words make a line of 8 and
        // a line of 2.
        const char* after = (i % 8 == 7 || i + 1 == count) ? "\r\n" : " ";
        if (std::fprintf(f, "%08x%s", unsigned(words[i]), after) < 0) return false;
    }
    return true;
}

}  // namespace

std::string ImageFileName(const std::string& listed) {
    const std::string suffix(kImageSuffix);
    // compare only runs when the name is at least as long as the suffix, so "ab" simply becomes
    // "ab.dat".
    bool hasSuffix = listed.size() >= suffix.size() &&
                     listed.compare(listed.size() - suffix.size(), suffix.size(), suffix) == 0;
    return hasSuffix ? listed : listed + suffix;
}

bool ParseImageText(char* text, size_t size, uint32_t* image, uint32_t& wordCount) {
    // The caller must provide size + 1 writable bytes.
    text[size] = '\0';
    char* cursor = text;
    if (!CheckSignature(cursor)) return false;
    wordCount = 0;
    // This refill means region words beyond the file's data hold the erased value when
    // ValidateImage extends the length to the whole region.
    std::fill(image, image + kMaxImageWords, wire::kErasedWord);
    while (char* token = NextToken(cursor)) {
        // A token after the 65,600th word fails the parse instead of writing past the buffer.
        if (wordCount == kMaxImageWords) return false;
        uint32_t word = 0;
        if (!textscan::ScanHex(token, word)) return false;
        image[wordCount++] = word;
    }
    return true;
}

bool ValidateImage(uint32_t* image, uint32_t wordCount, ImagePlan& plan) {
    if (!HeaderInRange(image, wordCount)) return false;
    const uint32_t address = image[kAddress];
    const uint32_t regionLength = image[kRegionLength];
    plan.address = address;
    plan.length = image[kLength];
    plan.version = image[kVersion];
    plan.expectedVersion = wire::kErasedWord;
    // With length 100 and region 128, data words 126 and 127 receive the version and tail word.
    // plan.length becomes 128, so the erased words in between are programmed too.
    if (image[kStampFlag] != 0 && plan.length < regionLength) {
        if (!StampFits(address, regionLength)) return false;
        uint32_t* data = image + kHeaderWords;
        data[regionLength - 2] = plan.version;
        data[regionLength - 1] = image[kTailWord];
        plan.length = regionLength;
        plan.expectedVersion = plan.version;
    }
    // This offset back from the region's end is computed even without stamping. Address 0x1000
    // with a 128-word region gives 0x1200 minus kRegionVersionFromEnd.
    plan.versionAddress = address + 4 * regionLength - wire::kRegionVersionFromEnd;
    return true;
}

bool WriteImageFile(const std::string& path, const ImageHeader& header,
                    const std::vector<uint32_t>& data, std::string& error) {
    // Only the data count is checked here. Header fields are written as given, so ValidateImage
    // may still reject the file.
    if (data.empty() || data.size() > kMaxDataWords) {
        error = "an image holds 1 to " + std::to_string(kMaxDataWords) + " data words, not " +
                std::to_string(data.size());
        return false;
    }
    // Header words not set below, such as word 4 and words 8 to 63, are written as zero.
    uint32_t head[kHeaderWords] = {};
    head[kKind] = header.kind;
    head[kAddress] = header.address;
    // Taking the length from the data size makes HeaderInRange's count check hold when the file is
    // read back.
    head[kLength] = uint32_t(data.size());
    head[kTailWord] = header.tailWord;
    head[kVersion] = header.version;
    head[kStampFlag] = header.stampFlag;
    head[kRegionLength] = header.regionLength;

    std::unique_ptr<std::FILE, int (*)(std::FILE*)> f(std::fopen(path.c_str(), "wb"), std::fclose);
    if (!f) {
        error = "cannot create " + path + ": " + std::strerror(errno);
        return false;
    }
    bool ok = std::fprintf(f.get(), "%d %d %d %d %d\r\n", kSignature[0], kSignature[1],
                           kSignature[2], kSignature[3], kSignature[4]) > 0 &&
              PutWords(f.get(), head, kHeaderWords) &&
              PutWords(f.get(), data.data(), data.size());
    // The file is released and closed explicitly so that a failed close also counts as a write
    // failure.
    if (std::fclose(f.release()) != 0) ok = false;
    if (!ok) error = "cannot write " + path;
    return ok;
}
