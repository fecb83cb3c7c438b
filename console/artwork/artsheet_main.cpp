// artsheet: renders the compiled artwork for inspection: a contact sheet of
// every bitmap (backgrounds at 1:1, knob frames side by side, small bitmaps
// enlarged) and a mock-up of each desk with its controls in place.
//
//   artsheet [output folder]     (default /work/screens)
#include "console/artwork/art_layout.h"
#include "console/artwork/art_mock.h"
#include "console/artwork/art_panel.h"

#include <QDir>
#include <QGuiApplication>
#include <QPainter>

#include <cstdio>
#include <vector>

namespace {

// Places images left to right, wrapping onto a new row when asked.
class Sheet {
public:
    // The sheet width is fixed. Its height grows as items are added.
    explicit Sheet(int width) : width_(width) {}

    // The image is enlarged by an integer factor with the default fast transformation, so pixel
    // art keeps hard edges. It is placed at the cursor, and the cursor moves right by its width
    // plus the gap. Rows never wrap on their own, so only newRow starts a new line.
    void add(const QImage& img, int scale, const QString& caption) {
        items_.push_back({img.scaled(img.width() * scale, img.height() * scale), caption, QPoint(x_, y_)});
        x_ += img.width() * scale + kGap;
        rowHeight_ = std::max(rowHeight_, img.height() * scale + kCaption);
    }
    void newRow() {
        // The step down is the tallest item in the row, including its caption band, plus the gap.
        y_ += rowHeight_ + kGap;
        x_ = kGap;
        rowHeight_ = 0;
    }
    QImage render() {
        // Closing the last row makes y_ the total height of the sheet.
        newRow();
        QImage out(width_, y_, QImage::Format_RGB32);
        out.fill(QColor(90, 92, 96));
        QPainter p(&out);
        p.setRenderHint(QPainter::TextAntialiasing, true);
        p.setFont(art::legendFont(11.0, false));
        for (const Item& it : items_) {
            p.setPen(QColor(235, 235, 235));
            // Each caption sits in the 16 px band above its image.
            p.drawText(QRect(it.at.x(), it.at.y(), 600, kCaption), Qt::AlignLeft | Qt::AlignVCenter, it.caption);
            p.drawImage(it.at + QPoint(0, kCaption), it.img);
        }
        return out;
    }

private:
    static constexpr int kGap = 12;
    static constexpr int kCaption = 16;
    struct Item {
        QImage img;
        QString caption;
        QPoint at;
    };
    int width_;
    int x_ = kGap, y_ = kGap, rowHeight_ = 0;
    std::vector<Item> items_;
};

// The frames of a vertical strip laid side by side.
QImage framesAcross(const QImage& strip, int frameHeight) {
    // The frame count is rounded down, and frames sit 2 px apart. For velkknob, 1638 / 42 gives 39
    // frames, so the row is 39 × 42 + 38 × 2 = 1714 px wide.
    const int frames = strip.height() / frameHeight;
    QImage out(strip.width() * frames + (frames - 1) * 2, frameHeight, QImage::Format_RGB32);
    out.fill(QColor(90, 92, 96));
    QPainter p(&out);
    for (int f = 0; f < frames; ++f)
        p.drawImage(f * (strip.width() + 2), 0, strip.copy(0, f * frameHeight, strip.width(), frameHeight));
    return out;
}

QImage contactSheet() {
    using art::loadBitmap;
    Sheet s(1720);
    s.add(loadBitmap("cb8background"), 1, QStringLiteral("cb8background 777x518"));
    s.add(loadBitmap("cb12background"), 1, QStringLiteral("cb12background 885x518"));
    s.newRow();
    s.add(framesAcross(loadBitmap("velkknob"), 42), 1, QStringLiteral("velkknob: 39 frames"));
    s.newRow();
    s.add(loadBitmap("cb8tabs"), 1, QStringLiteral("cb8tabs 760x215"));
    s.add(loadBitmap("cb12tabs"), 1, QStringLiteral("cb12tabs 876x258"));
    s.newRow();
    for (const char* name : {"velkmutebutton", "velksolobutton", "velkgangbutton"})
        s.add(framesAcross(loadBitmap(name), 19), 3, QString::fromLatin1(name));
    s.newRow();
    for (const char* name : {"velksettingsbutton", "velkloadbutton", "velksavebutton"})
        s.add(framesAcross(loadBitmap(name), 24), 2, QString::fromLatin1(name));
    s.newRow();
    s.add(framesAcross(loadBitmap("cb8pipes"), 31), 1, QStringLiteral("cb8pipes"));
    s.add(framesAcross(loadBitmap("cb12pipes"), 31), 1, QStringLiteral("cb12pipes"));
    s.newRow();
    s.add(framesAcross(loadBitmap("cb8busses"), 31), 1, QStringLiteral("cb8busses"));
    s.add(framesAcross(loadBitmap("cb12busses"), 31), 1, QStringLiteral("cb12busses"));
    s.newRow();
    s.add(loadBitmap("faderbackground"), 2, QStringLiteral("faderbackground"));
    s.add(loadBitmap("faderthumb"), 4, QStringLiteral("faderthumb"));
    s.add(loadBitmap("velkmeter-on"), 2, QStringLiteral("meter on"));
    s.add(loadBitmap("velkmeter-off"), 2, QStringLiteral("off"));
    for (const char* name : {"tinymeter-on", "tinymeter-off", "tinymeterbackground"})
        s.add(loadBitmap(name), 5, QString::fromLatin1(name).remove(QStringLiteral("tinymeter")));
    for (const char* name : {"midion", "midioff", "soloon", "solooff"})
        s.add(loadBitmap(name), 6, QString::fromLatin1(name));
    return s.render();
}

// Copies the area, then enlarges it by an integer factor without smoothing.
QImage zoom(const QImage& img, const QRect& area, int scale) {
    const QImage part = img.copy(area);
    return part.scaled(part.width() * scale, part.height() * scale);
}

// Logs the path and returns false when the image is null or cannot be written. The file format
// follows the name's suffix.
bool save(const QImage& img, const QString& dir, const char* name) {
    const QString path = dir + QLatin1Char('/') + QLatin1String(name);
    if (img.isNull() || !img.save(path)) {
        std::fprintf(stderr, "artsheet: could not write %s\n", qPrintable(path));
        return false;
    }
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    // The offscreen platform is chosen only if none is already set, so the tool runs without a
    // display.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    const QString dir = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral("/work/screens");
    // The result of mkpath is not checked here. If the folder cannot be made, each save below
    // reports the failure.
    QDir().mkpath(dir);
    const QImage cb8 = art::mockDesk(art::cb8Desk(), 0);
    const QImage cb12 = art::mockDesk(art::cb12Desk(), 2);
    bool ok = save(contactSheet(), dir, "artwork-sheet.png");
    // Calling save before "&& ok" means every file is still attempted after an earlier one fails.
    ok = save(cb8, dir, "artwork-cb8-mock.png") && ok;
    ok = save(cb12, dir, "artwork-cb12-mock.png") && ok;
    ok = save(zoom(cb8, QRect(0, 0, 230, 518), 3), dir, "artwork-zoom-strips.png") && ok;
    ok = save(zoom(cb8, QRect(530, 0, 247, 518), 3), dir, "artwork-zoom-master.png") && ok;
    ok = save(zoom(cb8, QRect(0, 80, 112, 160), 5), dir, "artwork-zoom-knobs.png") && ok;
    ok = save(zoom(cb12, QRect(560, 0, 325, 150), 3), dir, "artwork-zoom-top.png") && ok;
    // The exit status is 1 if any image failed to save.
    return ok ? 0 : 1;
}
