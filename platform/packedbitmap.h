// The form the console's bitmaps take inside the program: a 16-byte header
// (magic, width, height, bytes per line, each a 32-bit word) followed by
// the pixels exactly as a QImage of Format_RGB32 holds them in memory. A
// packed bitmap is stored uncompressed in the resources, so loading one
// decodes nothing: the image is the resource's own memory.
//
// The build writes them from the artwork's PNGs (artpack) on the machine it
// builds for, so the words are in the program's byte order; bytes of the
// other order fail the magic check.
#pragma once

#include <QByteArray>
#include <QImage>

#include <cstdint>
#include <cstring>

namespace platform::packed {

struct Header {
    uint32_t magic;
    uint32_t width;
    uint32_t height;
    uint32_t bytesPerLine;
};
static_assert(sizeof(Header) == 16, "the pixels follow the header at a 4-byte boundary");

inline constexpr uint32_t kMagic = 0x33424350;  // "PCB3" read as a little-endian word

// The bytes of a packed bitmap of `image` (converted to RGB32 first); empty
// for a null image.
inline QByteArray Pack(const QImage& image) {
    if (image.isNull()) return {};
    const QImage rgb = image.convertToFormat(QImage::Format_RGB32);
    const Header header{kMagic, uint32_t(rgb.width()), uint32_t(rgb.height()),
                        uint32_t(rgb.bytesPerLine())};
    QByteArray bytes(qsizetype(sizeof header) + rgb.sizeInBytes(), Qt::Uninitialized);
    std::memcpy(bytes.data(), &header, sizeof header);
    std::memcpy(bytes.data() + sizeof header, rgb.constBits(), size_t(rgb.sizeInBytes()));
    return bytes;
}

// The image `size` bytes at `data` hold; null unless they are one whole
// packed bitmap. The image reads the pixels where they lie when they are
// 4-byte aligned, so `data` must outlive it and every copy of it; writing
// to such an image detaches a copy and leaves `data` alone. Unaligned
// pixels are copied.
inline QImage View(const uchar* data, qsizetype size) {
    Header header{};
    if (!data || size < qsizetype(sizeof header)) return {};
    std::memcpy(&header, data, sizeof header);
    constexpr uint32_t kLargest = 1u << 15;
    if (header.magic != kMagic || header.width == 0 || header.height == 0 ||
        header.width > kLargest || header.height > kLargest || header.bytesPerLine % 4 != 0 ||
        header.bytesPerLine / 4 < header.width ||
        uint64_t(size) - sizeof header < uint64_t(header.bytesPerLine) * header.height)
        return {};
    const uchar* pixels = data + sizeof header;
    const QImage view(pixels, int(header.width), int(header.height), qsizetype(header.bytesPerLine),
                      QImage::Format_RGB32);
    return reinterpret_cast<uintptr_t>(pixels) % 4 == 0 ? view : view.copy();
}

}  // namespace platform::packed
