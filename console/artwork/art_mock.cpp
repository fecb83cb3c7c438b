/*
 * Composes a still image of a whole desk from the compiled bitmaps. It draws the layout's
 * background first, then the tab bar, tiny meters, command buttons and lamps. Next come the input
 * strips, filled from a fixed table of session states, and last the playback strips and master
 * section for the selected pair. Every control is drawn at the box art_layout gives it, moved by
 * its strip's left edge. A single QPainter lives in Desk for the whole build. fader ends it to
 * write the thumb's pixels directly, then begins it again, so the painter is active once more when
 * fader returns.
 */
#include "console/artwork/art_mock.h"

#include "console/artwork/art_draw.h"
#include "console/artwork/art_layout.h"
#include "console/artwork/art_panel.h"
#include "platform/bitmaps.h"

#include <QPainter>

#include <algorithm>
#include <cmath>
#include <iterator>

namespace art {
namespace {

// Thumb pixels of exactly this colour, compared with alpha forced to opaque, are left out when the
// thumb is laid over the fader.
const QRgb kThumbKey = qRgb(0, 5, 252);

// Bitmap strips stack their frames vertically, so frame n starts n * frameHeight rows down.
QImage frameOf(const QImage& strip, int frame, int frameHeight) {
    return strip.copy(0, frame * frameHeight, strip.width(), frameHeight);
}

// Copies pixel by pixel with full alpha, skipping key-coloured pixels and any that land outside
// dst. It writes into dst directly, which is why fader ends the Desk painter before calling it.
void drawKeyed(QImage& dst, const QImage& src, QPoint at) {
    for (int y = 0; y < src.height(); ++y)
        for (int x = 0; x < src.width(); ++x) {
            const QRgb c = src.pixel(x, y) | 0xFF000000U;
            if (c != (kThumbKey | 0xFF000000U) && dst.rect().contains(at + QPoint(x, y)))
                dst.setPixel(at.x() + x, at.y() + y, c);
        }
}

// The console sets its labels in a 12-pixel cell, which is a 10-pixel face.
constexpr double kLabelPixels = 10.0;

// The background is converted to RGB32 so setPixel and the painter both work on one known format.
// img is declared before p, so the painter is constructed on the already converted image.
struct Desk {
    QImage img;
    QPainter p;
    explicit Desk(const QImage& bg) : img(bg.convertToFormat(QImage::Format_RGB32)), p(&img) {
        p.setRenderHint(QPainter::TextAntialiasing, true);
    }
};

void label(QPainter& p, const QRect& r, const QString& text) {
    p.setFont(legendFont(kLabelPixels, false));
    p.setPen(QColor(0x10, 0x10, 0x10));
    p.drawText(r, Qt::AlignCenter | Qt::TextWordWrap, text);
}

int faderPosition(double db) { return faderScaleRow(db) - 10; }

// Levels below -128 read as -128, and int() truncates toward zero, so -6.7 reads -6. After begin()
// the render hint, font and pen must be set again, because a new begin resets them. The readout
// box is widened by 8 pixels on each side before the text is centred in it.
void fader(Desk& d, const QRect& r, double db, const QRect& readout) {
    d.p.drawImage(r.topLeft(), loadBitmap("faderbackground"));
    d.p.end();
    drawKeyed(d.img, loadBitmap("faderthumb"), r.topLeft() + QPoint(0, faderPosition(db)));
    d.p.begin(&d.img);
    d.p.setRenderHint(QPainter::TextAntialiasing, true);
    d.p.setFont(legendFont(kLabelPixels, false));
    d.p.setPen(QColor(0x10, 0x10, 0x10));
    const int shown = db < -128 ? -128 : int(db);
    d.p.drawText(readout.adjusted(-8, 0, 8, 0), Qt::AlignCenter, QString::number(shown));
}

// The unlit bitmap is drawn whole, then the lit one from the level's row down to row 190, so the
// bar glows from the bottom up to that row. Example: -4 dB gives row 24 and copies 167 lit rows.
void meter(Desk& d, QPoint at, int db) {
    const QImage on = loadBitmap("velkmeter-on");
    const QImage off = loadBitmap("velkmeter-off");
    const int row = peakMeterRow(db);
    d.p.drawImage(at, off);
    d.p.drawImage(at + QPoint(0, row), on.copy(0, row, 10, 191 - row));
}

// Button strips hold frames as tall as the button itself; frame 2 is shown when on and frame 0
// when off.
void button(Desk& d, const char* name, const QRect& r, bool on) {
    d.p.drawImage(r.topLeft(), frameOf(loadBitmap(name), on ? 2 : 0, r.height()));
}

// Maps a pan value to the readout text. Example: 127 gives 31 - 31 = 0, which reads center. 140
// gives 35 - 31 = 4, minus 1 for positive values, which reads R 3. 40 gives 10 - 31 = -21, which
// reads L 21. Values 124 to 131 all read center.
QString panText(int value) {
    int n = value / 4 - 31;
    if (n > 0) n -= 1;
    if (n == 0) return QStringLiteral("center");
    return n < 0 ? QStringLiteral("L %1").arg(-n) : QStringLiteral("R %1").arg(n);
}

void knob(Desk& d, QPoint at, int value, const QRect& readout) {
    // Picks one of the 39 knob frames, each 42 rows tall. Example: 127 gives 254 / 13 = 19, the
    // middle frame; 255 gives 39, which is clamped to 38.
    const int frame = std::clamp(2 * value / 13, 0, 38);
    d.p.drawImage(at, frameOf(loadBitmap("velkknob"), frame, 42));
    label(d.p, readout, panText(value));
}

// A believable moment of a session: levels, gains and pans that vary.
struct StripState {
    const char* name;
    double db;
    int pan;
    int level;
    bool mute, solo;
};
const StripState kStrips[] = {
    {"Kick", -4, 127, -3, false, false},   {"Snare", -8, 140, -9, false, true},
    {"OH L", -12, 40, -14, false, false},  {"OH R", -12, 215, -15, false, false},
    {"Bass DI", -2, 127, -6, false, false}, {"Vox", 0, 127, -1, false, true},
    {"Gtr 1", -18, 70, -26, true, false},  {"Gtr 2", -60, 190, -40, false, false},
    {"Keys L", -24, 0, -33, false, false}, {"Keys R", -24, 255, -34, false, false},
    {"Tom 1", -9, 100, -20, false, false}, {"Tom 2", -9, 160, -128, true, false},
};

QImage bitmapOf(const char* layoutName) { return loadBitmap(resourceName(layoutName).c_str()); }

void paintInputs(Desk& d, const DeskModel& m) {
    const InputStripBoxes b = inputStripBoxes(m);
    // Only as many strips are drawn as both the desk and the state table have; any further inputs
    // stay bare background.
    const int count = std::min<int>(m.info.inputStripCount, std::size(kStrips));
    for (int i = 0; i < count; ++i) {
        const StripState& s = kStrips[i];
        const int x = i * m.info.stripPitch;
        label(d.p, b.label.at(x), QString::fromLatin1(s.name));
        knob(d, b.knob.at(x).topLeft(), s.pan, b.panReadout.at(x));
        button(d, "velksolobutton", b.solo.at(x), s.solo);
        button(d, "velkmutebutton", b.mute.at(x), s.mute);
        meter(d, b.meter.at(x).topLeft(), s.level);
        fader(d, b.fader.at(x), s.db, b.faderReadout.at(x));
        // Gang buttons sit on even strips only. Of those, strips 2, 6 and so on (i % 4 == 2) are
        // drawn pressed.
        if (i % 2 == 0) button(d, "velkgangbutton", b.gang.at(x), i % 4 == 2);
    }
}

void paintPlaybackAndMaster(Desk& d, const DeskModel& m, int pair) {
    const ModelLayout& l = m.layout;
    // Each caption bitmap holds one frame per pair, and the selected pair picks the frame.
    d.p.drawImage(QPoint(l.pipeLabelLeft, kCaptionTop), frameOf(bitmapOf(l.pipesBitmap), pair, kCaptionHeight));
    d.p.drawImage(QPoint(l.busLabelLeft, kCaptionTop), frameOf(bitmapOf(l.bussesBitmap), pair, kCaptionHeight));
    const PlaybackStripBoxes pb = playbackStripBoxes(m);
    for (int j = 0; j < 2; ++j) {
        const int x = playbackLeft(m) + j * m.info.stripPitch;
        // Playback strips are numbered 2*pair+1 and 2*pair+2, so pair 1 is labelled DAW 3 and DAW
        // 4.
        label(d.p, pb.label.at(x), QStringLiteral("DAW %1").arg(2 * pair + j + 1));
        button(d, "velkmutebutton", pb.mute.at(x), false);
        fader(d, pb.fader.at(x), -6, pb.faderReadout.at(x));
    }
    // The playback gang button uses the left strip's position only.
    button(d, "velkgangbutton", pb.gang.at(playbackLeft(m)), true);
    const MasterBoxes mb = masterBoxes(m);
    const int x = masterLeft(m);
    for (int side = 0; side < 2; ++side) {
        label(d.p, mb.label[side].at(x), side ? QStringLiteral("Mon R") : QStringLiteral("Mon L"));
        button(d, "velkmutebutton", mb.mute[side].at(x), false);
        meter(d, mb.meter[side].at(x).topLeft(), side ? -5 : -4);
        fader(d, mb.fader[side].at(x), -10, mb.faderReadout[side].at(x));
    }
    button(d, "velkgangbutton", mb.gang.at(x), true);
}

void paintTop(Desk& d, const DeskModel& m, int pair) {
    d.p.drawImage(QPoint(0, 0), frameOf(bitmapOf(m.layout.tabsBitmap), pair, kTabBarHeight));
    const QImage on = loadBitmap("tinymeter-on");
    const QImage tiny = loadBitmap("tinymeterbackground");
    // One fixed lit row per tab. The table has six entries, so tabCount must not exceed six.
    const int tinyRows[] = {3, 6, 12, 20, 23, 9};
    for (int j = 0; j < m.layout.tabCount; ++j) {
        const QPoint at(m.layout.tinyMeterLeft[j], kTinyMeterTop);
        d.p.drawImage(at, tiny);
        const int r = tinyRows[j];
        // The left bar lights from row r and the right bar from row r+1, so the two channels
        // differ by one row. max keeps the copy height from going negative.
        d.p.drawImage(at + QPoint(0, r), on.copy(0, r, 7, 24 - r));
        d.p.drawImage(at + QPoint(7, r + 1), on.copy(0, r + 1, 7, std::max(0, 23 - r)));
    }
    const char* names[] = {"velksettingsbutton", "velkloadbutton", "velksavebutton"};
    for (int k = 0; k < 3; ++k)
        button(d, names[k], commandButton(m, k), k == 1);
    const int lampX = m.layout.lampLeft;
    d.p.drawImage(QPoint(lampX, kLampTops[0]), loadBitmap("soloon"));
    d.p.drawImage(QPoint(lampX, kLampTops[1]), loadBitmap("midion"));
    d.p.drawImage(QPoint(lampX, kLampTops[2]), loadBitmap("midioff"));
}

}  // namespace

// HasBitmap is checked first, so LoadBitmap is only called for a name that exists.
QImage loadBitmap(const char* name) {
    return platform::HasBitmap(QString::fromLatin1(name)) ? platform::LoadBitmap(QString::fromLatin1(name))
                                                          : QImage();
}

// Drawing order matters: the top rail comes first and then the strips, and each later draw covers
// earlier pixels where they overlap. Ending the painter before returning finishes all drawing into
// img.
QImage mockDesk(const DeskModel& model, int selectedPair) {
    Desk d(bitmapOf(model.layout.background));
    paintTop(d, model, selectedPair);
    paintInputs(d, model);
    paintPlaybackAndMaster(d, model, selectedPair);
    d.p.end();
    return d.img;
}

}  // namespace art
