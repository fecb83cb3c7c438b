// A mute toggle bound to the hardware through SetMuteDriver and
// GetMuteDriver. With the pair's gang on, a click carries the partner mute
// to the same state.
#pragma once

#include <cstdint>

#include "console/controls/bmpbutton.h"

class IConsoleHost;
class TGang;

class TMute : public CBmpButton {
public:
    TMute(QWidget* owner, IConsoleHost& host);

    // Reads the state from the hardware and shows it; writes nothing.
    void UpdateFromDriver();
    // From now on a click also writes the state and carries the partner.
    void HookChangesToDriver();
    void MuteChange();

    virtual void SetMuteDriver(int32_t on);
    virtual int32_t GetMuteDriver();
    // Whether the partner follows (before Shift): the gang button's state
    // here; a bound mute asks the mixer model's gang rule.
    virtual bool GangEngaged() const;

    TMute* partner = nullptr;
    TGang* gangButton = nullptr;

private:
    bool LinkOn() const;
    IConsoleHost& host;
    bool follow = true;  // false while the partner is setting this mute
};
