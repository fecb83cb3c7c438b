// The image list: which hardware an update is for and which image files
// it holds. Read line by line, 254 characters at a time, as the maker's
// lists have always been read.
#pragma once

#include <array>
#include <cstdint>
#include <cstdio>
#include <string>

#include "flashupdate/core/imageformat.h"

struct ImageListEntry {
    std::string friendlyName;  // shown while the image is processed
    std::string fileName;      // exactly as the list gives it
};

struct ImageList {
    uint32_t vendorId = 0;
    uint32_t productId = 0;
    int32_t imageCount = 0;  // holds a rejected count too, so callers check the range
    std::array<ImageListEntry, imagefmt::kMaxImages> entries;
};

// One line read of at most 254 characters, ending after a line feed when
// one comes first. A carriage return before the line feed is dropped, as
// the maker's lists are written with CR LF on the platform they came from.
// False at end of file with nothing read.
bool ReadListLine(std::FILE* file, std::string& line);

// Reads and checks the list at `path` against an interface's vendor word
// (capabilities word 4; the vendor ID is its upper 24 bits) and model code.
// Returns null on success, otherwise the message to show.
const char* LoadImageList(const std::string& path, uint32_t vendorWord, uint32_t modelCode,
                          ImageList& list);

// A path from the list or the command line as this system opens it: both
// '\' and '/' separate folders; a relative path starts in the current folder.
std::string NativePath(const std::string& path);
