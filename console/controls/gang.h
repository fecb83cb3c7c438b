// The link button of a pair of neighbouring channels. It starts engaged;
// the pair's faders and mutes read it, and the strips keep its state per
// displayed bus pair.
#pragma once

#include <functional>

#include "console/controls/bmpbutton.h"

class IConsoleHost;

class TGang : public CBmpButton {
public:
    TGang(QWidget* owner, IConsoleHost& host);

    bool Engaged() const { return down; }
    // Sets the state without a click (bus switch, session load); repaints.
    void SetEngaged(bool engaged) { SetDown(engaged); }
    // A click toggles the state, then tells `handler` the new one.
    void OnToggled(std::function<void(bool engaged)> handler);
};
