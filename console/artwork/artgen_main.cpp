// artgen: draws every bitmap the console loads and writes them as PNGs into
// one folder, from which artpack packs them into the programs. Runs at
// build time.
//
//   artgen <output folder> [override folder]
//   artgen --icons <output folder>     the application icons only
//
// Every bitmap is drawn at each scale of art::kScales: "<name>.png" at its
// own size and "<name>@2x.png" twice as wide and high, for high-density
// screens.
//
// A PNG of the same name in the override folder is taken instead of the
// drawn one, so an artist can replace a bitmap without touching code; it
// must have the size of the one it replaces. A replaced bitmap without a
// replacement of its own at 2x is repeated pixel for pixel to that size,
// so both sets always show the same picture.
#include "console/artwork/art_catalogue.h"
#include "console/artwork/art_draw.h"
#include "console/artwork/art_layout.h"
#include "console/artwork/art_panel.h"

#include <QDir>
#include <QFile>
#include <QGuiApplication>

#include <cstdio>

namespace {

bool fits(const art::Artwork& a, const QImage& img, int scale) {
    return img.width() == a.width * scale && img.height() == a.height * scale;
}

QString pngName(const QString& dir, const art::Artwork& a, int scale) {
    return dir + QLatin1Char('/') + QString::fromStdString(art::scaledName(a.name, scale)) +
           QLatin1String(".png");
}

// The override at `scale`, null when there is none; an override of the
// wrong size is an error.
QImage overrideFor(const art::Artwork& a, const QString& overrideDir, int scale, bool& bad) {
    const QString custom = pngName(overrideDir, a, scale);
    if (overrideDir.isEmpty() || !QFile::exists(custom)) return {};
    QImage img(custom);
    if (!fits(a, img, scale)) {
        std::fprintf(stderr, "artgen: %s is %dx%d, the console needs %dx%d\n", qPrintable(custom),
                     img.width(), img.height(), a.width * scale, a.height * scale);
        bad = true;
        return {};
    }
    return img;
}

QImage artworkFor(const art::Artwork& a, const QString& overrideDir, int scale) {
    bool bad = false;
    QImage custom = overrideFor(a, overrideDir, scale, bad);
    if (bad) return {};
    if (!custom.isNull()) return art::opaque(custom);
    if (scale != 1) {
        const QImage base = overrideFor(a, overrideDir, 1, bad);
        if (bad) return {};
        if (!base.isNull())
            return art::opaque(base.scaled(a.width * scale, a.height * scale, Qt::IgnoreAspectRatio,
                                           Qt::FastTransformation));
    }
    art::setDrawScale(scale);
    QImage drawn = art::opaque(a.draw());
    art::setDrawScale(1);
    // A PNG keeps no pixel ratio; the programs set it again when they load.
    drawn.setDevicePixelRatio(1);
    return drawn;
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
        for (int scale : art::kScales) {
            const QImage img = artworkFor(a, overrideDir, scale);
            const QString path = pngName(outDir, a, scale);
            if (!fits(a, img, scale) || !img.save(path, "PNG")) {
                std::fprintf(stderr, "artgen: could not produce %s\n", qPrintable(path));
                return 1;
            }
        }
    }
    return 0;
}
