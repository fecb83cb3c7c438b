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
};
