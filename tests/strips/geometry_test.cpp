// Where every control of the desk stands, on both models. One table gives
// each control's rectangle within its column; the columns are the input
// strips (54 apart from 0), the two playback strips and the two busses of
// the master section. Captions over the playback pair and the master pair
// stand at fixed places of the window.
#include <QDir>
#include <gtest/gtest.h>

#include "console/controls/aliasreadout.h"
#include "console/controls/captionlabel.h"
#include "console/controls/faderreadout.h"
#include "console/controls/gang.h"
#include "console/controls/panreadout.h"
#include "desk.h"

namespace stripstest {
namespace {

enum class Column { Input, Playback, Master };
// Which columns hold the control: the left members of the pairs (even
// columns), the right members, or all.
enum class Which { All, Even, Odd };

struct Place {
    const char* control;
    Column column;
    QWidget* (*find)(Desk&, int index);  // null: the column has no such control
    QRect rect;                          // left relative to the column, unless fixed
    bool fixedLeft = false;              // left is the model's own, below
    Which which = Which::All;            // the other columns have none
};

// The fixed lefts of the playback caption and the master caption.
struct ModelColumns {
    uint32_t code;
    int inputCount;
    int playbackX;
    int masterX;
    int pipeCaptionLeft;
    int busCaptionLeft;
};

const ModelColumns kModels[] = {
    {wire::kModelCodeCB8, 10, 540, 648, 551, 659},
    {wire::kModelCodeCB12, 12, 648, 756, 659, 767},
};

template <class T>
QWidget* W(T* widget) { return widget; }

const Place kPlaces[] = {
    {"channel label", Column::Input, [](Desk& d, int i) { return W(d.inputs[i].label); }, {16, 87, 40, 30}},
    {"pan knob", Column::Input, [](Desk& d, int i) { return W(d.inputs[i].panKnob); }, {16, 130, 42, 42}},
    {"pan readout", Column::Input, [](Desk& d, int i) { return W(d.inputs[i].panReadout); }, {17, 176, 40, 15}},
    {"solo", Column::Input, [](Desk& d, int i) { return W(d.inputs[i].solo); }, {14, 193, 46, 19}},
    {"mute", Column::Input, [](Desk& d, int i) { return W(d.inputs[i].mute); }, {14, 214, 46, 19}},
    {"fader", Column::Input, [](Desk& d, int i) { return W(d.inputs[i].fader); }, {33, 242, 26, 212}},
    {"peak meter", Column::Input, [](Desk& d, int i) { return W(d.inputs[i].meter.get()); }, {16, 253, 10, 192}},
    {"fader readout", Column::Input, [](Desk& d, int i) { return W(d.inputs[i].faderReadout); }, {31, 467, 13, 15}},
    {"gang button", Column::Input, [](Desk& d, int i) { return W(d.inputs[i].gangButton); }, {42, 489, 46, 19}, false, Which::Even},

    {"pair caption", Column::Playback, [](Desk& d, int i) { return W(d.playback[i].pairLabel); }, {0, 149, 105, 31}, true},
    {"channel label", Column::Playback, [](Desk& d, int i) { return W(d.playback[i].label); }, {16, 182, 40, 30}},
    {"mute", Column::Playback, [](Desk& d, int i) { return W(d.playback[i].mute); }, {14, 214, 46, 19}},
    {"fader", Column::Playback, [](Desk& d, int i) { return W(d.playback[i].fader); }, {24, 242, 26, 212}},
    {"fader readout", Column::Playback, [](Desk& d, int i) { return W(d.playback[i].faderReadout); }, {31, 467, 13, 15}},
    {"gang button", Column::Playback, [](Desk& d, int i) { return W(d.playback[i].gangButton); }, {42, 489, 46, 19}, false, Which::Even},
    {"peak meter", Column::Playback, nullptr, {}},
    {"pan knob", Column::Playback, nullptr, {}},

    {"bus caption", Column::Master, [](Desk& d, int i) { return i == 0 ? W(d.master->busLabel) : nullptr; }, {0, 149, 105, 31}, true, Which::Even},
    {"channel label", Column::Master, [](Desk& d, int i) { return W(d.master->labels[i]); }, {16, 182, 40, 30}},
    {"mute", Column::Master, [](Desk& d, int i) { return W(d.master->mutes[i]); }, {14, 214, 46, 19}},
    {"fader", Column::Master, [](Desk& d, int i) { return W(d.master->faders[i]); }, {33, 242, 26, 212}},
    {"peak meter", Column::Master, [](Desk& d, int i) { return W(d.master->meters[i].get()); }, {16, 253, 10, 192}},
    // The two master readouts are not placed alike: the left one 8 pixels
    // left of the model's readout column, the right one 9.
    {"fader readout", Column::Master, [](Desk& d, int i) { return i == 0 ? W(d.master->faderReadouts[0]) : nullptr; }, {32, 467, 13, 15}, false, Which::Even},
    {"fader readout", Column::Master, [](Desk& d, int i) { return i == 1 ? W(d.master->faderReadouts[1]) : nullptr; }, {31, 467, 13, 15}, false, Which::Odd},
    {"gang button", Column::Master, [](Desk& d, int i) { return i == 0 ? W(d.master->gangButton) : nullptr; }, {42, 489, 46, 19}, false, Which::Even},
};

bool Holds(Which which, int index) {
    return which == Which::All || (index % 2 == 0) == (which == Which::Even);
}

struct ColumnAt {
    int index;
    int x;
};

std::vector<ColumnAt> Columns(const ModelColumns& m, Column column) {
    std::vector<ColumnAt> out;
    const int count = column == Column::Input ? m.inputCount : 2;
    const int origin = column == Column::Input ? 0 : column == Column::Playback ? m.playbackX : m.masterX;
    for (int i = 0; i < count; ++i) out.push_back({i, origin + 54 * i});
    return out;
}

void SaveScreenshot(Desk& desk, const char* model) {
    const QString dir = qEnvironmentVariable("CORALBEAM_STRIPS_SHOTS");
    if (dir.isEmpty()) return;
    const QString file = QDir(dir).filePath(QStringLiteral("strips-%1.png").arg(model));
    EXPECT_TRUE(desk.window.grab().save(file)) << file.toStdString();
}

TEST(StripGeometry, EveryControlStandsOnItsPlaceOnBothModels) {
    for (const ModelColumns& m : kModels) {
        Desk desk(m.code, [](FakeHost&, CVelk1394& d) { AllGainsAtUnity(d, 12); });
        ASSERT_EQ(desk.InputCount(), m.inputCount);
        for (const Place& p : kPlaces) {
            for (const ColumnAt& c : Columns(m, p.column)) {
                const std::string where = std::string(m.code == wire::kModelCodeCB8 ? "CB8 " : "CB12 ") +
                                          p.control + " of column " + std::to_string(c.index);
                QWidget* w = p.find ? p.find(desk, c.index) : nullptr;
                const bool expected = p.find && Holds(p.which, c.index);
                ASSERT_EQ(w != nullptr, expected) << where;
                if (!w) continue;
                int left = c.x + p.rect.left();
                if (p.fixedLeft) left = p.column == Column::Playback ? m.pipeCaptionLeft : m.busCaptionLeft;
                EXPECT_EQ(w->geometry(), QRect(left, p.rect.top(), p.rect.width(), p.rect.height())) << where;
                EXPECT_EQ(w->parentWidget(), &desk.window) << where;
            }
        }
        SaveScreenshot(desk, m.code == wire::kModelCodeCB8 ? "cb8" : "cb12");
    }
}

}  // namespace
}  // namespace stripstest
