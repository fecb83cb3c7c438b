#include "console/resources/art_catalogue.h"

#include "console/resources/art_draw.h"
#include "console/resources/art_layout.h"

namespace art {
namespace {

QImage cb8Background() { return drawBackground(cb8Desk()); }
QImage cb12Background() { return drawBackground(cb12Desk()); }
QImage cb8Tabs() { return drawTabStrip(cb8Desk()); }
QImage cb12Tabs() { return drawTabStrip(cb12Desk()); }
QImage cb8Pipes() { return drawPipeCaptions(cb8Desk()); }
QImage cb12Pipes() { return drawPipeCaptions(cb12Desk()); }
QImage cb8Busses() { return drawBusCaptions(cb8Desk()); }
QImage cb12Busses() { return drawBusCaptions(cb12Desk()); }
QImage meterOn() { return drawPeakMeter(true); }
QImage meterOff() { return drawPeakMeter(false); }
QImage tinyOn() { return drawTinyMeter(true); }
QImage tinyOff() { return drawTinyMeter(false); }
QImage midiOn() { return drawMidiLamp(true); }
QImage midiOff() { return drawMidiLamp(false); }
QImage soloOn() { return drawSoloLamp(true); }
QImage soloOff() { return drawSoloLamp(false); }

constexpr Artwork kCatalogue[] = {
    {"cb8background", 777, 518, 1, cb8Background},
    {"cb12background", 885, 518, 1, cb12Background},
    {"cb8tabs", 760, 215, 5, cb8Tabs},
    {"cb12tabs", 876, 258, 6, cb12Tabs},
    {"cb8pipes", 105, 155, 5, cb8Pipes},
    {"cb12pipes", 105, 186, 6, cb12Pipes},
    {"cb8busses", 105, 155, 5, cb8Busses},
    {"cb12busses", 105, 186, 6, cb12Busses},
    {"faderbackground", 26, 212, 1, drawFaderTrack},
    {"faderthumb", 26, 20, 1, drawFaderThumb},
    {"velkknob", 42, 1638, 39, drawKnobStrip},
    {"velkmutebutton", 46, 57, 3, drawMuteButton},
    {"velksolobutton", 46, 57, 3, drawSoloButton},
    {"velkgangbutton", 46, 57, 3, drawGangButton},
    {"velksettingsbutton", 70, 72, 3, drawSettingsButton},
    {"velkloadbutton", 70, 72, 3, drawLoadButton},
    {"velksavebutton", 70, 72, 3, drawSaveButton},
    {"velkmeter-on", 10, 192, 1, meterOn},
    {"velkmeter-off", 10, 192, 1, meterOff},
    {"tinymeter-on", 7, 24, 1, tinyOn},
    {"tinymeter-off", 7, 24, 1, tinyOff},
    {"tinymeterbackground", 14, 24, 1, drawTinyMeterBackground},
    {"midion", 10, 10, 1, midiOn},
    {"midioff", 10, 10, 1, midiOff},
    {"soloon", 10, 10, 1, soloOn},
    {"solooff", 10, 10, 1, soloOff},
};

}  // namespace

std::span<const Artwork> catalogue() { return kCatalogue; }

}  // namespace art
