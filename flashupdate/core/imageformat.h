// The firmware update files as the maker ships them: the image list and the
// image files with their 64-word header. The updater reads them and the
// image tool writes them, both from these names.
#pragma once

#include <cstddef>
#include <cstdint>

namespace imagefmt {

// An image file opens with five decimal tokens, the format signature.
inline constexpr int kSignature[] = {1651, 1, 0, 0, 0};
inline constexpr size_t kSignatureTokens = sizeof(kSignature) / sizeof(kSignature[0]);

// 64 header words, then at most 65,536 data words (256 KiB).
inline constexpr uint32_t kHeaderWords = 64;
inline constexpr uint32_t kMaxDataWords = 65536;
inline constexpr uint32_t kMaxImageWords = kHeaderWords + kMaxDataWords;  // 65,600

// Header words.
inline constexpr size_t kKind = 0;          // 0, 1 or 2; no other meaning
inline constexpr size_t kAddress = 1;       // flash byte address of data word 0
inline constexpr size_t kLength = 2;        // data words to program
inline constexpr size_t kTailWord = 3;      // stamped into the region's last word
inline constexpr size_t kVersion = 5;       // version word of the image
inline constexpr size_t kStampFlag = 6;     // non-zero: stamp version and tail word
inline constexpr size_t kRegionLength = 7;  // words in the flash region
inline constexpr uint32_t kKindLimit = 3;

// Bytes that separate the tokens of an image file (tab is not one of them).
inline constexpr char kSeparators[] = {0x02, 0x03, 0x0D, 0x0A, 0x20};

// The image list.
inline constexpr const char* kDefaultListName = "VelkFlashList.txt";
inline constexpr size_t kListLineLimit = 254;  // characters per line read
inline constexpr int kMaxImages = 8;
inline constexpr char kCommentMark = ';';
inline constexpr uint32_t kMatchAny = 0xFFFFFFFF;  // vendor or product ID matching every device
inline constexpr const char* kImageSuffix = ".dat";

}  // namespace imagefmt
