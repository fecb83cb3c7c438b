/*
 * Simulates the NOR flash as a vector of words, optionally mirrored in a file held under an
 * exclusive lock. The constructor either builds the factory image in memory or creates and then
 * loads the file. Erase and Write first Persist the new words at the matching byte offset and
 * change memory only when that succeeds, so file and memory stay equal. Read and Word serve from
 * memory alone; on Windows a non-empty file path throws.
 */
#include "sim/flash.h"

// The flash file is the daemon's, which serves Unix sockets: on Windows the
// simulated interface (there only in process, for tests) keeps its flash in
// memory.
#ifndef _WIN32
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>
#endif

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <stdexcept>
#include <string>

namespace coralsim {

namespace {

struct Region {
    uint32_t address;
    uint32_t words;
};
constexpr Region kFirmwareRegions[] = {
    {wire::kFirmwareRegionAddress, wire::kFirmwareRegionWords},
    {wire::kFirmwareRegion2Address, wire::kFirmwareRegion2Words},
};

// Stands in for firmware code: deterministic, so two factory images are
// identical, and different per region.
void FillFirmware(std::vector<uint32_t>& image, const Region& region) {
    // An xorshift generator seeded with the region address, so each region gets its own fixed
    // content and every factory image is the same.
    uint32_t state = 0x9E3779B9u ^ region.address;
    const uint32_t first = region.address / 4;
    for (uint32_t i = 0; i < region.words; ++i) {
        state ^= state << 13;
        state ^= state >> 17;
        state ^= state << 5;
        image[first + i] = state;
    }
    // After the fill, two words at fixed distances from the region's end are overwritten, so they
    // always read kFactoryFirmwareVersion and kFactoryTailWord.
    const uint32_t end = region.address + region.words * 4;
    image[(end - wire::kRegionVersionFromEnd) / 4] = kFactoryFirmwareVersion;
    image[(end - wire::kRegionTailFromEnd) / 4] = kFactoryTailWord;
}

std::runtime_error FileError(const std::filesystem::path& file, const std::string& what) {
    return std::runtime_error("flash file " + file.string() + ": " + what);
}

#ifndef _WIN32
std::string Errno() { return std::strerror(errno); }

bool WriteAllAt(int fd, const uint8_t* data, size_t length, off_t offset) {
    while (length > 0) {
        ssize_t n = ::pwrite(fd, data, length, offset);
        // A signal interrupting pwrite is retried, and a short write advances and continues; zero
        // bytes written or any other error ends with false.
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        data += n;
        length -= size_t(n);
        offset += n;
    }
    return true;
}

std::vector<uint8_t> Encode(const uint32_t* words, uint32_t count) {
    // Bytes come from wire::PutWord, the counterpart of the GetWord that ReadWhole decodes them
    // with.
    std::vector<uint8_t> bytes(size_t(count) * 4);
    for (uint32_t i = 0; i < count; ++i) wire::PutWord(bytes.data(), i, words[i]);
    return bytes;
}
#endif

}  // namespace

std::vector<uint32_t> FactoryImage() {
    std::vector<uint32_t> image(wire::kFlashWords, wire::kErasedWord);
    for (const Region& region : kFirmwareRegions) FillFirmware(image, region);
    return image;
}

Flash::Flash(std::filesystem::path flashFile) : file(std::move(flashFile)) {
    if (file.empty()) {
        words = FactoryImage();
        return;
    }
    // Only existence is checked here; an existing file of the wrong size or locked by another
    // Flash is refused by Load.
    if (!std::filesystem::exists(file)) CreateFactoryFile();
    Load();
}

#ifdef _WIN32
Flash::~Flash() = default;

void Flash::CreateFactoryFile() { throw FileError(file, "flash files are not kept on Windows"); }
void Flash::Load() { throw FileError(file, "flash files are not kept on Windows"); }
void Flash::ReadWhole(int) {}
bool Flash::Persist(uint32_t, const uint32_t*, uint32_t) { return true; }
#else
Flash::~Flash() {
    if (fd >= 0) ::close(fd);
}

// Written under a temporary name and renamed, so a crash half-way leaves
// no truncated flash behind.
void Flash::CreateFactoryFile() {
    const std::vector<uint32_t> image = FactoryImage();
    const std::vector<uint8_t> bytes = Encode(image.data(), uint32_t(image.size()));
    std::filesystem::path temp = file;
    temp += ".new";
    int out = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (out < 0) throw FileError(temp, "cannot be created: " + Errno());
    // errno is captured before close, which could overwrite it.
    const bool written = WriteAllAt(out, bytes.data(), bytes.size(), 0) && ::fsync(out) == 0;
    const std::string why = Errno();
    ::close(out);
    // On either failure the temporary file is removed, so no ".new" file is left behind.
    if (!written || ::rename(temp.c_str(), file.c_str()) != 0) {
        ::unlink(temp.c_str());
        throw FileError(file, "cannot be written: " + why);
    }
}

void Flash::Load() {
    const int opened = ::open(file.c_str(), O_RDWR | O_CLOEXEC);
    if (opened < 0) throw FileError(file, "cannot be opened: " + Errno());
    try {
        // Two simulators writing one flash would corrupt it behind each other's back.
        if (::flock(opened, LOCK_EX | LOCK_NB) != 0)
            throw FileError(file, errno == EWOULDBLOCK ? "is in use by another simulated interface"
                                                       : "cannot be locked: " + Errno());
        ReadWhole(opened);
    } catch (...) {
        ::close(opened);
        throw;
    }
    // fd is set only after locking and reading succeed, so on any failure the descriptor is closed
    // and fd stays -1; the lock lasts while fd is open.
    fd = opened;
}

void Flash::ReadWhole(int from) {
    // One byte more than the flash is requested so an oversized file shows up: reading stops at
    // end of file or at kFlashBytes + 1 bytes, and any total but exactly kFlashBytes throws.
    std::vector<uint8_t> bytes(wire::kFlashBytes + 1);
    size_t total = 0;
    for (;;) {
        ssize_t n = ::read(from, bytes.data() + total, bytes.size() - total);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) throw FileError(file, "cannot be read: " + Errno());
        if (n == 0 || (total += size_t(n)) == bytes.size()) break;
    }
    if (total != wire::kFlashBytes)
        throw FileError(file, "is not a flash image of " + std::to_string(wire::kFlashBytes) +
                                  " bytes");
    words.resize(wire::kFlashWords);
    for (uint32_t i = 0; i < wire::kFlashWords; ++i) words[i] = wire::GetWord(bytes.data(), i);
}

