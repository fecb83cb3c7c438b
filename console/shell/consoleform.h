// The console's main window: a fixed-size mixing desk over the model's
// background, with the bus-pair tabs and their small meters on top, one
// strip per input, the two playback strips, the master section and the
// command column. The values it shows, and every request it makes of the
// interface, are the mixer model's; the window is layout, painting, keys
// and lifecycle, split by concern:
//   consoleform.cpp     construction, set-up and layout, caption, settings button
//   consolepaint.cpp    painting the background and the three lamps
//   meterping.cpp       the 50 ms meter poll and the read-back of the displayed pair
//   connection.cpp      offline after failed polls, looking for the interface, reconnecting
//   keys.cpp            keys, the displayed bus pair, undo and redo by gesture
//   consolesession.cpp  the session routines' messages and caption
//   consoleclose.cpp    closing
//   remotecontrol.cpp   the OSC remote control
#pragma once

#include <QImage>
#include <QString>
#include <QTimer>
#include <QWidget>
#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "console/controls/consolehost.h"
#include "console/mixer/history.h"
#include "console/mixer/mixermodel.h"
#include "console/model/modeltable.h"
#include "console/sessions/sessionrecord.h"
#include "console/strips/businstrip.h"
#include "console/strips/masterpanel.h"
#include "console/strips/pipeoutstrip.h"

namespace binding {
class CellView;
}
class CBmpTabBar;
class CTinyMeter;
class CVelk1394;
class CVelk1394List;
class TCB12SettingsDialog;
class TCB8SettingsDialog;
class TLoad;
class TSave;
class TSessionFiles;
class TSettingsButton;
class TSettingsDialog;
class RemoteControl;

class TConsoleForm : public QWidget, public IConsoleHost, public mixer::IDeskWindow {
public:
    static constexpr int kSlots = 16;  // strip records the window keeps of each kind
    static constexpr int kMeterIntervalMs = 50;
    // Polls in a row without an answer that take the desk offline.
    static constexpr int kFailedPollsOffline = 3;
    // While offline, the device list is looked at this often.
    static constexpr int kReconnectIntervalMs = 100;
    // The displayed pair's values are all read again within this many ticks
    // (spread evenly), and never more than kMaxRefreshPerTick a tick.
    static constexpr int kRefreshTicks = 16;
    static constexpr int kMaxRefreshPerTick = 20;

    explicit TConsoleForm(QWidget* parent = nullptr);
    ~TConsoleForm() override;

    // Opens the interface, recognises its model and builds and shows the
    // desk. False when the window cannot run (the caller says why).
    bool Setup(CVelk1394* device, CVelk1394List* list);

    // A run that only looks: no store to flash and no settings written at
    // close (the --screenshot option).
    void SetLookOnly(bool on) { lookOnly = on; }

    // ---- IConsoleHost
    const ModelInfo& Model() const override { return model; }
    uint32_t ModelCode() const override { return modelCode; }
    void SelectBus(uint16_t bus) override;
    CBmpTabBar* TabBar() override { return tabBar; }
    int32_t SoloCount() const override { return mixer ? mixer->SoloCount() : 0; }
    void ChangeSoloCount(int32_t delta) override {
        if (mixer) mixer->ChangeSoloCount(delta);
    }
    void GiveFocus(QWidget& control) override;
    void SettingsButtonClick() override;
    void LoadButtonClick() override;
    void SaveButtonClick() override;

    // ---- mixer::IDeskWindow: what the mixer model asks of the window
    void ShowBadCrc() override;
    void UpdateCaption() override;

    // The model of the desk: its values and the interface behind them; the
    // session routines' host. Only after Setup found the model.
    mixer::MixerModel& Mixer() const { return *mixer; }
    uint16_t DisplayedBus() const { return mixer ? mixer->DisplayedBus() : 0; }

    // ---- the connection (connection.cpp)
    bool Online() const { return mixer && mixer->Online(); }
    // What the caption adds while offline: " - disconnected", or why an
    // interface that is there is not taken.
    const QString& ConnectionNote() const { return connectionNote; }
    // Looks at the device list once, as the offline timer does.
    void TryReconnect();
    // The read-back of the displayed pair's values on the meter ticks; on
    // unless turned off (the benchmark's comparison).
    void SetRefreshEnabled(bool on) { refreshEnabled = on; }

    // ---- the remote control (remotecontrol.cpp): off until started
    bool StartRemote(const QString& address, uint16_t port, QString& error);
    void StopRemote();
    RemoteControl* Remote() const { return remote.get(); }

    // ---- undo and redo (keys.cpp)
    // The steps of the desk's changes: each press, key or wheel movement of
    // the console or its dialogs opens a gesture that lasts until the next
    // one; wheel ticks less than kWheelGestureMs apart are one gesture.
    static constexpr int64_t kWheelGestureMs = 500;
    mixer::History& History() const { return *history; }
    // Ctrl+Z and Ctrl+Shift+Z (or Ctrl+Y); false when there was nothing to
    // take back or again, or the desk is offline.
    bool Undo();
    bool Redo();
    // The clock of the wheel gestures, in ms; a test's stands still.
    void SetGestureClock(std::function<int64_t()> clock) { gestureClock = std::move(clock); }

