// The caption under a pan knob: "L n", "center" or "R n". A click on it
// does nothing.
#pragma once

#include <QLabel>
#include <cstdint>

class TPanReadout : public QLabel {
public:
    explicit TPanReadout(QWidget* owner);
    void SetCaption(int32_t panValue);
};
