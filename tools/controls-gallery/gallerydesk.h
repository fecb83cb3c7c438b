// One model's desk for design review: the model's background with every
// control laid over it where the strips will place it, each in a telling
// state (levels from full scale to silence, gains above unity and at the
// floor, pans across the arc, buttons off, on, pressed and disabled,
// labels short, long and empty).
#pragma once

#include <QImage>
#include <QWidget>
#include <vector>

#include "console/controls/consolehost.h"
#include "console/model/modeltable.h"

class CBmpFader;
class CBmpTabBar;
class CBusLabel;
class CPeakMeter;
class CPipeLabel;
class CTinyMeter;
class TGang;
class TMute;

class GalleryDesk : public QWidget, public IConsoleHost {
public:
    GalleryDesk(uint32_t modelCode, QWidget* parent = nullptr);

    const ModelInfo& Model() const override { return model; }
    uint32_t ModelCode() const override { return modelCode; }
    void SelectBus(uint16_t bus) override;
    CBmpTabBar* TabBar() override { return tabBar; }
    int32_t SoloCount() const override { return soloCount; }
    void GiveFocus(QWidget& control) override { control.setFocus(); }
    void SettingsButtonClick() override;
    void LoadButtonClick() override;
    void SaveButtonClick() override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void BuildTabRow();
    void BuildCommandColumn();
    void BuildInputStrip(int input, int x);
    void BuildPlaybackStrip(int pipe, int x);
    void BuildMasterSection(int x);
    void LinkPair(CBmpFader* faders[2], TMute* mutes[2], TGang* gang);
    CBmpFader* AddFader(int left, int readoutLeft, int32_t linear);

    uint32_t modelCode;
    ModelInfo model;
    const ModelLayout& layout;
    QImage background;
    QImage soloLamp[2], midiLamp[2];
    CBmpTabBar* tabBar = nullptr;
    CPipeLabel* pipeLabel = nullptr;
    CBusLabel* busLabel = nullptr;
    std::vector<CPeakMeter*> meters;
    int32_t soloCount = 0;
    void CountSolo(int32_t delta);
    // The pair being built: its left member's fader, mute and gang button.
    CBmpFader* pairFaders[2] = {};
    TMute* pairMutes[2] = {};
    TGang* pairGang = nullptr;
};
