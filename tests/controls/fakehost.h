// A console window stand-in for the controls: the model record of either
// model and a record of every request a control made of the window.
#pragma once

#include <QWidget>
#include <string>
#include <vector>

#include "console/controls/bmptabbar.h"
#include "console/controls/consolehost.h"
#include "console/model/modeltable.h"
#include "device/wire.h"

class FakeHost : public IConsoleHost {
public:
    explicit FakeHost(uint32_t code = wire::kModelCodeCB8)
        : code(code), model(modelTable[code == wire::kModelCodeCB12 ? 1 : 0]) {}

    const ModelInfo& Model() const override { return model; }
    uint32_t ModelCode() const override { return code; }
    void SelectBus(uint16_t bus) override {
        selectedBusses.push_back(bus);
        if (tabBar) tabBar->SetSelectedTab(bus / 2);
    }
    CBmpTabBar* TabBar() override { return tabBar; }
    int32_t SoloCount() const override { return soloCount; }
    void GiveFocus(QWidget& control) override {
        focused.push_back(&control);
        control.setFocus();
    }
    void SettingsButtonClick() override { actions.push_back("settings"); }
    void LoadButtonClick() override { actions.push_back("load"); }
    void SaveButtonClick() override { actions.push_back("save"); }

    uint32_t code;
    ModelInfo model;  // a copy, as the window keeps one; tests may change it
    CBmpTabBar* tabBar = nullptr;
    int32_t soloCount = 0;
    std::vector<uint16_t> selectedBusses;
    std::vector<QWidget*> focused;
    std::vector<std::string> actions;
};
