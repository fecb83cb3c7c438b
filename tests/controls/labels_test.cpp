/*
 * Tests the dialog that edits an input's label and the two kinds of label shown on the console. A
 * scoped answerer stands in for the user: when RunAliasDialog opens the dialog, the answerer
 * receives it, types into the "AliasEdit" field or presses its buttons, and the test then checks
 * what ended up in the caller's char buffer, including the bytes just past it. The readout tests
 * check the caption round trip through a fixed-size buffer, the hand-off to the click handler,
 * line wrapping, and that names are drawn literally. The caption-label tests compare each frame
 * index with the matching 31-pixel frame of its bitmap strip.
 */
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <cstring>
#include <gtest/gtest.h>

#include "console/controls/aliasdialog.h"
#include "console/controls/aliasreadout.h"
#include "console/controls/artwork.h"
#include "console/controls/captionlabel.h"
#include "pixels.h"
#include "platform/dialogs.h"

namespace {

// Edits the label in the dialog: clears it, types `typed`, ends with `end`.
platform::DialogAnswerer Typing(const char* typed, Qt::Key end, QString* edited = nullptr) {
    // The answerer runs while the dialog is open. Whatever key it presses last (Return or Escape)
    // decides whether the edit is kept.
    return [=](QDialog& d) {
        auto* edit = d.findChild<QLineEdit*>("AliasEdit");
        ASSERT_NE(edit, nullptr);
        // Selecting all and deleting it empties the field, so the typed text replaces the initial
        // label instead of adding to it.
        edit->selectAll();
        QTest::keyClick(edit, Qt::Key_Delete);
        // Character by character, as a keyboard layout would deliver them.
        for (const QChar c : QString::fromUtf8(typed))
            QTest::sendKeyEvent(QTest::Click, edit, Qt::Key_unknown, QString(c), Qt::NoModifier);
        // The text is captured before the closing key, so a test can see what the field accepted
        // apart from what was written back to the buffer.
        if (edited) *edited = edit->text();
        QTest::keyClick(edit, end);
    };
}

TEST(AliasDialog, EditsTheLabelWithinItsLimit) {
    struct Row {
        const char* typed;
        Qt::Key end;
        const char* result;
    };
    // The field takes up to 21 characters and refuses a 22nd. An empty label is allowed. Escape
    // discards the edit and leaves the old label.
    const Row rows[] = {
        {"Kick drum", Qt::Key_Return, "Kick drum"},
        {"abcdefghijklmnopqrstu", Qt::Key_Return, "abcdefghijklmnopqrstu"},  // 21
        {"abcdefghijklmnopqrstuv", Qt::Key_Return, "abcdefghijklmnopqrstu"}, // 22nd refused
        {"", Qt::Key_Return, ""},
        {"Snare", Qt::Key_Escape, "IN 3"},
    };
    for (const Row& r : rows) {
        // The buffer is bigger than a label so that the bytes past it can be checked. The name
        // ends at byte 4; every byte from 5 up is 'X'.
        char buffer[25] = "IN 3";
        std::memset(buffer + 5, 'X', sizeof buffer - 5);  // what lies past the name
        platform::ScopedDialogAnswer answer(Typing(r.typed, r.end));
        // RunAliasDialog hands back the buffer it was given.
        EXPECT_EQ(RunAliasDialog(nullptr, buffer), buffer);
        EXPECT_EQ(answer.Answered(), 1);
        EXPECT_STREQ(buffer, r.result) << r.typed;
        // A label is 21 characters plus its terminator; byte 22 is the first one the dialog must
        // never touch, even when the 22nd character is refused.
        EXPECT_EQ(buffer[22], 'X') << "nothing is written past the 22 bytes of a label";
    }
}

TEST(AliasDialog, CancelButtonKeepsTheLabel) {
    char buffer[22] = "Vocals";
    platform::ScopedDialogAnswer answer([](QDialog& d) {
        // Setting the text directly skips the key handling; the Cancel button must still throw the
        // change away.
        d.findChild<QLineEdit*>("AliasEdit")->setText("Other");
        QTest::mouseClick(d.findChild<QPushButton*>("CancelButton"), Qt::LeftButton);
    });
    RunAliasDialog(nullptr, buffer);
    EXPECT_STREQ(buffer, "Vocals");
}

TEST(AliasDialog, InitialTextLongerThanALabelComesBackCut) {
    char buffer[40] = "a name far longer than any label can be";
    platform::ScopedDialogAnswer answer(
        [](QDialog& d) { QTest::mouseClick(d.findChild<QPushButton*>("CancelButton"), Qt::LeftButton); });
    RunAliasDialog(nullptr, buffer);
    // Even when cancelled, a starting text longer than a label comes back shortened to kLabelChars
    // characters.
    EXPECT_EQ(std::strlen(buffer), kLabelChars);
}

TEST(AliasDialog, OnlySingleByteCharactersCanBeTyped) {
    char buffer[22] = "";
    QString edited;
    // The two-byte UTF-8 character must be accepted and the three-byte one refused. The accepted
    // character is stored in the buffer as a single byte.
    platform::ScopedDialogAnswer answer(Typing("Gitarre \xC3\xA4 \xE2\x82\xAC", Qt::Key_Return, &edited));
    RunAliasDialog(nullptr, buffer);
    EXPECT_EQ(edited, QString::fromUtf8("Gitarre \xC3\xA4 "));
    EXPECT_STREQ(buffer, "Gitarre \xE4 ");
}

TEST(AliasReadout, AnyButtonReleaseCallsTheHandlerWithItsStore) {
    QWidget window;
    TAliasReadout label(&window, true);
    char store[22] = "IN 1";
    label.nameStore = store;
    label.clickContext = &label;
    std::vector<std::pair<void*, char*>> calls;
    // The handler only records each call, so the test can check how many calls there were and what
    // each one received.
    label.clickHandler = [&](void* context, char* names) { calls.push_back({context, names}); };
    window.show();
    // A right click counts as well as a left one: two clicks must make two calls.
    QTest::mouseClick(&label, Qt::RightButton);
    QTest::mouseClick(&label, Qt::LeftButton);
    ASSERT_EQ(calls.size(), 2u);
    EXPECT_EQ(calls[0].first, &label);
    // The handler gets clickContext and the readout's own nameStore pointer, not a copy.
    EXPECT_EQ(calls[0].second, store);
}

TEST(AliasReadout, CaptionRoundTripsWithinALabel) {
    QWidget window;
    TAliasReadout label(&window, false);
    // A readout built with `false` takes this fixed position and size.
    EXPECT_EQ(label.geometry(), QRect(7, 495, 26, 15));
    struct Row {
        const char* set;
        const char* got;
    };
    const Row rows[] = {{"Bass", "Bass"}, {"", ""}, {"B\xE4sse", "B\xE4sse"},
                        {"0123456789012345678901234", "012345678901234567890"}};
    for (const Row& r : rows) {
        char buffer[22];
        // Filling the buffer with 'X' first means GetCaption has to write its own terminator, or
        // the string check fails.
        std::memset(buffer, 'X', sizeof buffer);
        label.SetCaption(r.set);
        label.GetCaption(buffer);
        EXPECT_STREQ(buffer, r.got);
    }
}

TEST(AliasReadout, LongLabelWrapsOntoASecondLine) {
    QWidget window;
    TAliasReadout label(&window, true);
    label.setGeometry(16, 87, 40, 30);
    label.SetCaption("Overhead L");
    const int oneLine = label.fontMetrics().height();
    // "Overhead L" does not fit on one line of a 40-pixel label, so the height needed at that
    // width is more than one line.
    EXPECT_GT(label.heightForWidth(40), oneLine);
}

TEST(AliasReadout, ShowsANameLiterallyEvenWhenItLooksLikeMarkup) {
    // A name is what the user typed, angle brackets included.
    struct Row {
        const char* name;
        const char* withoutMarkup;  // what markup would leave of it
    };
    const Row rows[] = {{"<Guitar>", ""}, {"<i></i>Bass", "Bass"}, {"<br>Keys", "Keys"}};
    QWidget window;
    window.resize(100, 100);
    TAliasReadout label(&window, true);
    label.setGeometry(16, 20, 60, 30);
    window.show();
    for (const Row& r : rows) {
        // The stripped text is drawn first as the reference. If the name were read as markup, it
        // would be drawn exactly the same.
        label.SetCaption(r.withoutMarkup);
        const QImage stripped = Drawn(label);
        label.SetCaption(r.name);
        EXPECT_NE(Drawn(label), stripped) << r.name;
    }
}

TEST(CaptionLabels, ShowTheFrameOfTheBusPair) {
    struct Row {
        const char* resource;
        bool pipes;
    };
    const Row rows[] = {{"cb8pipes", true}, {"cb12busses", false}};
    for (const Row& r : rows) {
        QWidget window;
        CCaptionLabel* label = r.pipes ? static_cast<CCaptionLabel*>(new CPipeLabel(&window))
                                       : new CBusLabel(&window);
        // Each kind of caption label places itself; the two positions differ by one pixel across
        // and 18 down.
        EXPECT_EQ(label->geometry(), r.pipes ? QRect(551, 149, 105, 31) : QRect(552, 167, 105, 31));
        label->LoadSource(r.resource);
        window.show();
        const QImage strip = Bitmap(r.resource);
        // The frames are visited out of order, so a move back to a lower frame is checked too.
        for (int frame : {0, 4, 2}) {
            label->SetFrameIndex(frame);
            EXPECT_EQ(Drawn(*label), artwork::Frame(strip, frame, 31)) << r.resource << frame;
        }
    }
}

}  // namespace
