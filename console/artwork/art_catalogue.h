// Every bitmap resource of the console: its name (artgen draws
// "<name>.png", artpack packs it into the resource
// ":/bitmaps/<name>.rgb32"), exact size, frame layout and painter.
#pragma once

#include <QImage>

#include <span>

namespace art {

struct Artwork {
    const char* name;   // lower-case resource name
    int width;
    int height;
    int frames;         // frames stacked from top to bottom, each height / frames rows
    QImage (*draw)();
};

std::span<const Artwork> catalogue();

}  // namespace art