    // ---- the window's own handlers
    void MeterPing();
    // A key seen before the focused control; true when the window took it.
    bool FormKeyDown(int key);
    void SetAlwaysOnTop();

    // ---- state, for the settings dialog and tests
    CVelk1394* Device() const { return device; }
    const QString& ProgramsFolder() const { return programsFolder; }
    QString CurrentSessionName() const;
    int32_t AlwaysOnTop() const { return alwaysOnTop; }
    int32_t MeterTick() const { return meterTick; }
    // The reply of the last meter poll; null when the interface did not answer.
    const uint8_t* LastMeters() const { return mixer ? mixer->LastMeters() : nullptr; }
    bool MeterTimerActive() const { return meterTimer.isActive(); }
    int32_t SettingsPage() const { return settingsPage; }
    TSettingsDialog* OpenSettingsDialog() const;
    CBusInStrip& InputStrip(int i) { return inputStrips[size_t(i)]; }
    CPipeOutStrip& PlaybackStrip(int i) { return playbackStrips[size_t(i)]; }
    CMasterPanel* MasterSection() const { return masterSection.get(); }
    CTinyMeter* TinyMeter(int pair) const { return tinyMeters[size_t(pair)]; }
    TSessionFiles* SessionFiles() const { return sessionFiles.get(); }
    session::Record& SessionRecord() { return sessionRecord; }
    // The lamps as last drawn: solo, MIDI in, MIDI out.
    bool SoloLampLit() const { return lampLit[0]; }
    bool MidiInLampLit() const { return lampLit[1]; }
    bool MidiOutLampLit() const { return lampLit[2]; }
    // Where the lamps of this model sit; an unknown model has none.
    QRect LampRect(int lamp) const;

protected:
    void paintEvent(QPaintEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // ---- set-up, in its order (consoleform.cpp)
    bool SelectModel(CVelk1394* device);
    void LoadBackground();
    void CreateTabRow();
    void CreateCommandButtons();
    int CreateInputStrips();
    int CreatePlaybackStrips(int x);
    // Returns the stored displayed bus, for the first bus switch.
    uint16_t ReadStoredSettings();
    bool CreateProgramsFolder();

    // ---- painting (consolepaint.cpp)
    void LoadLamps();
    void ShowLamp(int lamp, bool lit);

    // ---- closing (consoleclose.cpp)
    void FormClose();

    // ---- the connection (connection.cpp)
    void PollFailed();
    void GoOffline();
    void ReadBack();
    void ShowDeskLive(bool live);
    void ShowMetersAtFloor();
    void CollectShownViews();
    void RefreshDisplayedValues();
    // A box that says why a session command did nothing.
    void ShowOfflineRefusal(const QString& text);

    // ---- gestures (keys.cpp)
    void TrackGesture(const QEvent& event);
    bool UndoKey(int key, Qt::KeyboardModifiers modifiers);

    CVelk1394* device = nullptr;
    uint32_t modelCode = 0;
    ModelInfo model{};
    const ModelLayout* layout = nullptr;

    std::array<CBusInStrip, kSlots> inputStrips;
    std::array<CPipeOutStrip, kSlots> playbackStrips;
    std::unique_ptr<CMasterPanel> masterSection;
    CBmpTabBar* tabBar = nullptr;
    std::array<CTinyMeter*, 8> tinyMeters{};
    TSettingsButton* settingsButton = nullptr;
    TLoad* loadButton = nullptr;
    TSave* saveButton = nullptr;
    TCB8SettingsDialog* cb8Dialog = nullptr;
    TCB12SettingsDialog* cb12Dialog = nullptr;

    int32_t settingsPage = 0;
    int32_t alwaysOnTop = 0;
    int32_t meterTick = 0;
    QTimer meterTimer;
    QImage windowBackground;
    QImage midiOnBitmap, midiOffBitmap, soloOnBitmap, soloOffBitmap;
    std::array<bool, 3> lampLit{};
    QString programsFolder;

    std::unique_ptr<mixer::MixerModel> mixer;
    // After the model: it goes first, with its subscription to the model.
    std::unique_ptr<RemoteControl> remote;

    std::unique_ptr<mixer::History> history;
    std::function<int64_t()> gestureClock;
    bool wheelGesture = false;
    int64_t lastWheelMs = 0;
    session::Record sessionRecord{};
    std::unique_ptr<TSessionFiles> sessionFiles;
    bool lookOnly = false;
    bool closed = false;

    int failedPolls = 0;
    QTimer reconnectTimer;
    QString connectionNote;
    // The list the interface was found in again; the first list stays its
    // starter's.
    std::unique_ptr<CVelk1394List> reconnectedList;
    std::vector<binding::CellView*> shownViews;
    size_t refreshNext = 0;
    bool refreshEnabled = true;
};
