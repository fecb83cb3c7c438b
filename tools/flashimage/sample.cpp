/*
 * Generates the sample update. For each entry in kSampleRegions it writes an image file whose data
 * fills the region except its last two words, with a header asking the updater to stamp the
 * version and kSampleTailWord there. It then writes the image list naming those files.
 * SampleFirmware depends only on address and version, so the same version reproduces the same
 * files.
 */
#include <cstdio>
#include <filesystem>

#include "device/wire.h"
#include "flashupdate/core/imagefile.h"
#include "flashupdate/core/textscan.h"
#include "tools/flashimage/flashimage.h"

namespace flashimage {

namespace {

// The tail word the sample images stamp after their version word.
constexpr uint32_t kSampleTailWord = 0xC0DA5A01;

struct SampleRegion {
    const char* file;
    const char* friendlyName;
    uint32_t address;
    uint32_t words;
};
// The order here is the order of images in the list file, and the list's image count is this
// array's size.
constexpr SampleRegion kSampleRegions[] = {
    {"coralbeam_fw1.dat", "CoralBeam firmware", wire::kFirmwareRegionAddress,
     wire::kFirmwareRegionWords},
    {"coralbeam_fw2.dat", "CoralBeam engine", wire::kFirmwareRegion2Address,
     wire::kFirmwareRegion2Words},
};

// List layout: two comment lines starting with ';', the vendor ID in hex, ffffffff for any
// product, the image count in hex, then a friendly-name line and a file-name line per region.
bool WriteList(const std::filesystem::path& path, uint32_t version, std::string& error) {
    std::FILE* f = std::fopen(path.string().c_str(), "wb");
    if (f == nullptr) {
        error = "cannot create " + path.string();
        return false;
    }
    std::fprintf(f, "; CoralBeam sample firmware %s for the simulated interface\n",
                 textscan::FormatVersion(version).c_str());
    std::fprintf(f, "; vendor ID, product ID (ffffffff: any model), image count\n");
    std::fprintf(f, "%x\nffffffff\n%zx\n", unsigned(wire::kVendorId), std::size(kSampleRegions));
    for (const SampleRegion& r : kSampleRegions) std::fprintf(f, "%s\n%s\n", r.friendlyName, r.file);
    // Both the stream error flag and fclose are checked, since buffered writes may only fail when
    // flushed on close.
    bool ok = std::ferror(f) == 0;
    if (std::fclose(f) != 0) ok = false;
    if (!ok) error = "cannot write " + path.string();
    return ok;
}

}  // namespace

std::vector<uint32_t> SampleFirmware(uint32_t address, uint32_t words, uint32_t version) {
    std::vector<uint32_t> data(words);
    // The seed mixes in the address and the scaled version, so each region and each version yields
    // a different sequence.
    uint32_t state = 0x2545F491u ^ address ^ (version * 0x9E3779B1u);
    for (uint32_t& w : data) {
        // Linear congruential step; the shifted XOR folds high bits into the low bits of each
        // output word.
        state = state * 1664525u + 1013904223u;
        w = state ^ (state >> 15);
    }
    return data;
}

bool WriteSampleUpdate(const std::string& dir, uint32_t version, std::string& error) {
    std::error_code ec;
    // A failure here is ignored; it surfaces when the first image file cannot be written.
    std::filesystem::create_directories(dir, ec);
    for (const SampleRegion& r : kSampleRegions) {
        ImageHeader header;
        header.kind = 1;
        header.address = r.address;
        header.tailWord = kSampleTailWord;
        header.version = version;
        header.stampFlag = 1;
        header.regionLength = r.words;
        // Everything but the version and tail words, which the updater stamps.
        auto data = SampleFirmware(r.address, r.words - 2, version);
        auto path = std::filesystem::path(dir) / r.file;
        if (!WriteImageFile(path.string(), header, data, error)) return false;
    }
    return WriteList(std::filesystem::path(dir) / imagefmt::kDefaultListName, version, error);
}

}  // namespace flashimage
