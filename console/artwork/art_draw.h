// The painters of every bitmap the console loads. Each returns the whole
// resource image at its exact size, frames stacked from top to bottom.
#pragma once

#include <QImage>

class QPainter;

namespace art {

struct DeskModel;

// Desk backgrounds (art_background.cpp).
QImage drawBackground(const DeskModel& model);

// Tab bars (art_tabs.cpp): every frame, and one bar drawn in place.
QImage drawTabStrip(const DeskModel& model);
void paintTabBar(QPainter& p, const DeskModel& model, int selected, int width);

// Pipe and bus pair captions (art_captions.cpp).
QImage drawPipeCaptions(const DeskModel& model);
QImage drawBusCaptions(const DeskModel& model);

// Fader (art_fader.cpp).
QImage drawFaderTrack();
QImage drawFaderThumb();
// Row of the track at which the thumb's index line sits for a dB gain
// (the conversion the fader uses, so the printed scale matches its travel).
int faderScaleRow(double db);

// Pan knob (art_knob.cpp).
QImage drawKnobStrip();

// Buttons (art_buttons.cpp).
QImage drawMuteButton();
QImage drawSoloButton();
QImage drawGangButton();
QImage drawSettingsButton();
QImage drawLoadButton();
QImage drawSaveButton();

// Meters (art_meters.cpp).
QImage drawPeakMeter(bool lit);
QImage drawTinyMeter(bool lit);
QImage drawTinyMeterBackground();
// Peak meter row of the lit part for a level, as the console's meter table.
int peakMeterRow(int db);

// Status lamps (art_lamps.cpp).
QImage drawMidiLamp(bool lit);
QImage drawSoloLamp(bool lit);

// The maker's logo on the settings dialog's About page (art_logo.cpp).
QImage drawMakerLogo();

// Application icons for the desktop (art_icons.cpp): square, transparent
// around the plate, written by `artgen --icons` at every hicolor size as
// <size>x<size>/apps/<name>.png.
enum class AppIcon { Mixquill, Flintmend };
QImage drawAppIcon(AppIcon icon, int size);
struct AppIconFile {
    AppIcon icon;
    const char* name;  // the icon name desktop entries give
};
inline constexpr AppIconFile kAppIcons[] = {{AppIcon::Mixquill, "mixquill"},
                                            {AppIcon::Flintmend, "flintmend"}};
inline constexpr int kAppIconSizes[] = {16, 22, 24, 32, 48, 64, 128, 256};

}  // namespace art
