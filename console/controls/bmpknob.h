// The rotary pan control of an input strip, drawn from 39 pre-rendered
// frames. It points at the mouse pointer while dragged, steps with keys and
// centres on a double-click or a Ctrl-press. Every change it makes is sent
// at once through SetPanDriver, which the strip's bound knob directs at the
// monitor pan of its input on the displayed bus.
#pragma once

#include <QImage>
#include <QWidget>
#include <cstdint>

class IConsoleHost;
class TPanReadout;

class CBmpKnob : public QWidget {
public:
    CBmpKnob(QWidget* owner, IConsoleHost& host, TPanReadout* readout);

    // Reads the pan from the hardware (limited to 0..255) and shows it.
    void UpdateFromDriver();
    // Centres the knob and sends 127.
    void SetMidValue();
    // Shows a pan the interface took from elsewhere (limited to 0..255);
    // reads and writes nothing.
    void ShowPan(int32_t pan);
    // Sets the pan as a key does: limited, sent and shown.
    void SetPanAsKeys(int32_t pan);

    // The pan of (input index, bus index); nothing and 0 here.
    virtual void SetPanDriver(int32_t pan);
    virtual int32_t GetPanDriver();

    int32_t Value() const { return value; }
    double Angle() const { return angle; }
    int Frame() const;
    bool Dragging() const { return dragging; }

    uint16_t inputIndex = 0;
    uint16_t busIndex = 0;

protected:
    virtual void KnobDblClick();
    virtual void KnobMouseDown(Qt::MouseButton button);
    virtual void KnobMouseUp(Qt::MouseButton button);
    virtual void KnobKeyDown(int key);
    virtual void KnobMouseMove(int x, int y);

    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    // Disabled in the middle of a drag: the release will not come, so the
    // drag ends here.
    void changeEvent(QEvent* event) override;

private:
    // Shows `newValue` (the readout always, the frame when it changes).
    void Show(int32_t newValue);
    void SendAndShow(int32_t newValue);

    IConsoleHost& host;
    TPanReadout* readout;
    double angle = 0;
    int32_t value = 0;
    bool dragging = false;
    QImage sourceBitmap;
    QImage frameBitmap;
    int shownFrame = -1;
};