bool Flash::Persist(uint32_t firstWord, const uint32_t* data, uint32_t count) {
    // Memory-only flash has no descriptor, so persisting trivially succeeds.
    if (fd < 0) return true;
    const std::vector<uint8_t> bytes = Encode(data, count);
    // Word index times four is the byte offset; for example first word 0x100 is written at byte
    // 0x400.
    return WriteAllAt(fd, bytes.data(), bytes.size(), off_t(firstWord) * 4);
}
#endif

bool Flash::RangeValid(uint32_t address, uint32_t count) {
    // The address must be word-aligned and inside the flash, the count must be from 1 to
    // kFlashMaxWords, and the run must end within the flash. Dividing the remaining bytes avoids
    // overflowing address + 4 * count; for example address kFlashBytes - 8 allows at most 2 words.
    return address % 4 == 0 && count >= 1 && count <= wire::kFlashMaxWords &&
           address < wire::kFlashBytes && count <= (wire::kFlashBytes - address) / 4;
}

uint32_t Flash::Erase(uint32_t address) {
    // Only a sector's first address is accepted; any other address fails and changes nothing.
    if (address >= wire::kFlashBytes || wire::SectorStart(address) != address)
        return wire::kResultFailed;
    const uint32_t count = wire::SectorBytes(address) / 4;
    const std::vector<uint32_t> erased(count, wire::kErasedWord);
    if (!Persist(address / 4, erased.data(), count)) return wire::kResultFailed;
    std::copy(erased.begin(), erased.end(), words.begin() + address / 4);
    return wire::kResultOk;
}

uint32_t Flash::Read(uint32_t address, uint32_t count, uint32_t* out) const {
    if (!RangeValid(address, count)) return wire::kResultFailed;
    std::copy_n(words.begin() + address / 4, count, out);
    return wire::kResultOk;
}

// NOR cells only go from 1 to 0 when programmed: a write can clear bits,
// never set them; only an erase brings ones back.
uint32_t Flash::Write(uint32_t address, uint32_t count, const uint32_t* data) {
    if (!RangeValid(address, count)) return wire::kResultFailed;
    uint32_t merged[wire::kFlashMaxWords];
    // Each stored word is ANDed with the new one; for example stored 0xF0 and data 0x3C give 0x30.
    // The merged buffer is large enough because RangeValid caps count at kFlashMaxWords.
    for (uint32_t i = 0; i < count; ++i) merged[i] = words[address / 4 + i] & data[i];
    if (!Persist(address / 4, merged, count)) return wire::kResultFailed;
    std::copy_n(merged, count, words.begin() + address / 4);
    return wire::kResultOk;
}

uint32_t Flash::Word(uint32_t address) const {
    if (address >= wire::kFlashBytes) return wire::kErasedWord;
    return words[address / 4];
}

}  // namespace coralsim
