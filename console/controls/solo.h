// A solo toggle bound to the hardware through SetSoloDriver and
// GetSoloDriver; the console counts the solos that are on.
#pragma once

#include <cstdint>

#include "console/controls/bmpbutton.h"

class IConsoleHost;

class TSolo : public CBmpButton {
public:
    TSolo(QWidget* owner, IConsoleHost& host);

    void UpdateFromDriver();
    void HookChangesToDriver();
    void SoloChange();

    virtual void SetSoloDriver(int32_t on);
    virtual int32_t GetSoloDriver();

private:
    IConsoleHost& host;
};
