// A settings dialog on a simulated CB8 or CB12 in this process, as the
// console opens it: the device reached through a tapping link, the mixer
// model with the console's copy of the flag word, and the dialog of the
// model. The tap may rewrite fields of the capabilities and driver
// information replies, to stand for an interface or driver the simulator is
// not (another clock-source mask, other version words, another buffer
// range).
#pragma once

#include <QAbstractButton>
#include <QTabWidget>
#include <QTest>
#include <cctype>
#include <cstring>
#include <memory>
#include <optional>
#include <ostream>
#include <stdexcept>
#include <string>

#include "console/mixer/mixermodel.h"
#include "console/model/modeltable.h"
#include "console/settings/settingsdialog.h"
#include "tests/support/sim_interface.h"
#include "tests/support/tap_link.h"
#include "tests/tools/json_lite.h"

namespace coralsim {
inline void PrintTo(Model model, std::ostream* os) { *os << (model == Model::CB8 ? "CB8" : "CB12"); }
}  // namespace coralsim

namespace settingstest {

// A table case's name as a test name: letters and digits, the rest '_'.
inline std::string CaseName(const char* name) {
    std::string n = name;
    for (char& c : n)
        if (!isalnum(static_cast<unsigned char>(c))) c = '_';
    return n;
}

using testsupport::TapLink;

struct Rewrites {
    std::optional<uint32_t> clockSources{};
    std::optional<std::string> modelName{};
    std::optional<uint32_t> firmwareVersion{};
    std::optional<uint32_t> firmwareVersion2{};
    std::optional<uint32_t> driverVersion{};
    std::optional<uint32_t> minBufferSize{};
    std::optional<uint32_t> maxBufferSize{};
};

// The reply hook that writes `rewrites` into the replies they belong to.
inline TapLink::ReplyHook Rewriter(Rewrites rewrites) {
    return [rewrites = std::move(rewrites)](const testsupport::Request& r, uint8_t* out,
                                            uint32_t bytesReturned) {
        const auto put = [&](size_t offset, const std::optional<uint32_t>& value) {
            if (value && offset + 4 <= bytesReturned) wire::PutU32(out, offset, *value);
        };
        if (r.Is(wire::op::kGetHardwareCaps)) {
            const size_t at = wire::kCapsReplyOffset;
            put(at + wire::caps::kClockSources, rewrites.clockSources);
            put(at + wire::caps::kFirmwareVersion, rewrites.firmwareVersion);
            put(at + wire::caps::kFirmwareVersion2, rewrites.firmwareVersion2);
            if (rewrites.modelName &&
                at + wire::caps::kModelName + wire::caps::kModelNameBytes <= bytesReturned) {
                char* name = reinterpret_cast<char*>(out) + at + wire::caps::kModelName;
                std::memset(name, 0, wire::caps::kModelNameBytes);
                std::strncpy(name, rewrites.modelName->c_str(), wire::caps::kModelNameBytes - 1);
            }
        } else if (r.IsDriverFunction(wire::kFunctionDriverInfo)) {
            const size_t at = wire::kDriverInfoReplyOffset;
            put(at + wire::driverinfo::kDriverVersion, rewrites.driverVersion);
            put(at + wire::driverinfo::kMinBufferSize, rewrites.minBufferSize);
            put(at + wire::driverinfo::kMaxBufferSize, rewrites.maxBufferSize);
        }
    };
}

class SettingsBench {
public:
    explicit SettingsBench(coralsim::Model model = coralsim::Model::CB8, Rewrites rewrites = {})
        : sim(model), tap(sim.Link()), list(Rewriting(tap, std::move(rewrites))) {
        if (list.Count() > 0) list.GetDevice(0)->Open();
    }

    CVelk1394& Device() { return *list.GetDevice(0); }
    // The console's model of the interface; its flag copy starts at 0.
    mixer::MixerModel& Mixer() {
        if (!mixerModel) {
            const ModelInfo* model = FindModel(Device().ModelName());
            if (!model) throw std::runtime_error("not a model of the table");
            mixerModel = std::make_unique<mixer::MixerModel>(&Device(), *model);
        }
        return *mixerModel;
    }
    coralsim::Interface& Sim() { return sim.Sim(); }
    TapLink& Tap() { return tap; }

    // The model's dialog, not yet filled.
    TSettingsDialog& Make() {
        if (sim.Sim().GetModel() == coralsim::Model::CB8)
            dialog = std::make_unique<TCB8SettingsDialog>(nullptr, Mixer());
        else
            dialog = std::make_unique<TCB12SettingsDialog>(nullptr, Mixer());
        return *dialog;
    }
    // Made and filled, with what was sent so far forgotten.
    TSettingsDialog& Open() {
        Make().ReadFromHardware();
        dialog->show();
        if (!QTest::qWaitForWindowExposed(dialog.get())) throw std::runtime_error("not shown");
        tap.Clear();
        return *dialog;
    }
    // One meter tick of the console while the dialog is open.
    void Tick() {
        if (const uint8_t* reply = Device().GetMeters()) dialog->RefreshClock(reply);
    }
    TSettingsDialog& Dialog() { return *dialog; }

    template <class T>
    T* Find(const char* name) const {
        return dialog->findChild<T*>(QString::fromLatin1(name));
    }
    // Brings the page to the front, as a click on its tab would.
    void GoTo(int page) { Find<QTabWidget>("PageControl")->setCurrentIndex(page); }
    // A left click in the middle of the named button, on its page.
    void Click(const char* name) {
        QAbstractButton* button = Find<QAbstractButton>(name);
        if (!button) throw std::runtime_error(std::string("no button ") + name);
        Click(button);
    }
    void Click(QAbstractButton* button) {
        auto* pages = Find<QTabWidget>("PageControl");
        for (QWidget* w = button; w; w = w->parentWidget())
            if (pages->indexOf(w) >= 0) pages->setCurrentWidget(w);
        QTest::mouseClick(button, Qt::LeftButton);
    }

    std::optional<int64_t> State(const char* path) {
        return testjson::IntAt(sim.Sim().StateJson(), path);
    }

private:
    // The list reads the capabilities as it is made: the rewrites go in first.
    static TapLink& Rewriting(TapLink& tap, Rewrites rewrites) {
        tap.OnReply(Rewriter(std::move(rewrites)));
        return tap;
    }

    testsupport::SimInterface sim;
    TapLink tap;
    CVelk1394List list;
    std::unique_ptr<mixer::MixerModel> mixerModel;
    std::unique_ptr<TSettingsDialog> dialog;
};

}  // namespace settingstest
