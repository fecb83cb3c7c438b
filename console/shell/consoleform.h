// The console's main window: a fixed-size mixing desk over the model's
// background, with the bus-pair tabs and their small meters on top, one
// strip per input, the two playback strips, the master section and the
// command column. It is a face of the engine: the engine owns the
// interface, the mixer model, the poll, the connection, the sessions and
// the remote control; the values the desk shows, and every request it
// makes, are the mixer model's. The window is layout, painting, keys,
// gestures and its dialogs, split by concern:
//   consoleform.cpp     construction, set-up and layout, caption, settings button
//   consolepaint.cpp    painting the background and the three lamps
//   meterping.cpp       drawing each meter poll
//   connection.cpp      the desk offline and back
//   keys.cpp            keys, the displayed bus pair, undo and redo by gesture
//   consolesession.cpp  the session routines' messages and caption
//   consoleclose.cpp    closing
#pragma once

#include <QImage>
#include <QPointer>
#include <QString>
#include <QTimer>
#include <QWidget>
#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "console/midi/midicontrol.h"
#include "console/controls/consolehost.h"
#include "console/engine/engine.h"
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
class RemotePageHost;
namespace matrix {
class MatrixWindow;
}
class WebPageHost;
namespace settings {
class MidiPageHost;
class TRemoteWindow;
}

class TConsoleForm : public QWidget, public IConsoleHost, public engine::IEngineClient {
public:
    static constexpr int kSlots = 16;  // strip records the window keeps of each kind
    static constexpr int kMeterIntervalMs = engine::Engine::kMeterIntervalMs;
    static constexpr int kFailedPollsOffline = engine::Engine::kFailedPollsOffline;
    static constexpr int kReconnectIntervalMs = engine::Engine::kReconnectIntervalMs;
    static constexpr int kRefreshTicks = engine::Engine::kRefreshTicks;
    static constexpr int kMaxRefreshPerTick = engine::Engine::kMaxRefreshPerTick;

    explicit TConsoleForm(QWidget* parent = nullptr);
    ~TConsoleForm() override;

    // Opens the interface, recognises its model and builds and shows the
    // desk over an engine of its own. False when the window cannot run (the
    // caller says why).
    bool Setup(CVelk1394* device, CVelk1394List* list);
    // The engine under the desk (after Setup found the model).
    engine::Engine& Engine() const { return *engineOwned; }
    midi::MidiControl& Midi() { return midiControl; }

    // A run that only looks: no store to flash and no settings written at
    // close (the --screenshot option).
    void SetLookOnly(bool on) { lookOnly = on; }

    // ---- IConsoleHost
    const ModelInfo& Model() const override { return model; }
    uint32_t ModelCode() const override { return modelCode; }
    void SelectBus(uint16_t bus) override;
    CBmpTabBar* TabBar() override { return tabBar; }
    int32_t SoloCount() const override { return mixer ? mixer->SoloCount() : 0; }
    void GiveFocus(QWidget& control) override;
    void SettingsButtonClick() override;
    // The remote-control window (OSC, the browser links): made at the first
    // call, shown and raised (the settings dialog's button, Ctrl+R).
    void ShowRemoteWindow();
    settings::TRemoteWindow* RemoteWindow() const { return remoteWindow.get(); }
    void LoadButtonClick() override;
    void SaveButtonClick() override;

    // ---- engine::IEngineClient: what the engine tells the desk
    void MetersPolled(const uint8_t* reply) override;
    void ConnectionChanged(bool online) override;
    void NoteChanged() override { UpdateCaption(); }
    void ShowBadCrc() override;
    void UpdateCaption() override;

    // The model of the desk: its values and the interface behind them; the
    // session routines' host. Only after Setup found the model.
    mixer::MixerModel& Mixer() const { return *mixer; }
    uint16_t DisplayedBus() const { return mixer ? mixer->DisplayedBus() : 0; }

