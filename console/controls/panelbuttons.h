// The momentary buttons of the console's command column: settings, load
// and save. A press shows the lit frame; a release over the button holds it
// for a moment, lets go and runs the window's action.
#pragma once

#include "console/controls/bmpbutton.h"

class IConsoleHost;

class TPanelButton : public CBmpButton {
public:
    // How long the lit frame stays after the release, on the window's
    // thread, before the action runs.
    static constexpr int kPressedMs = 200;

    void BtnMouseDown(Qt::MouseButton button);
    void ButtonOnClick() override;

protected:
    // `rowOffset` below the model's command-button rectangle.
    TPanelButton(QWidget* owner, IConsoleHost& host, int rowOffset, const char* resource);
    virtual void RunAction() = 0;
    IConsoleHost& host;

private:
    void ButtonMouseDown(Qt::MouseButton button) override { BtnMouseDown(button); }
    void ReleasedOutside() override;
};

class TSettingsButton : public TPanelButton {
public:
    TSettingsButton(QWidget* owner, IConsoleHost& host);

private:
    void RunAction() override;
};

class TLoad : public TPanelButton {
public:
    TLoad(QWidget* owner, IConsoleHost& host);

private:
    void RunAction() override;
};

class TSave : public TPanelButton {
public:
    TSave(QWidget* owner, IConsoleHost& host);

private:
    void RunAction() override;
};
