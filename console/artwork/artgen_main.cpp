// artgen: draws every bitmap the console loads and writes them as PNGs into
// one folder, from which artpack packs them into the programs. Runs at
// build time.
//
//   artgen <output folder> [override folder]
//   artgen --icons <output folder>     the application icons only
//
// A PNG of the same name in the override folder is taken instead of the
// drawn one, so an artist can replace a bitmap without touching code; it
// must have the size of the one it replaces.
#include "console/artwork/art_catalogue.h"
#include "console/artwork/art_draw.h"
#include "console/artwork/art_layout.h"
#include "console/artwork/art_panel.h"

#include <QDir>
#include <QFile>
#include <QGuiApplication>

#include <cstdio>

namespace {

bool fits(const art::Artwork& a, const QImage& img) {
    return img.width() == a.width && img.height() == a.height;
}

QImage artworkFor(const art::Artwork& a, const QString& overrideDir) {
    const QString custom = overrideDir + QLatin1Char('/') + QLatin1String(a.name) + QLatin1String(".png");
    if (!overrideDir.isEmpty() && QFile::exists(custom)) {
        QImage img(custom);
        if (!fits(a, img)) {
            std::fprintf(stderr, "artgen: %s is %dx%d, the console needs %dx%d\n", qPrintable(custom),
                         img.width(), img.height(), a.width, a.height);
            return {};
        }
        return art::opaque(img);
    }
    return art::opaque(a.draw());
}

// Icons are not packed into the programs: the desktop loads them.
int writeIcons(const QString& outDir) {
    for (const art::AppIconFile& icon : art::kAppIcons) {
        for (int size : art::kAppIconSizes) {
            const QString folder = QStringLiteral("%1/%2x%2/apps").arg(outDir).arg(size);
            const QString path = folder + QLatin1Char('/') + QLatin1String(icon.name) + QLatin1String(".png");
            if (!QDir().mkpath(folder) || !art::drawAppIcon(icon.icon, size).save(path, "PNG")) {
                std::fprintf(stderr, "artgen: could not write %s\n", qPrintable(path));
                return 1;
            }
        }
    }
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    if (argc < 2 || (QLatin1String(argv[1]) == QLatin1String("--icons") && argc != 3)) {
        std::fprintf(stderr, "usage: artgen <output folder> [override folder]\n"
                             "       artgen --icons <output folder>\n");
        return 2;
    }
    if (QLatin1String(argv[1]) == QLatin1String("--icons")) return writeIcons(QString::fromLocal8Bit(argv[2]));
    if (!art::desksShareControlSizes()) {
        std::fprintf(stderr, "artgen: the desks' controls differ in size; one set of bitmaps cannot serve both\n");
        return 1;
    }
    const QString outDir = QString::fromLocal8Bit(argv[1]);
    const QString overrideDir = argc > 2 ? QString::fromLocal8Bit(argv[2]) : QString();
    if (!QDir().mkpath(outDir)) {
        std::fprintf(stderr, "artgen: cannot create %s\n", argv[1]);
        return 1;
    }
    for (const art::Artwork& a : art::catalogue()) {
        const QImage img = artworkFor(a, overrideDir);
        const QString path = outDir + QLatin1Char('/') + QLatin1String(a.name) + QLatin1String(".png");
        if (!fits(a, img) || !img.save(path, "PNG")) {
            std::fprintf(stderr, "artgen: could not produce %s\n", qPrintable(path));
            return 1;
        }
    }
    return 0;
}
