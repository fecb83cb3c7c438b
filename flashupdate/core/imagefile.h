// Firmware image files: the name rule, the token format with its
// signature, the header checks and the version stamping, and writing a
// file in the same format.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "flashupdate/core/imageformat.h"

// The list's file name with ".dat" appended unless it already ends in
// exactly ".dat" (case matters).
std::string ImageFileName(const std::string& listed);

// Cuts `text` (`size` bytes followed by a zero byte; a zero byte inside
// also ends it) into tokens in place, checks the signature and scans every
// further token as one hexadecimal word into `image` (kMaxImageWords
// words, first filled with the erased value). False when the signature is
// wrong, a word token holds no number, or there are too many words.
bool ParseImageText(char* text, size_t size, uint32_t* image, uint32_t& wordCount);

// What the sequence needs of a validated image.
struct ImagePlan {
    uint32_t address = 0;
    uint32_t length = 0;           // data words to program, after stamping
    uint32_t version = 0;          // header version word
    uint32_t expectedVersion = 0;  // stamped version, or the erased value when none
    uint32_t versionAddress = 0;   // where the region keeps its version word
};

// Checks the header of a parsed image against its word count and the flash
// size, and stamps the version and tail word into the end of the region
// when the image asks for it. A stamp that would land outside the image
// buffer or past the end of flash, or an address that is not a word
// address, makes the image invalid too.
bool ValidateImage(uint32_t* image, uint32_t wordCount, ImagePlan& plan);

// The header fields an image file carries.
struct ImageHeader {
    uint32_t kind = 0;
    uint32_t address = 0;
    uint32_t tailWord = 0;
    uint32_t version = 0;
    uint32_t stampFlag = 0;
    uint32_t regionLength = 0;
};

// Writes an image file (signature, 64 header words, the data words) that
// ParseImageText and ValidateImage accept. False with `error` set when the
// data is empty or too long or the file cannot be written.
bool WriteImageFile(const std::string& path, const ImageHeader& header,
                    const std::vector<uint32_t>& data, std::string& error);
