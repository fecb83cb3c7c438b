// A Mackie Control surface as a face of the engine: eight strips over eight
// inputs of the pair the desk shows, and a master fader for the pair's bus
// gain.
//
//   faders       pitch bend, 14 bits over the desk's fader travel; a touched
//                fader gets no echo, and the model's value when released;
//                moves from touch to release are one step of the history
//   V-Pots       pan, relative, shown on the LED ring; a push centres it
//   MUTE, SOLO   toggle, with their LEDs; a gang moves its partner
//   F1..F8       show pair 1..8, as the desk's F-keys; the key of the pair
//                shown is lit
//   banks        BANK by 8 inputs, CHANNEL by 1
//   UNDO         the history's undo; with SHIFT held, redo
//   scribble     names on the top line; the value being changed, or the
//                pair's name, below; "offline" while the interface is; at
//                most one exclusive per strip per kLcdIntervalMs
//   meters       channel pressure, at most once per kMeterIntervalMs
//
// Every change of what a strip shows, whoever made it, moves the surface
// once. When the port comes back, or the surface asks for its host, the
// whole surface is sent again.
//
// QtCore (its timers) on the engine's thread; no widgets.
#pragma once

#include <QObject>
#include <QTimer>
#include <array>
#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "console/engine/engine.h"
#include "console/midi/mackie.h"
#include "console/midi/midiwire.h"
#include "console/midi/transport.h"
#include "console/mixer/mixermodel.h"

namespace midi {

class MackieSurface : public QObject, public engine::IEngineClient {
public:
    using Clock = std::function<std::chrono::steady_clock::time_point()>;
    static constexpr int kLcdIntervalMs = 50;
    static constexpr int kMeterIntervalMs = 50;
    // How long a strip's bottom line shows a value after it last changed.
    static constexpr int kValueHoldMs = 1000;

    // Speaks through `transport` (kept, not owned) for `engine`, which must
    // be open; `clock` decides the scribble strips' and the meters' rates.
    MackieSurface(engine::Engine& engine, Transport& transport, Clock clock = nullptr);
    ~MackieSurface() override;
    MackieSurface(const MackieSurface&) = delete;
    MackieSurface& operator=(const MackieSurface&) = delete;

    // The first input on strip 1.
    int Bank() const { return bank; }
    // Sends the whole surface again.
    void Resync();
    // Sends what the scribble strips owe now that their interval allows;
    // the timer calls it.
    void FlushLcd();
    // The display as it should read now (top line, then bottom).
    std::string Display() const;

    // ---- engine::IEngineClient
    void MetersPolled(const uint8_t* reply) override;
    void ConnectionChanged(bool online) override;
    void NoteChanged() override {}
    void ShowBadCrc() override {}
    void UpdateCaption() override {}

private:
    static constexpr int kStrips = mackie::kStrips;
    std::chrono::steady_clock::time_point Now() const;

    void Receive(const uint8_t* data, size_t size);
    void Handle(const mackie::Event& e);
    void Button(uint8_t note);
    void MoveFader(int strip, int bend);
    void Touch(int strip, bool down);
    void TurnPot(int strip, int steps);
    void Toggle(const mixer::Cell& cell);
    void MoveBank(int by);

    void Heard(const mixer::Change& change);
    // The strip showing `cell` (kMasterFader for the master), or none.
    std::optional<int> StripOf(const mixer::Cell& cell) const;
    std::optional<mixer::Cell> CellOf(int strip, mixer::Param param) const;
    int32_t Current(const mixer::Cell& cell);
    void SendFader(int strip);
    void SendStrip(int strip);
    void SendPairKeys();
    void ShowValue(int strip, const std::string& text);
    void Send(const std::vector<uint8_t>& bytes);
    std::string Desired() const;
    void ScheduleLcd();

    engine::Engine& engine;
    mixer::MixerModel& model;
    Transport& transport;
    Clock clock;
    mixer::Subscription subscription;
    Parser parser;
    int bank = 0;
    bool shift = false;
    bool reading = false;
    uint16_t shownBus = 0;  // the pair the strips were last sent for
    std::array<bool, kStrips + 1> touched{};
    // The strip's value on its bottom line until then.
    std::array<std::chrono::steady_clock::time_point, kStrips> valueUntil{};
    std::array<std::string, kStrips> valueText;
    // The display as the surface has it ('\0': not known), and when each
    // strip's part of it was last sent.
    std::string shown;
    std::array<std::chrono::steady_clock::time_point, kStrips> lcdSent{};
    std::chrono::steady_clock::time_point metersSent{};
    bool metersEverSent = false;
    QTimer lcdTimer;
};

}  // namespace midi
