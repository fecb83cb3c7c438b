// Every bitmap resource of the console: its name (artgen draws
// "<name>.png", artpack packs it into the resource
// ":/bitmaps/<name>.rgb32"), exact size, frame layout and painter.
#pragma once

#include <QImage>

#include <span>
#include <string>

namespace art {

struct Artwork {
    const char* name;   // lower-case resource name
    int width;
    int height;
    int frames;         // frames stacked from top to bottom, each height / frames rows
    QImage (*draw)();
};

std::span<const Artwork> catalogue();

// The scales every bitmap is drawn at: its own size for ordinary screens,
// twice that for high-density ones. A bitmap at scale s is "<name>" for 1
// and "<name>@<s>x" otherwise, s times as wide and high.
inline constexpr int kScales[] = {1, 2};
std::string scaledName(const char* name, int scale);

}  // namespace art
