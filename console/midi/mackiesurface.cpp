/*
 * Connects a control surface to the mixer model. Incoming bytes pass from Receive through the
 * parser and Decode to Handle, which dispatches to the fader, touch, pot and button actions; these
 * write the model inside history gestures with Desk origin. Output is driven by the model's change
 * subscription: Heard finds the strip showing each changed cell and sends its fader, ring or LED
 * bytes. The bank offset and the displayed bus decide which cells the eight strips and the master
 * stand for, through CellOf and StripOf. The scribble strips' text is computed whole by Desired,
 * and FlushLcd sends it in rate-limited pieces on a single-shot timer.
 */
#include "console/midi/mackiesurface.h"

#include <algorithm>

#include "console/midi/midivalues.h"
#include "console/mixer/gangrule.h"
#include "console/units/gainunits.h"
#include "device/wire.h"

namespace midi {

using mixer::Cell;
using mixer::Change;
using mixer::NameKind;
using mixer::Param;
namespace note = mackie::note;

namespace {

// The 56 characters of one display line.
constexpr int kLine = mackie::kLcdLine;

// `text` in a cell of `width`: cut, or padded with spaces.
std::string Fit(std::string text, size_t width) {
    // resize both cuts and pads, so Fit("In 1", 6) gives "In 1  ".
    text.resize(width, ' ');
    return text;
}

double FaderValue(int32_t linear) {
    // Maps a linear model value onto the gain scale through its fader travel, so that gang steps
    // are measured in fader value.
    return gain::kMinValue + TravelOfLinear(linear) * (gain::kMaxValue - gain::kMinValue);
}

}  // namespace

MackieSurface::MackieSurface(engine::Engine& e, Transport& t, Clock c)
    : engine(e), model(e.Mixer()), transport(t), clock(std::move(c)), shown(mackie::kLcdSize, '\0') {
    // The timer is single-shot: ScheduleLcd arms it only when it is idle, and FlushLcd picks the
    // next delay itself.
    lcdTimer.setSingleShot(true);
    connect(&lcdTimer, &QTimer::timeout, this, [this] { FlushLcd(); });
    // Every model change, including this surface's own writes, comes back through Heard; this is
    // how the surface follows the model.
    subscription = model.Subscribe([this](const Change& change) { Heard(change); });
    transport.SetHandlers({[this](const uint8_t* data, size_t size) { Receive(data, size); },
                           [this](bool connected) {
                               // Resetting on every connect and disconnect keeps a half-parsed
                               // message from joining bytes that arrive later.
                               parser.Reset();
                               if (connected) Resync();
                           }});
    engine.AddClient(this);
    Resync();
}

MackieSurface::~MackieSurface() {
    // Stops the callbacks first, then closes the gesture each still-touched fader opened, so that
    // Begin and End stay paired.
    engine.RemoveClient(this);
    transport.SetHandlers({});
    for (int s = 0; s <= kStrips; ++s)
        if (touched[size_t(s)]) engine.History().EndGesture();
}

std::chrono::steady_clock::time_point MackieSurface::Now() const {
    return clock ? clock() : std::chrono::steady_clock::now();
}

void MackieSurface::Send(const std::vector<uint8_t>& bytes) { transport.Send(bytes); }

// ---------------------------------------------------------------- from the surface

void MackieSurface::Receive(const uint8_t* data, size_t size) {
    std::vector<Message> messages;
    // All messages are collected first so that the fader pass below can look ahead.
    parser.Feed(data, size, [&](const Message& m) { messages.push_back(m); });
    // A fader's place is a state, not a step: of the pitch bends that came
    // together, each fader takes its last (unless its touch changed in
    // between), so a flood never queues writes behind it.
    std::vector<mackie::Event> events;
    for (const Message& m : messages) events.push_back(mackie::Decode(m));
    for (size_t i = 0; i < events.size(); ++i) {
        const mackie::Event& e = events[i];
        if (e.kind == mackie::Event::Kind::Fader) {
            bool later = false;
            // The scan stops at a touch on the same strip, so a bend made on the other side of a
            // touch change is still applied in its own gesture. For example bends A then B on
            // strip 2 handle only B, while A, a release, then B handle both.
            for (size_t j = i + 1; j < events.size() && !later; ++j) {
                const auto& f = events[j];
                if (f.strip != e.strip) continue;
                if (f.kind == mackie::Event::Kind::Touch) break;
                later = f.kind == mackie::Event::Kind::Fader;
            }
            if (later) continue;
        }
        Handle(e);
    }
}

void MackieSurface::Handle(const mackie::Event& e) {
    using K = mackie::Event::Kind;
    switch (e.kind) {
        case K::Fader: MoveFader(e.strip, e.value); break;
        case K::Touch: Touch(e.strip, e.value != 0); break;
        case K::VPot: TurnPot(e.strip, e.value); break;
        case K::Button:
            // Shift is tracked on both press and release; every other button acts only on press.
            if (e.note == note::kShift) shift = e.value != 0;
            else if (e.value) Button(e.note);
            break;
        case K::Connect:
            // The surface's query is answered, then the whole state is sent.
            Send(mackie::ConnectionReply(e));
            Resync();
            break;
        case K::None: break;
    }
}

void MackieSurface::Button(uint8_t n) {
    // Each per-strip note group starts at a multiple of 8, so the low three bits give the strip.
    const int strip = n & 7;
    if (n >= note::kMute && n < note::kMute + kStrips) {
        if (const auto cell = CellOf(strip, Param::MonitorMute)) Toggle(*cell);
    } else if (n >= note::kSolo && n < note::kSolo + kStrips) {
        if (const auto cell = CellOf(strip, Param::MonitorSolo)) Toggle(*cell);
    } else if (n >= note::kVPotPush && n < note::kVPotPush + kStrips) {
        if (const auto cell = CellOf(strip, Param::MonitorPan)) {
            // The origin scope marks the write as the desk's, and the gesture makes centring one
            // history step.
            mixer::MixerModel::OriginScope scope(model, mixer::Origin::Desk);
            engine.History().BeginGesture();
            model.Write(*cell, kPanCentre);
            engine.History().EndGesture();
        }
    } else if (n == note::kBankLeft || n == note::kBankRight) {
        MoveBank(n == note::kBankLeft ? -kStrips : kStrips);
    } else if (n == note::kChannelLeft || n == note::kChannelRight) {
        MoveBank(n == note::kChannelLeft ? -1 : 1);
    } else if (n >= note::kF1 && n < note::kF1 + note::kFunctionKeys) {
        const int pair = n - note::kF1;
        // F-key k selects even bus 2k, so F3 shows buses 4 and 5. Keys past the bus count's pairs
        // do nothing.
        if (pair < mixer::ChannelCount(model.Model(), NameKind::Bus) / 2) model.SelectBus(uint16_t(2 * pair));
    } else if (n == note::kUndo) {
        if (shift) engine.History().Redo();
        else engine.History().Undo();
    }
}

void MackieSurface::MoveBank(int by) {
    const int inputs = mixer::ChannelCount(model.Model(), NameKind::Input);
    // The bank never goes past the point where the last eight inputs fill the strips, and with
    // fewer than eight inputs it stays 0. For example with 20 inputs it stops at 12, so from 8,
    // BANK right gives 12.
    const int to = std::clamp(bank + by, 0, std::max(0, inputs - kStrips));
    if (to == bank) return;
    bank = to;
    for (int s = 0; s < kStrips; ++s) {
        // Held values belonged to the previous inputs, so they are cleared before each strip is
        // sent again.
        valueUntil[size_t(s)] = {};
        SendStrip(s);
    }
    ScheduleLcd();
}

void MackieSurface::MoveFader(int strip, int bend) {
    const auto cell = CellOf(strip, strip == mackie::kMasterFader ? Param::BusGain : Param::MonitorGain);
    if (!cell) {
        SendFader(strip);  // a strip with no input goes back to the bottom
        return;
    }
    // A touched fader already has its gesture from Touch; an untouched bend makes a step of its
    // own.
    const bool inGesture = touched[size_t(strip)];
    mixer::MixerModel::OriginScope scope(model, mixer::Origin::Desk);
    if (!inGesture) engine.History().BeginGesture();
    const int32_t linear = LinearOfBend(bend);
    // The partner moves by the same step in fader value, its offset kept,
    // as the desk's gang moves it.
    const auto partner = mixer::GangPartner(model, *cell);
    // before is the moving cell's fader value ahead of the write, so PartnerValue can apply the
    // same step to the partner.
    const double before = partner ? FaderValue(Current(*cell)) : 0;
    const bool written = model.Write(*cell, linear);
    if (written && partner) {
        const double moved = gain::PartnerValue(FaderValue(Current(*partner)), before, FaderValue(linear));
        // Converts the fader value back to travel in 0..1, then to a linear value.
        model.Write(*partner, LinearOfTravel((moved - gain::kMinValue) / (gain::kMaxValue - gain::kMinValue)));
    }
    if (!inGesture) engine.History().EndGesture();
    // Not taken (offline): an untouched fader shows the model's value again.
    if (!written && !inGesture) SendFader(strip);
}

void MackieSurface::Touch(int strip, bool down) {
    bool& t = touched[size_t(strip)];
    // A repeated touch or release is ignored, so BeginGesture and EndGesture stay paired.
    if (t == down) return;
    t = down;
    if (down) {
        engine.History().BeginGesture();
    } else {
        engine.History().EndGesture();
        SendFader(strip);  // the model's value, which the fader did not echo
    }
}

void MackieSurface::TurnPot(int strip, int steps) {
    const auto cell = CellOf(strip, Param::MonitorPan);
    if (!cell) return;
    mixer::MixerModel::OriginScope scope(model, mixer::Origin::Desk);
    engine.History().BeginGesture();
    // The pot moves relative to the current pan, and each turn is one history step.
    model.Write(*cell, PanAfterSteps(Current(*cell), steps));
    engine.History().EndGesture();
}

void MackieSurface::Toggle(const Cell& cell) {
    mixer::MixerModel::OriginScope scope(model, mixer::Origin::Desk);
    engine.History().BeginGesture();
    // Any nonzero value counts as on. The partner receives the same new value rather than its own
    // toggle, so the pair ends up equal.
    const int32_t on = Current(cell) ? 0 : 1;
    model.Write(cell, on);
    if (const auto partner = mixer::GangPartner(model, cell)) model.Write(*partner, on);
    engine.History().EndGesture();
}

// ---------------------------------------------------------------- the model

std::optional<Cell> MackieSurface::CellOf(int strip, Param param) const {
    const uint16_t bus = model.DisplayedBus();
    if (strip == mackie::kMasterFader) {
        // The master stands only for bus gain, on the displayed bus, with 0 in its bus field.
        if (param != Param::BusGain) return std::nullopt;
        return Cell{Param::BusGain, bus, 0};
    }
    const int input = bank + strip;
    // Strips past the last input have no cell. For example bank 12 with 16 inputs leaves strips
    // 4..7 empty.
    if (strip < 0 || strip >= kStrips || input >= mixer::ChannelCount(model.Model(), NameKind::Input))
        return std::nullopt;
    return Cell{param, uint16_t(input), bus};
}

std::optional<int> MackieSurface::StripOf(const Cell& cell) const {
    const uint16_t bus = model.DisplayedBus();
    if (cell.param == Param::BusGain) {
        if (cell.channel == bus) return mackie::kMasterFader;
        return std::nullopt;
    }
    if (!mixer::IsMonitor(cell.param) || cell.bus != bus) return std::nullopt;
    // A monitor cell of the displayed bus maps to its channel minus the bank, when that falls in
    // 0..7.
    const int strip = cell.channel - bank;
    if (strip < 0 || strip >= kStrips) return std::nullopt;
    return strip;
}

int32_t MackieSurface::Current(const Cell& cell) {
    // A value that is known, or any value while offline, comes from the model as it stands;
    // otherwise it is read from the interface.
    if (model.Known(cell) || !model.Online()) return model.Value(cell);
    // The caller sends what it reads: the read's announcement is not sent too.
    reading = true;
    const int32_t value = model.Read(cell);
    reading = false;
    return value;
}

void MackieSurface::Heard(const Change& change) {
    // Announcements caused by Current's own reads are skipped.
    if (reading) return;
    switch (change.kind) {
        case Change::Kind::Cell: {
            const auto strip = StripOf(change.cell);
            if (!strip) return;
            const int s = *strip;
            switch (change.cell.param) {
                case Param::MonitorGain:
                case Param::BusGain:
                    // A fader under a finger is not moved. The master, strip 8, has no bottom-line
                    // cell, so only strips 0..7 show their values.
                    if (!touched[size_t(s)]) Send(mackie::Fader(s, BendOfLinear(change.value)));
                    if (s < kStrips) ShowValue(s, GainText(change.value));
                    break;
                case Param::MonitorPan:
                    Send(mackie::Ring(s, RingOfPan(change.value), mackie::RingMode::Dot));
                    ShowValue(s, PanText(change.value));
                    break;
                case Param::MonitorMute: Send(mackie::Led(uint8_t(note::kMute + s), change.value != 0)); break;
                case Param::MonitorSolo: Send(mackie::Led(uint8_t(note::kSolo + s), change.value != 0)); break;
                default: break;
            }
            return;
        }
        // Any name change redraws the scribble strips.
        case Change::Kind::Name: ScheduleLcd(); return;
        case Change::Kind::DisplayedBus:
            // The pair shown again (a session names it) changes nothing here:
            // its cells announce their own changes.
            if (model.DisplayedBus() != shownBus) Resync();
            return;
        default: return;
    }
}

void MackieSurface::ShowValue(int strip, const std::string& text) {
    valueText[size_t(strip)] = text;
    // The value stays on the strip for kValueHoldMs from now; FlushLcd's timer wakes up again to
    // take it down.
    valueUntil[size_t(strip)] = Now() + std::chrono::milliseconds(kValueHoldMs);
    ScheduleLcd();
}

// ---------------------------------------------------------------- to the surface

void MackieSurface::SendFader(int strip) {
    const auto cell = CellOf(strip, strip == mackie::kMasterFader ? Param::BusGain : Param::MonitorGain);
    // A strip with no cell has its fader sent to the bottom.
    Send(mackie::Fader(strip, cell ? BendOfLinear(Current(*cell)) : 0));
}

void MackieSurface::SendStrip(int s) {
    if (!touched[size_t(s)]) SendFader(s);
    const auto pan = CellOf(s, Param::MonitorPan);
    Send(mackie::Ring(s, pan ? RingOfPan(Current(*pan)) : 0, mackie::RingMode::Dot));
    const auto mute = CellOf(s, Param::MonitorMute);
    // A strip with no cell has its LEDs sent dark.
    Send(mackie::Led(uint8_t(note::kMute + s), mute && Current(*mute)));
    const auto solo = CellOf(s, Param::MonitorSolo);
    Send(mackie::Led(uint8_t(note::kSolo + s), solo && Current(*solo)));
}

void MackieSurface::SendPairKeys() {
    // Pair index is bus / 2, so bus 4 or 5 lights F3.
    const int shownPair = model.DisplayedBus() / 2;
    for (int k = 0; k < note::kFunctionKeys; ++k) Send(mackie::Led(uint8_t(note::kF1 + k), k == shownPair));
}

void MackieSurface::Resync() {
    // Recording the bus lets Heard tell a different pair from the same one shown again.
    shownBus = model.DisplayedBus();
    for (int s = 0; s < kStrips; ++s) SendStrip(s);
    if (!touched[mackie::kMasterFader]) SendFader(mackie::kMasterFader);
    SendPairKeys();
    // Marking every character unknown makes every cell differ, so FlushLcd resends the whole
    // display within its rate limits.
    std::fill(shown.begin(), shown.end(), '\0');
    FlushLcd();
}

void MackieSurface::ConnectionChanged(bool online) {
    // Going offline sends no strip values; the redraw only puts the offline text on the bottom
    // line.
    if (online) Resync();
    else ScheduleLcd();
}

void MackieSurface::MetersPolled(const uint8_t* reply) {
    if (!reply) return;
    const auto now = Now();
    // The first poll always sends; after that meters go at most once per kMeterIntervalMs.
    if (metersEverSent && now - metersSent < std::chrono::milliseconds(kMeterIntervalMs)) return;
    metersEverSent = true;
    metersSent = now;
    const ModelInfo& info = model.Model();
    const auto busses = uint32_t(mixer::ChannelCount(info, NameKind::Bus));
    const int inputs = mixer::ChannelCount(info, NameKind::Input);
    // Input meters follow the bus meters in the reply, so a strip's word is busses + input. For
    // example 4 buses, bank 8 and strip 2 give word 14.
    for (int s = 0; s < kStrips && bank + s < inputs; ++s)
        Send(mackie::Meter(s, MeterLevel(int32_t(wire::GetWord(reply + wire::meters::kValues, busses + uint32_t(bank + s))))));
}

// ---------------------------------------------------------------- scribble strips

std::string MackieSurface::Desired() const {
    const int inputs = mixer::ChannelCount(model.Model(), NameKind::Input);
    std::string top;
    for (int s = 0; s < kStrips; ++s) {
        const int input = bank + s;
        std::string name;
        if (input < inputs) {
            name = model.Name(NameKind::Input, input);
            // An unnamed input shows as "In N", 1-based.
            if (name.empty()) name = "In " + std::to_string(input + 1);
        }
        // Six characters plus a space fill each strip's 7-cell slot, and eight slots make 56.
        top += Fit(name, mackie::kLcdCells - 1) + ' ';
    }
    std::string bottom;
    if (!model.Online()) {
        bottom = Fit("  OFFLINE: the interface does not answer", kLine);
    } else {
        const uint16_t bus = model.DisplayedBus();
        // For example "Pair 3: " followed by bus 4's name; bus 5's name is added after " / " only
        // when it is not empty.
        std::string pair = "Pair " + std::to_string(bus / 2 + 1) + ": " + model.Name(NameKind::Bus, bus);
        const std::string right = model.Name(NameKind::Bus, bus + 1);
        if (!right.empty()) pair += " / " + right;
        bottom = Fit(pair, kLine);
        const auto now = Now();
        // A strip inside its hold shows its value over its 7-character slot of the bottom line.
        for (int s = 0; s < kStrips; ++s)
            if (now < valueUntil[size_t(s)] && bank + s < inputs)
                bottom.replace(size_t(s * mackie::kLcdCells), mackie::kLcdCells,
                               Fit(valueText[size_t(s)], mackie::kLcdCells - 1) + ' ');
    }
    return top + bottom;
}

std::string MackieSurface::Display() const { return Desired(); }

void MackieSurface::ScheduleLcd() {
    // An active timer is not restarted, so a pending delay is not pushed back; start(0) flushes on
    // the next turn of the event loop.
    if (!lcdTimer.isActive()) lcdTimer.start(0);
}

void MackieSurface::FlushLcd() {
    const auto now = Now();
    const auto interval = std::chrono::milliseconds(kLcdIntervalMs);
    const std::string want = Desired();
    const auto cells = [&](int line, int s) { return size_t(line * kLine + s * mackie::kLcdCells); };
    const auto differs = [&](int line, int s) {
        return want.compare(cells(line, s), mackie::kLcdCells, shown, cells(line, s), mackie::kLcdCells) != 0;
    };
    // A strip never sent to has a zero time and is always free.
    const auto free = [&](int s) { return lcdSent[size_t(s)] == std::chrono::steady_clock::time_point{} ||
                                          now - lcdSent[size_t(s)] >= interval; };
    // A line that differs on most strips goes in one exclusive when every
    // strip may take one.
    for (int line = 0; line < 2; ++line) {
        int count = 0;
        bool allFree = true;
        for (int s = 0; s < kStrips; ++s) {
            count += differs(line, s);
            allFree = allFree && free(s);
        }
        // The whole line goes when more than four strips differ and all are free; that marks every
        // strip as just sent.
        if (count > kStrips / 2 && allFree) {
            Send(mackie::Lcd(line * kLine, std::string_view(want).substr(size_t(line * kLine), kLine)));
            shown.replace(size_t(line * kLine), kLine, want, size_t(line * kLine), kLine);
            lcdSent.fill(now);
        }
    }
    for (int s = 0; s < kStrips; ++s) {
        if (!free(s)) continue;
        // A free strip sends at most one slot per flush, top line first; its other line waits for
        // the next interval.
        for (int line = 0; line < 2; ++line) {
            if (!differs(line, s)) continue;
            const size_t at = cells(line, s);
            Send(mackie::Lcd(int(at), std::string_view(want).substr(at, mackie::kLcdCells)));
            shown.replace(at, mackie::kLcdCells, want, at, mackie::kLcdCells);
            lcdSent[size_t(s)] = now;
            break;
        }
    }
    // When the next exclusive may go: the earliest strip still owing one,
    // or the end of a value's hold.
    std::optional<std::chrono::steady_clock::time_point> next;
    const auto consider = [&](std::chrono::steady_clock::time_point t) {
        if (!next || t < *next) next = t;
    };
    for (int s = 0; s < kStrips; ++s) {
        // A strip still differing can send again once its interval ends.
        if (differs(0, s) || differs(1, s)) consider(lcdSent[size_t(s)] + interval);
        if (valueUntil[size_t(s)] > now) consider(valueUntil[size_t(s)]);
    }
    if (next) {
        // The extra millisecond makes the timer fire after the moment rather than just before it.
        // The delay is clamped to 1..kValueHoldMs.
        const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(*next - now).count() + 1;
        lcdTimer.start(int(std::clamp<long long>(ms, 1, kValueHoldMs)));
    }
}

}  // namespace midi
