// Controls bound to a pretend mixer kept in the gallery itself, so every
// control shows a chosen state and reacts to the mouse and keys as on the
// real desk, with no interface attached.
#pragma once

#include <functional>

#include <cstdint>

#include "console/controls/bmpfader.h"
#include "console/controls/bmpknob.h"
#include "console/controls/mute.h"
#include "console/controls/solo.h"

class PretendFader : public CBmpFader {
public:
    PretendFader(QWidget* owner, IConsoleHost& host, TFaderReadout* readout, int32_t linear)
        : CBmpFader(owner, host, readout), linear(linear) {}
    void SetGainDriver(int32_t gain) override { linear = gain; }
    int32_t GetGainDriver() override { return linear; }

private:
    int32_t linear;
};

class PretendKnob : public CBmpKnob {
public:
    PretendKnob(QWidget* owner, IConsoleHost& host, TPanReadout* readout, int32_t pan)
        : CBmpKnob(owner, host, readout), pan(pan) {}
    void SetPanDriver(int32_t value) override { pan = value; }
    int32_t GetPanDriver() override { return pan; }

private:
    int32_t pan;
};

class PretendMute : public TMute {
public:
    PretendMute(QWidget* owner, IConsoleHost& host, bool on) : TMute(owner, host), on(on) {}
    void SetMuteDriver(int32_t value) override { on = value != 0; }
    int32_t GetMuteDriver() override { return on; }

private:
    bool on;
};

class PretendSolo : public TSolo {
public:
    PretendSolo(QWidget* owner, IConsoleHost& host, bool on, std::function<void(int32_t)> counted)
        : TSolo(owner, host), on(on), counted(std::move(counted)) {}
    // The pretend mixer counts its solos as the console's model does.
    void SetSoloDriver(int32_t value) override {
        if (on != (value != 0)) counted(value != 0 ? 1 : -1);
        on = value != 0;
    }
    int32_t GetSoloDriver() override { return on; }

private:
    bool on;
    std::function<void(int32_t)> counted;
};
