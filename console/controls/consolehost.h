// What the controls need from the console window. The window implements
// it; tests and the gallery implement it without a window.
#pragma once

#include <cstdint>

class QWidget;
class CBmpTabBar;
struct ModelInfo;

class IConsoleHost {
public:
    // The window's copy of the model record and the interface's model code.
    virtual const ModelInfo& Model() const = 0;
    virtual uint32_t ModelCode() const = 0;

    // Makes `bus` (the first of a pair) the displayed bus everywhere.
    virtual void SelectBus(uint16_t bus) = 0;
    // The tab bar whose selected tab marks the displayed pair, or null.
    virtual CBmpTabBar* TabBar() = 0;

    // The number of monitor solos that are on, as the mixer model counts
    // them; the solo lamp blinks while it is above zero.
    virtual int32_t SoloCount() const = 0;

    // Gives a control the keyboard focus when a drag on it begins.
    virtual void GiveFocus(QWidget& control) = 0;

    // The three panel buttons' actions.
    virtual void SettingsButtonClick() = 0;
    virtual void LoadButtonClick() = 0;
    virtual void SaveButtonClick() = 0;

protected:
    ~IConsoleHost() = default;
};
