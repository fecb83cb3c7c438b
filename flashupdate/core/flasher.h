// The flash phases of one image: read and compare, erase and blank-check,
// write and read back. Each moves at most one request block (64 words) per
// request and reports its phase on the window's status label and bars.
#pragma once

#include <cstdint>

#include "flashupdate/core/updatesink.h"

class CVelk1394;

namespace flintmend {

enum class ProgramResult { Failed, AlreadyCurrent, Written };

// Compares the region with `data` and, unless it already holds exactly
// those words and `force` is off, erases, writes and verifies it.
ProgramResult ProgramImage(CVelk1394& device, uint32_t address, uint32_t length,
                           const uint32_t* data, bool force, UpdateSink& sink);

// Reads `length` words from `address`; `same` tells whether they equal `data`.
bool ReadAndCompare(CVelk1394& device, uint32_t address, uint32_t length, const uint32_t* data,
                    bool& same, UpdateSink& sink);

// Erases every sector holding a word of [address, address + 4 * length),
// in address order, and checks each one blank.
bool EraseRegion(CVelk1394& device, uint32_t address, uint32_t length, UpdateSink& sink);

// Writes `length` words in blocks and reads every block straight back.
bool WriteRegion(CVelk1394& device, uint32_t address, uint32_t length, const uint32_t* data,
                 UpdateSink& sink);

}  // namespace flintmend
