// The console's settings dialog: nominal levels, driver buffer size, clock
// source and sample rate, the digital output format (8-channel model) and
// version information. Every control reads its state from the interface
// when the dialog is filled and sends a change at once; the dialog keeps no
// settings of its own. One form serves both models; the model's figures
// are a SettingsLayout.
#pragma once

#include <QDialog>
#include <array>
#include <cstdint>
#include <functional>
#include <vector>

#include "console/settings/settingslayout.h"

class CVelk1394;
namespace mixer {
class MixerModel;
}
namespace settings {
}
class CClockLamp;
class CRadioGroup;
class CSlideBar;
class QAbstractButton;
class QButtonGroup;
class QLabel;
class QPushButton;
class QTabWidget;
class QToolButton;

class TSettingsDialog : public QDialog {
public:
    // Fills every control from the interface, in the order the interface
    // expects to be asked; nothing is sent while it runs.
    void ReadFromHardware();
    // Every meter tick of the console while the dialog is open, with the
    // tick's meter reply (a failed poll does not call this); null when the
    // interface went offline: no source is detected.
    void RefreshClock(const uint8_t* meterReply);
    // Offline, every page's controls are dimmed and take no input, and no
    // clock source shows as detected; back online the dialog reads the
    // interface again.
    void SetOffline(bool offline);
    // The page to open on, and after Close the page the user left it on.
    int Page() const { return pageIndex; }
    void SetPage(int page) { pageIndex = page; }

    // Pages in order; the Digital page exists on the 8-channel form only.
    enum PageIndex { kInputsPage = 0, kOutputsPage = 1, kDriverPage = 2, kClockPage = 3 };
    int DigitalPage() const { return layout.hasDigitalPage ? 4 : -1; }
    int AboutPage() const { return layout.hasDigitalPage ? 5 : 4; }

    // Adds the Matrix button beside Close: it closes the dialog and then
    // calls `open`.
    void AddMatrixButton(std::function<void()> open);
    QPushButton* MatrixButton() const { return matrixButton; }
    // Shows the "Remote control..." button, which calls `open` (the desk
    // opens its remote-control window); a dialog without it has no button.
    void SetRemoteOpener(std::function<void()> open);
    QPushButton* RemoteButton() const { return remoteButton; }

    // Handlers of the controls.
    void CloseButtonClick();
    void InputNominalClick(CRadioGroup& group);
    void OutputNominalClick(CRadioGroup& group);
    void SampleSliderChange(int value);
    void InputClockButtonClick();
    void RateClick(int32_t rate);
    void SpdifFormatClick();

protected:
    // Every request goes through the mixer model, which keeps the console's
    // copy of the flag word; the interface's records are read from its device.
    TSettingsDialog(QWidget* owner, mixer::MixerModel& mixer, const settings::SettingsLayout& layout);

private:
    // One per clock button, tied in button order: Internal, then 1 to 4.
    struct ClockEntry {
        int32_t source = 0;
        uint32_t mask = 0;
        QToolButton* button = nullptr;
        CClockLamp* lamp = nullptr;
    };
    static constexpr int kClockButtons = 5;

    // Construction (settingspages.cpp).
    void BuildLevelPage(std::vector<CRadioGroup*>& groups, const char* pageName,
                        const char* caption, const char* groupPrefix, const char* itemPrefix,
                        void (TSettingsDialog::*handler)(CRadioGroup&));
    void BuildDriverPage();
    void BuildClockPage();
    void BuildRateButtons(QWidget* page, int shift);
    void BuildClockButtons(QWidget* page, int shift);
    void BuildDigitalPage();
    void BuildAboutPage();
    QWidget* AddPage(const char* name, const char* caption);
    int PageWidth() const;
    QLabel* AddLabel(QWidget* page, const char* name, const QString& text, int left, int top,
                     int width = -1, bool bold = false);

    // Filling (settingsdialog.cpp).
    void ReadLevels();
    void FillClockEntries();
    void ShowRatesOfModel();
    void ReadDigitalFormat();
    void ReadBufferSizes();
    void ShowVersions();
    void ShowDigitalPageOfModel();
    void ShowPage(int page);
    int EntryOfSource(int32_t source) const;

    // The interface's records: those of the device the model uses now,
    // which is another after a reconnect.
    const CVelk1394& Device() const;

    mixer::MixerModel& mixer;
    const settings::SettingsLayout& layout;

    std::array<ClockEntry, kClockButtons> clockEntries{};
    uint32_t clockEntryCount = 0;
    int32_t currentSource = 0;
    // The clock sources the last meter reply found a signal at. None until
    // a reply has come: a source is taken as detected only on the
    // interface's word.
    uint32_t detectedSources = 0;
    bool filled = false;
    int32_t pageIndex = 0;

    QTabWidget* pageControl = nullptr;
    std::vector<CRadioGroup*> inputNominal;
    std::vector<CRadioGroup*> outputNominal;
    CSlideBar* sampleSlider = nullptr;
    QLabel* sliderMinLabel = nullptr;
    QLabel* sliderMaxLabel = nullptr;
    QLabel* samples = nullptr;
    QButtonGroup* rateGroup = nullptr;
    QButtonGroup* clockGroup = nullptr;
    CRadioGroup* spdifFormat = nullptr;
    QLabel* consoleVersionLabel = nullptr;
    QLabel* firmwareVersionLabel = nullptr;
    QLabel* driverVersionLabel = nullptr;
    QLabel* asioVersionLabel = nullptr;
    QPushButton* closeButton = nullptr;
    QPushButton* matrixButton = nullptr;
    QPushButton* remoteButton = nullptr;
    std::function<void()> openRemote;
};

class TCB8SettingsDialog : public TSettingsDialog {
public:
    TCB8SettingsDialog(QWidget* owner, mixer::MixerModel& mixer);
};

class TCB12SettingsDialog : public TSettingsDialog {
public:
    TCB12SettingsDialog(QWidget* owner, mixer::MixerModel& mixer);
};