    // ---- the connection, the engine's (connection.cpp shows it)
    bool Online() const { return mixer && mixer->Online(); }
    // What the caption adds while offline: " - disconnected", or why an
    // interface that is there is not taken.
    const QString& ConnectionNote() const;
    // Looks at the device list once, as the offline timer does.
    void TryReconnect();
    // The read-back of the displayed pair's values on the meter ticks; on
    // unless turned off (the benchmark's comparison).
    void SetRefreshEnabled(bool on);

    // ---- the remote control, the engine's: off until started
    bool StartRemote(const QString& address, uint16_t port, QString& error);
    void StopRemote();
    RemoteControl* Remote() const;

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

    // ---- the matrix window over the same engine (Ctrl+M, the settings
    // dialog): made on first use, raised when open; closing it ends it.
    matrix::MatrixWindow* OpenMatrix();
    matrix::MatrixWindow* Matrix() const;

    // ---- the window's own handlers
    // One meter poll of the engine, drawn when answered.
    void MeterPing();
    // A key seen before the focused control; true when the window took it.
    bool FormKeyDown(int key);
    void SetAlwaysOnTop();

    // ---- state, for the settings dialog and tests
    CVelk1394* Device() const { return engineOwned ? engineOwned->Device() : nullptr; }
    const QString& ProgramsFolder() const { return programsFolder; }
    QString CurrentSessionName() const;
    int32_t AlwaysOnTop() const { return alwaysOnTop; }
    int32_t MeterTick() const { return meterTick; }
    // The reply of the last meter poll; null when the interface did not answer.
    const uint8_t* LastMeters() const { return mixer ? mixer->LastMeters() : nullptr; }
    bool MeterTimerActive() const;
    int32_t SettingsPage() const { return settingsPage; }
    TSettingsDialog* OpenSettingsDialog() const;
    CBusInStrip& InputStrip(int i) { return inputStrips[size_t(i)]; }
    CPipeOutStrip& PlaybackStrip(int i) { return playbackStrips[size_t(i)]; }
    CMasterPanel* MasterSection() const { return masterSection.get(); }
    CTinyMeter* TinyMeter(int pair) const { return tinyMeters[size_t(pair)]; }
    TSessionFiles* SessionFiles() const { return sessionFiles.get(); }
    session::Record& SessionRecord() { return engineOwned->SessionRecord(); }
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

    // ---- following the model (connection.cpp)
    void FollowModel();
    void ShowBus(uint16_t bus);
    void ShowDeskLive(bool live);
    void ShowMetersAtFloor();
    void CollectShownViews();
    bool InHand(const mixer::Cell& cell) const;
    // A box that says why a session command did nothing.
    void ShowOfflineRefusal(const QString& text);

    // ---- gestures (keys.cpp)
    void TrackGesture(const QEvent& event);
    bool UndoKey(int key, Qt::KeyboardModifiers modifiers);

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
    QImage windowBackground;
    QImage midiOnBitmap, midiOffBitmap, soloOnBitmap, soloOffBitmap;
    std::array<bool, 3> lampLit{};
    QString programsFolder;

    // The engine, and its model and history (owned by the engine).
    std::unique_ptr<engine::Engine> engineOwned;
    mixer::MixerModel* mixer = nullptr;
    mixer::History* history = nullptr;
    mixer::Subscription following;
    std::unique_ptr<RemotePageHost> remotePage;
    // The MIDI surface or learn, over the engine: it goes first.
    midi::MidiControl midiControl;
    std::unique_ptr<WebPageHost> webPage;
    std::unique_ptr<settings::MidiPageHost> midiPage;
    // After the hosts it shows: it goes first.
    std::unique_ptr<settings::TRemoteWindow> remoteWindow;

    std::function<int64_t()> gestureClock;
    bool wheelGesture = false;
    int64_t lastWheelMs = 0;
    std::unique_ptr<TSessionFiles> sessionFiles;
    bool lookOnly = false;
    bool closed = false;

    std::vector<binding::CellView*> shownViews;
    QPointer<matrix::MatrixWindow> matrixWindow;
};
