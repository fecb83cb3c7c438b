// Renaming through the channel labels: the label dialog opens on a mouse
// release over a label; an input's name lives in its label alone, a
// playback channel's and a bus's in the name table of the pipe or bus
// shown, whole (21 characters), and comes back when its bus pair does.
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <cstdio>
#include <cstring>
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
    char* (*store)(Desk&);  // the table entry that takes the name; null: none
    Qt::MouseButton button;
    const char* typed;  // null: Cancel
};

const Row kRows[] = {
    {"input 3", [](Desk& d) { return d.inputs[3].label; }, nullptr, Qt::LeftButton, kLongName},
    {"left playback", [](Desk& d) { return d.playback[0].label; },
     [](Desk& d) -> char* { return d.names.pipeNames[4]; }, Qt::LeftButton, kLongName},
    {"right playback", [](Desk& d) { return d.playback[1].label; },
     [](Desk& d) -> char* { return d.names.pipeNames[5]; }, Qt::RightButton, "DAW R"},
    {"left master", [](Desk& d) { return d.master->labels[0]; },
     [](Desk& d) -> char* { return d.names.busNames[4]; }, Qt::LeftButton, kLongName},
    {"right master", [](Desk& d) { return d.master->labels[1]; },
     [](Desk& d) -> char* { return d.names.busNames[5]; }, Qt::RightButton, "Phones"},
    {"left master, cancelled", [](Desk& d) { return d.master->labels[0]; },
     [](Desk& d) -> char* { return d.names.busNames[4]; }, Qt::LeftButton, nullptr},
};

TEST(StripLabels, TheDialogRenamesTheChannelShown) {
    for (const Row& row : kRows) {
        Desk desk(wire::kModelCodeCB8);
        desk.SelectBus(4);
        TAliasReadout& label = *row.label(desk);
        const ConsoleNames before = desk.names;
        const QString old = label.text();
        const std::string renamed = row.typed ? row.typed : old.toStdString();
        {
            auto answer = Answer(row.typed);
            QTest::mouseClick(&label, row.button);
            ASSERT_EQ(answer.Answered(), 1) << row.name;
        }
        EXPECT_EQ(label.text().toStdString(), renamed) << row.name;

        // Only the one entry of the name tables changes, and takes the
        // whole name.
        ConsoleNames expected = before;
        if (row.store) {
            const ptrdiff_t at = row.store(desk) - reinterpret_cast<char*>(&desk.names);
            std::snprintf(reinterpret_cast<char*>(&expected) + at, kLabelBytes, "%s", renamed.c_str());
        }
        EXPECT_EQ(std::memcmp(&desk.names, &expected, sizeof expected), 0) << row.name;

        desk.SelectBus(0);
        // An input keeps its name in its label; the others show pipe or bus 0.
        EXPECT_EQ(label.text() == QString::fromStdString(renamed), !row.store) << row.name;
        desk.SelectBus(4);
        EXPECT_EQ(label.text().toStdString(), renamed) << row.name << ": back on busses 4 and 5";
    }
}

TEST(StripLabels, AnInputsNameIsReadAndSetThroughItsLabel) {
    Desk desk(wire::kModelCodeCB12);
    char name[kLabelBytes];
    desk.inputs[11].GetName(name);
    EXPECT_STREQ(name, "IN 12");
    desk.inputs[11].SetName(kLongName);
    EXPECT_EQ(desk.inputs[11].label->text(), kLongName);
    desk.inputs[11].GetName(name);
    EXPECT_STREQ(name, kLongName);
    EXPECT_STREQ(desk.names.inputNames[11], "IN 12");
}

}  // namespace
}  // namespace stripstest
