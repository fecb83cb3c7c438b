// Renaming through the channel labels: the label dialog opens on a mouse
// release over a label; an input's name lives in its label alone, a
// playback channel's and a bus's in the name table of the pipe or bus
// shown, whole (21 characters), and comes back when its bus pair does.
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>
#include <gtest/gtest.h>

#include "console/controls/aliasreadout.h"
#include "desk.h"
#include "platform/dialogs.h"

namespace stripstest {
namespace {

constexpr char kLongName[] = "Overheads Left Side A";  // 21 characters
static_assert(sizeof kLongName == kLabelBytes);

// Types `text` into the label dialog and presses OK; null presses Cancel.
platform::ScopedDialogAnswer Answer(const char* text) {
    return platform::ScopedDialogAnswer([text](QDialog& d) {
        if (!text) return QTest::mouseClick(d.findChild<QPushButton*>("CancelButton"), Qt::LeftButton);
        auto* edit = d.findChild<QLineEdit*>("AliasEdit");
        edit->clear();
        QTest::keyClicks(edit, text);
        QTest::mouseClick(d.findChild<QPushButton*>("OkButton"), Qt::LeftButton);
    });
}

struct Row {
    const char* name;
    TAliasReadout* (*label)(Desk&);
    mixer::NameKind kind;  // the model's name that takes the new one
    int index;
    Qt::MouseButton button;
    const char* typed;  // null: Cancel
};

using mixer::NameKind;

const Row kRows[] = {
    {"input 3", [](Desk& d) { return d.inputs[3].label; }, NameKind::Input, 3, Qt::LeftButton, kLongName},
    {"left playback", [](Desk& d) { return d.playback[0].label; }, NameKind::Pipe, 4, Qt::LeftButton,
     kLongName},
    {"right playback", [](Desk& d) { return d.playback[1].label; }, NameKind::Pipe, 5,
     Qt::RightButton, "DAW R"},
    {"left master", [](Desk& d) { return d.master->labels[0]; }, NameKind::Bus, 4, Qt::LeftButton,
     kLongName},
    {"right master", [](Desk& d) { return d.master->labels[1]; }, NameKind::Bus, 5, Qt::RightButton,
     "Phones"},
    {"left master, cancelled", [](Desk& d) { return d.master->labels[0]; }, NameKind::Bus, 4,
     Qt::LeftButton, nullptr},
};

// Every name the model keeps, kind by kind.
std::vector<std::string> AllNames(const mixer::MixerModel& model) {
    std::vector<std::string> names;
    for (NameKind kind : {NameKind::Input, NameKind::Pipe, NameKind::Bus})
        for (int i = 0; i < mixer::kNameSlots; ++i) names.push_back(model.Name(kind, i));
    return names;
}

TEST(StripLabels, TheDialogRenamesTheChannelShown) {
    for (const Row& row : kRows) {
        Desk desk(wire::kModelCodeCB8);
        desk.SelectBus(4);
        TAliasReadout& label = *row.label(desk);
        const std::vector<std::string> before = AllNames(*desk.mixer);
        const QString old = label.text();
        const std::string renamed = row.typed ? row.typed : old.toStdString();
        {
            auto answer = Answer(row.typed);
            QTest::mouseClick(&label, row.button);
            ASSERT_EQ(answer.Answered(), 1) << row.name;
        }
        EXPECT_EQ(label.text().toStdString(), renamed) << row.name;

        // Only the one name of the model changes, and takes the whole name.
        std::vector<std::string> expected = before;
        expected[size_t(int(row.kind) * mixer::kNameSlots + row.index)] = renamed;
        EXPECT_EQ(AllNames(*desk.mixer), expected) << row.name;

        desk.SelectBus(0);
        // An input keeps its name; the others show pipe or bus 0.
        EXPECT_EQ(label.text() == QString::fromStdString(renamed), row.kind == NameKind::Input)
            << row.name;
        desk.SelectBus(4);
        EXPECT_EQ(label.text().toStdString(), renamed) << row.name << ": back on busses 4 and 5";
    }
}

TEST(StripLabels, AnInputsNameIsReadAndSetThroughTheModel) {
    Desk desk(wire::kModelCodeCB12);
    char name[kLabelBytes];
    desk.inputs[11].GetName(name);
    EXPECT_STREQ(name, "IN 12");
    desk.inputs[11].SetName(kLongName);
    EXPECT_EQ(desk.inputs[11].label->text(), kLongName);
    desk.inputs[11].GetName(name);
    EXPECT_STREQ(name, kLongName);
    EXPECT_EQ(desk.mixer->Name(NameKind::Input, 11), kLongName);
}

// A name the session routines give the model reaches the label showing it,
// and no other.
TEST(StripLabels, ANameGivenToTheModelIsShownWhereItsChannelIs) {
    Desk desk(wire::kModelCodeCB8);
    desk.SelectBus(4);
    desk.mixer->SetPipeName(5, "Click");
    desk.mixer->SetBusName(4, "Cue");
    desk.mixer->SetInputName(2, "Kick");
    desk.mixer->SetPipeName(0, "unseen");
    EXPECT_EQ(desk.playback[1].label->text(), "Click");
    EXPECT_EQ(desk.playback[0].label->text(), "PLAY 5");
    EXPECT_EQ(desk.master->labels[0]->text(), "Cue");
    EXPECT_EQ(desk.master->labels[1]->text(), "OUT 6");
    EXPECT_EQ(desk.inputs[2].label->text(), "Kick");
}

}  // namespace
}  // namespace stripstest
