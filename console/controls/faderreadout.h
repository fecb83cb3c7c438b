// The whole-decibel gain readout under a fader. A mouse release over it
// (any button) calls its click handler, which the fader sets to open the
// typed-gain dialog.
#pragma once

#include <QLabel>
#include <cstdint>
#include <functional>

class TFaderReadout : public QLabel {
public:
    explicit TFaderReadout(QWidget* owner);

    // Shows a dB gain as "%d": -6, 0, -128.
    void SetCaption(int32_t gainDb);

    void* clickContext = nullptr;
    std::function<void(void* context)> clickHandler;

protected:
    void FitCaption();
    void mouseReleaseEvent(QMouseEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    // A caption set while hidden is fitted when the readout is shown: the
    // desk's set-up measures no text before its first paint, so reading the
    // system's fonts overlaps the interface's start-up requests.
    bool fitPending = false;
};
