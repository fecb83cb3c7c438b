// The vertical gain fader of every strip: a track and a thumb bitmap, moved
// by dragging the thumb, by keys or by a typed gain, showing whole decibels
// in its readout and writing every change at once through SetGainDriver.
// The bound subclasses decide what SetGainDriver and GetGainDriver reach.
#pragma once

#include <QImage>
#include <QWidget>
#include <cstdint>

#include "console/units/gainunits.h"

class IConsoleHost;
class TFaderReadout;
class TGang;

class CBmpFader : public QWidget {
public:
    CBmpFader(QWidget* owner, IConsoleHost& host, TFaderReadout* readout);

    // Reads the gain from the hardware and shows it; writes nothing.
    void UpdateFromDriver();
    // Shows a gain the interface took from elsewhere; reads and writes
    // nothing.
    void ShowGain(int32_t gainLinear);
    // Sets the fader value (limited to 100..1000) and sends it. This is how
    // a gang partner is moved; it does not move a partner in turn.
    void SetValue(int32_t value);
    // The readout's click handler: the typed gain.
    void ShowGainDialog(void* unused);
    // A Ctrl-press on the thumb. Deliberately leaves the gain alone: a
    // slip of the modifier must never throw a monitor send to unity.
    void SetZeroDb();
    // Sets the dB gain as the keys do: limited to the keys' range, the
    // partner moved (Shift inverting the gang), shown and sent.
    void SetGainDbAsKeys(int32_t db);

    virtual void SetGainDriver(int32_t gainLinear);
    virtual int32_t GetGainDriver();
    // Whether the partner follows (before Shift): the gang button's state
    // here; a bound fader asks the mixer model's gang rule.
    virtual bool GangEngaged() const;

    int32_t GainDb() const { return state.gainDb; }
    int32_t GainLinear() const { return state.gainLinear; }
    int32_t Value() const { return state.value; }
    int32_t Position() const { return state.position; }
    int32_t PreviousValue() const { return previousValue; }
    int32_t TravelBottom() const { return travel.bottom; }
    // In logical pixels, whatever the thumb bitmap's pixel ratio.
    int32_t ThumbHeight() const { return int32_t(thumbBitmap.deviceIndependentSize().height()); }
    bool Dragging() const { return dragging; }
    // The typed-gain dialog is open.
    bool DialogOpen() const { return dialogOpen; }
    TFaderReadout* Readout() const { return readout; }

    // Set by the gang set-up.
    CBmpFader* partner = nullptr;
    TGang* gangButton = nullptr;

protected:
    virtual void FaderMouseDown(Qt::MouseButton button, int x, int y);
    virtual void FaderMouseUp(Qt::MouseButton button);
    virtual void FaderMouseMove(int y);
    virtual bool FaderKeyDown(int key);  // true: handled
    virtual void MapGainDB();
    virtual void MapGainLinear();
    virtual void MapPosition();
    virtual void MapValue();

    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    // Disabled in the middle of a drag: the release will not come, so the
    // drag ends here.
    void changeEvent(QEvent* event) override;

private:
    enum class Follow { ShiftInverts, GangOnly };
    bool LinkOn(Follow follow) const;
    void MovePartner(Follow follow);
    // Shows and sends a change the user made, partner first.
    void CommitUserChange(int32_t oldPosition);
    void RepaintThumb(int32_t oldPosition);
    QRect ThumbRect(int32_t position) const;

    IConsoleHost& host;
    TFaderReadout* readout;
    gain::FaderState state;
    gain::Travel travel;
    int32_t previousValue = gain::kMaxValue;
    int32_t grabOffset = 0;
    bool dragging = false;
    bool dialogOpen = false;
    QImage backgroundBitmap;
    QImage thumbBitmap;  // key colour (its lower-left pixel) made transparent
};
