// The interface's 2 MiB NOR flash: 32-bit words, erased to all ones a whole
// sector at a time, written by clearing bits only. Optionally kept in a file
// that every change is written through to before it takes effect, so a
// simulator that dies loses at most the request it was executing.
#pragma once

#include <cstdint>
#include <filesystem>
#include <vector>

#include "device/wire.h"

namespace coralsim {

// What the factory put in flash: both firmware regions with their version
// and tail words, everything else (the session sector included) erased.
inline constexpr uint32_t kFactoryFirmwareVersion = wire::MakeVersion(1, 2, 0);
inline constexpr uint32_t kFactoryTailWord = 0xC0DA0001;
std::vector<uint32_t> FactoryImage();

class Flash {
public:
    // `file` empty: memory only. A missing file is created holding the
    // factory image; an existing one must be exactly the flash's size and
    // not in use by another Flash. Throws std::runtime_error naming the
    // file when it cannot be used.
    explicit Flash(std::filesystem::path file = {});
    ~Flash();
    Flash(const Flash&) = delete;
    Flash& operator=(const Flash&) = delete;

    // The result word of each operation: wire::kResultOk or kResultFailed
    // (an address or count the flash does not have, or the file refused it).
    uint32_t Erase(uint32_t address);
    uint32_t Read(uint32_t address, uint32_t count, uint32_t* words) const;
    uint32_t Write(uint32_t address, uint32_t count, const uint32_t* words);

    // The word at a byte address; an address outside the flash reads erased.
    uint32_t Word(uint32_t address) const;
    const std::filesystem::path& File() const { return file; }

    static bool RangeValid(uint32_t address, uint32_t count);

private:
    void Load();
    void ReadWhole(int from);
    void CreateFactoryFile();
    bool Persist(uint32_t firstWord, const uint32_t* words, uint32_t count);

    std::filesystem::path file;
    int fd = -1;
    std::vector<uint32_t> words;
};

}  // namespace coralsim
