// flashimage: writes firmware image files the updater accepts, from a
// binary file, from a region of an interface's flash, or as the sample
// firmware for the simulated interface.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace driver {
class Link;
}

namespace flashimage {

// Bytes as little-endian words; a last partial word is padded with the
// erased value's bytes.
std::vector<uint32_t> WordsFromBytes(const std::vector<uint8_t>& bytes);

// "1.3.0" or "1.3.0.7" (bits 7..0) as a version word; false on anything else.
bool ParseVersion(const std::string& text, uint32_t& version);

// A number in C notation ("0xC0000", "65536"); false on anything else.
bool ParseNumber(const std::string& text, uint32_t& value);

// Stand-in firmware for one region: deterministic words, different per
// region and per version.
std::vector<uint32_t> SampleFirmware(uint32_t address, uint32_t words, uint32_t version);

// Writes the sample update into `dir`: one stamped image per firmware
// region at `version` and the image list naming them. False with `error`.
bool WriteSampleUpdate(const std::string& dir, uint32_t version, std::string& error);

// Runs the command line; returns the process exit code. Flash is read
// through `link`.
int Run(const std::vector<std::string>& args, driver::Link& link);

}  // namespace flashimage
