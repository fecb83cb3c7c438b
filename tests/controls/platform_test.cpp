#include <QCursor>
#include <QTest>
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "console/controls/aliasdialog.h"
#include "console/controls/gaindialog.h"
#include "platform/bitmaps.h"
#include "platform/datadir.h"
#include "platform/dialogs.h"
#include "platform/keystate.h"
#include "platform/messagebox.h"
#include "tests/support/temp_dir.h"

namespace {

TEST(Platform, MessageBoxAnswererSeesTheBoxAndChoosesTheButton) {
    platform::ScopedMessageBoxAnswer outer([](const platform::MessageBoxRequest&) {
        return QMessageBox::Ok;
    });
    {
        platform::ScopedMessageBoxAnswer inner([](const platform::MessageBoxRequest& r) {
            return r.buttons.testFlag(QMessageBox::No) ? QMessageBox::No : QMessageBox::Ok;
        });
        EXPECT_EQ(platform::ShowMessageBox({nullptr, "Overwrite?", "Mixquill Error",
                                            QMessageBox::Warning, QMessageBox::Yes | QMessageBox::No}),
                  QMessageBox::No);
        ASSERT_EQ(inner.Requests().size(), 1u);
        EXPECT_EQ(inner.Requests()[0].text, "Overwrite?");
        EXPECT_EQ(inner.Requests()[0].caption, "Mixquill Error");
        EXPECT_EQ(inner.Requests()[0].icon, QMessageBox::Warning);
    }
    platform::ShowMessageBox({nullptr, "second", "c", QMessageBox::NoIcon, QMessageBox::Ok});
    EXPECT_EQ(outer.Requests().size(), 1u) << "the outer answerer is back once the inner one ends";
}

TEST(Platform, DialogsOpenCentredOnThePointer) {
    QCursor::setPos(400, 300);
    const QPoint pointer = QCursor::pos();
    std::vector<QRect> seen;
    platform::ScopedDialogAnswer answer([&](QDialog& d) { seen.push_back(d.geometry()); });
    RunGainDialog(nullptr, 0, -60, -6);
    char name[22] = "IN 1";
    RunAliasDialog(nullptr, name);
    ASSERT_EQ(seen.size(), 2u);
    for (const QRect& r : seen) {
        EXPECT_EQ(r.left(), pointer.x() - r.width() / 2);
        EXPECT_EQ(r.top(), pointer.y() - r.height() / 2);
    }
    EXPECT_EQ(seen[0].size(), QSize(130, 79));
    EXPECT_EQ(seen[1].size(), QSize(216, 79));
}

TEST(Platform, DialogLeftOpenByTheAnswererIsRejected) {
    platform::ScopedDialogAnswer answer([](QDialog&) {});
    EXPECT_EQ(RunGainDialog(nullptr, 0, -60, -30), -30);
    EXPECT_EQ(answer.Answered(), 1);
}

TEST(Platform, HeldModifiersOverrideNests) {
    {
        platform::ScopedHeldModifiers shift(Qt::ShiftModifier);
        EXPECT_TRUE(platform::ShiftHeld());
        EXPECT_FALSE(platform::CtrlHeld());
        {
            platform::ScopedHeldModifiers ctrl(Qt::ControlModifier);
            EXPECT_FALSE(platform::ShiftHeld());
            EXPECT_TRUE(platform::CtrlHeld());
        }
        EXPECT_TRUE(platform::ShiftHeld());
    }
}

TEST(Platform, BitmapsByNameInAnyCase) {
    const QImage a = platform::LoadBitmap("FaderThumb");
    EXPECT_EQ(a.size(), QSize(26, 20));
    EXPECT_EQ(a.format(), QImage::Format_RGB32);
    EXPECT_TRUE(platform::HasBitmap("CB8background"));
    EXPECT_THROW(platform::LoadBitmap("nosuchbitmap"), platform::MissingBitmap);
}

TEST(Platform, DataIsFoundInstalledBesideBinOrBesideTheProgram) {
    namespace fs = std::filesystem;
    struct Case {
        const char* name;
        std::vector<const char*> files;  // made under the scratch folder
        const char* found;               // expected under it; empty: none
    };
    const Case cases[] = {
        {"installed", {"usr/share/coralbeam/firmware/list.txt"}, "usr/share/coralbeam/firmware/list.txt"},
        {"build tree", {"usr/bin/firmware/list.txt"}, "usr/bin/firmware/list.txt"},
        {"both: the installed one",
         {"usr/bin/firmware/list.txt", "usr/share/coralbeam/firmware/list.txt"},
         "usr/share/coralbeam/firmware/list.txt"},
        {"another program's share folder", {"usr/share/other/firmware/list.txt"}, ""},
        {"neither", {}, ""},
    };
    for (const Case& c : cases) {
        testsupport::TempDir root;
        for (const char* file : c.files) {
            fs::create_directories((root.Path() / file).parent_path());
            std::ofstream(root.Path() / file) << "x";
        }
        const fs::path program = root.Path() / "usr" / "bin" / "flintmend";
        const fs::path found = platform::FindData("firmware/list.txt", program);
        EXPECT_EQ(found, *c.found ? root.Path() / c.found : fs::path()) << c.name;
    }
    EXPECT_TRUE(platform::DataFolders({}).empty()) << "no program, no folders";
    EXPECT_EQ(platform::CurrentProgram().filename(), "controls_tests");
}

}  // namespace
