// The updater's image list, read from a file as Flintmend reads it, checked
// against a CB8. A list comes from whoever sent the update: any bytes.
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "device/wire.h"
#include "flashupdate/core/imagefile.h"
#include "flashupdate/core/imagelist.h"

namespace {

// One file per process, rewritten for every input: the loader takes a path.
const std::string& ListPath() {
    static const std::string path = [] {
        char name[] = "/tmp/coralbeam-fuzz-list-XXXXXX";
        const int fd = ::mkstemp(name);
        if (fd < 0) std::abort();
        ::close(fd);
        return std::string(name);
    }();
    return path;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::FILE* f = std::fopen(ListPath().c_str(), "wb");
    if (!f) std::abort();
    if (size > 0 && std::fwrite(data, 1, size, f) != size) std::abort();
    std::fclose(f);

    ImageList list;
    const uint32_t vendorWord = wire::MakeVendorWord(wire::kVendorId);
    if (LoadImageList(ListPath(), vendorWord, wire::kModelCodeCB8, list) != nullptr) return 0;

    // An accepted list names at most eight images, each read from a line of
    // at most 254 characters, and every name opens as a .dat file.
    if (list.imageCount < 0 || list.imageCount > imagefmt::kMaxImages) std::abort();
    for (int i = 0; i < list.imageCount; ++i) {
        const ImageListEntry& entry = list.entries[size_t(i)];
        if (entry.friendlyName.size() >= imagefmt::kListLineLimit ||
            entry.fileName.size() >= imagefmt::kListLineLimit)
            std::abort();
        const std::string opened = NativePath(ImageFileName(entry.fileName));
        if (opened.size() < 4 || opened.compare(opened.size() - 4, 4, ".dat") != 0) std::abort();
        if (opened.find('\\') != std::string::npos) std::abort();
    }
    return 0;
}
