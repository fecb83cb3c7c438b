// artpack: packs the PNGs artgen wrote into the form the programs load
// (platform/packedbitmap.h) and writes the resource list that compiles
// them in, uncompressed, at every scale artgen drew. Runs at build time after artgen, so the PNGs stay
// the artwork's source: a replaced PNG reaches the programs through here.
//
//   artpack <PNG folder> <output folder>
#include "console/artwork/art_catalogue.h"
#include "platform/packedbitmap.h"

#include <QDir>
#include <QFile>
#include <QImage>
#include <QTextStream>

#include <cstdio>

namespace {

bool writeFile(const QString& path, const QByteArray& bytes) {
    QFile file(path);
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(bytes) == bytes.size() &&
           file.flush();
}

bool writeResourceList(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate | QIODevice::Text)) return false;
    QTextStream out(&file);
    out << "<!DOCTYPE RCC>\n<RCC version=\"1.0\">\n<qresource prefix=\"/bitmaps\">\n";
    for (const art::Artwork& a : art::catalogue())
        for (int scale : art::kScales)
            out << "  <file>" << QString::fromStdString(art::scaledName(a.name, scale)) << ".rgb32</file>\n";
    out << "</qresource>\n</RCC>\n";
    return out.status() == QTextStream::Ok;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: artpack <PNG folder> <output folder>\n");
        return 2;
    }
    const QString pngDir = QString::fromLocal8Bit(argv[1]);
    const QString outDir = QString::fromLocal8Bit(argv[2]);
    if (!QDir().mkpath(outDir)) {
        std::fprintf(stderr, "artpack: cannot create %s\n", argv[2]);
        return 1;
    }
    for (const art::Artwork& a : art::catalogue()) {
        for (int scale : art::kScales) {
            const QString name = QString::fromStdString(art::scaledName(a.name, scale));
            const QString png = pngDir + QLatin1Char('/') + name + QLatin1String(".png");
            const QImage image(png);
            if (image.width() != a.width * scale || image.height() != a.height * scale) {
                std::fprintf(stderr, "artpack: %s is %dx%d, the console needs %dx%d\n", qPrintable(png),
                             image.width(), image.height(), a.width * scale, a.height * scale);
                return 1;
            }
            const QString packed = outDir + QLatin1Char('/') + name + QLatin1String(".rgb32");
            if (!writeFile(packed, platform::packed::Pack(image))) {
                std::fprintf(stderr, "artpack: could not write %s\n", qPrintable(packed));
                return 1;
            }
        }
    }
    if (!writeResourceList(outDir + QLatin1String("/bitmaps.qrc"))) {
        std::fprintf(stderr, "artpack: cannot write the resource list\n");
        return 1;
    }
    return 0;
}
