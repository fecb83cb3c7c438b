#include <QCursor>
#include <QResource>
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
#include "platform/packedbitmap.h"
#include "tests/support/temp_dir.h"

namespace {

TEST(Platform, MessageBoxAnswererSeesTheBoxAndChoosesTheButton) {
    platform::ScopedMessageBoxAnswer outer([](const platform::MessageBoxRequest&) {
        return QMessageBox::Ok;
    });
    {
        platform::ScopedMessageBoxAnswer inner([](const platform::MessageBoxRequest& r) {
            // The inner answerer picks No whenever No is one of the buttons offered, and it keeps
            // every request so the test can check the text, caption and icon.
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
    // The second box went to the outer answerer, and only that one: the first was handled by the
    // inner one.
    EXPECT_EQ(outer.Requests().size(), 1u) << "the outer answerer is back once the inner one ends";
}

TEST(Platform, DialogsOpenCentredOnThePointer) {
    QCursor::setPos(400, 300);
    // The position is read back, not assumed, in case the platform moves the pointer somewhere
    // other than asked.
    const QPoint pointer = QCursor::pos();
    std::vector<QRect> seen;
    // The answerer only records each dialog's position and size and leaves the dialog open. The
    // next test shows such a dialog is rejected.
    platform::ScopedDialogAnswer answer([&](QDialog& d) { seen.push_back(d.geometry()); });
    RunGainDialog(nullptr, 0, -60, -6);
    char name[22] = "IN 1";
    RunAliasDialog(nullptr, name);
    ASSERT_EQ(seen.size(), 2u);
    for (const QRect& r : seen) {
        // Centred means the left edge is half the width to the left of the pointer; the top edge
        // follows the same rule with the height.
        EXPECT_EQ(r.left(), pointer.x() - r.width() / 2);
        EXPECT_EQ(r.top(), pointer.y() - r.height() / 2);
    }
    EXPECT_EQ(seen[0].size(), QSize(130, 79));
    EXPECT_EQ(seen[1].size(), QSize(216, 79));
}

TEST(Platform, DialogLeftOpenByTheAnswererIsRejected) {
    platform::ScopedDialogAnswer answer([](QDialog&) {});
    // Rejected, the gain dialog returns -30, the last value it was given.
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
            // A nested override replaces the held set instead of adding to it, so Shift is no
            // longer held inside.
            EXPECT_FALSE(platform::ShiftHeld());
            EXPECT_TRUE(platform::CtrlHeld());
        }
        // When the inner scope ends, the outer set is back.
        EXPECT_TRUE(platform::ShiftHeld());
    }
}

TEST(Platform, BitmapsByNameInAnyCase) {
    const QImage a = platform::LoadBitmap("FaderThumb");
    // Loaded bitmaps always come back in RGB32, whatever their name's case.
    EXPECT_EQ(a.size(), QSize(26, 20));
    EXPECT_EQ(a.format(), QImage::Format_RGB32);
    EXPECT_TRUE(platform::HasBitmap("CB8background"));
    EXPECT_THROW(platform::LoadBitmap("nosuchbitmap"), platform::MissingBitmap);
}

// A bitmap is read in place in the resources, once per process: every load
// shares the same pixels, and a control drawing into its copy changes
// neither the artwork nor what the next control loads.
TEST(Platform, BitmapsAreSharedAndReadInPlace) {
    const QImage first = platform::LoadBitmap("VelkKnob");
    EXPECT_EQ(first.constBits(), platform::LoadBitmap("velkknob").constBits());
    const QResource resource(platform::BitmapPath("velkknob"));
    ASSERT_TRUE(resource.isValid());
    // Pixels can only be used in place if the resource is stored uncompressed. They begin right
    // after the packed header.
    EXPECT_EQ(resource.compressionAlgorithm(), QResource::NoCompression);
    EXPECT_EQ(first.constBits(), resource.data() + sizeof(platform::packed::Header));
    EXPECT_TRUE(platform::LoadedBitmaps().contains(QStringLiteral("velkknob")));

    QImage drawnOn = platform::LoadBitmap("velkknob");
    const QRgb original = drawnOn.pixel(3, 5);
    // Flipping the colour bits while keeping alpha at full gives a pixel that must differ. The
    // write lands in a detached copy because of Qt's implicit sharing.
    drawnOn.setPixel(3, 5, ~original | 0xFF000000u);
    EXPECT_NE(drawnOn.pixel(3, 5), original);
    EXPECT_EQ(first.pixel(3, 5), original);
    // Neither the first image nor a fresh load sees the change.
    EXPECT_EQ(platform::LoadBitmap("velkknob").pixel(3, 5), original);
}

// Packed bytes read back as the image packed; anything but one whole packed
// bitmap reads as no image, and pixels off a word boundary are copied.
TEST(Platform, PackedBitmapsReadBackOrNotAtAll) {
    QImage image(5, 3, QImage::Format_RGB888);
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) image.setPixel(x, y, qRgb(40 * x, 80 * y, x ^ y));
    const QByteArray packed = platform::packed::Pack(image);
    const QImage expected = image.convertToFormat(QImage::Format_RGB32);
    // Each pixel takes 4 bytes, so a 5-pixel line is 20 bytes, already on a word boundary, and the
    // image is 60 bytes after the header.
    ASSERT_EQ(packed.size(), qsizetype(sizeof(platform::packed::Header)) + 5 * 3 * 4);
    const auto* bytes = reinterpret_cast<const uchar*>(packed.constData());
    const QImage view = platform::packed::View(bytes, packed.size());
    EXPECT_EQ(view, expected);
    // Read at an aligned address, the view points straight into the packed bytes.
    EXPECT_EQ(view.constBits(), bytes + sizeof(platform::packed::Header));

    QByteArray shifted(1, '\0');
    shifted += packed;
    const auto* off = reinterpret_cast<const uchar*>(shifted.constData()) + 1;
    const QImage copied = platform::packed::View(off, packed.size());
    EXPECT_EQ(copied, expected);
    // One byte further on, the pixels are no longer word-aligned, so View copies them: the image
    // is the same, at a different address.
    EXPECT_NE(copied.constBits(), off + sizeof(platform::packed::Header));

    // Header words: magic, width, height, bytes per line.
    const auto withWord = [&](int word, uint32_t value) {
        QByteArray changed = packed;
        std::memcpy(changed.data() + 4 * word, &value, sizeof value);
        return changed;
    };
    const struct {
        const char* what;
        QByteArray bytes;
    } kBroken[] = {
        {"empty", QByteArray()},
        {"header only", packed.left(sizeof(platform::packed::Header))},
        {"last pixel missing", packed.chopped(1)},
        {"other magic", withWord(0, 0x50434233)},
        {"no width", withWord(1, 0)},
        {"no height", withWord(2, 0)},
        {"taller than the pixels", withWord(2, 4)},
        {"lines shorter than the width", withWord(3, 16)},
        {"lines off a word boundary", withWord(3, 21)},
        {"absurd width", withWord(1, 1u << 20)},
    };
    for (const auto& broken : kBroken)
        EXPECT_TRUE(platform::packed::View(reinterpret_cast<const uchar*>(broken.bytes.constData()),
                                           broken.bytes.size())
                        .isNull())
            << broken.what;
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
        // Each case gets its own fresh folder, so files from one case cannot affect the next.
        testsupport::TempDir root;
        for (const char* file : c.files) {
            fs::create_directories((root.Path() / file).parent_path());
            std::ofstream(root.Path() / file) << "x";
        }
        // The program file itself is never created; only its path is used to find the data.
        const fs::path program = root.Path() / "usr" / "bin" / "flintmend";
        const fs::path found = platform::FindData("firmware/list.txt", program);
        // An empty `found` means FindData must return an empty path. A share folder named for
        // another program does not count, and when both places have the file, the installed one
        // wins.
        EXPECT_EQ(found, *c.found ? root.Path() / c.found : fs::path()) << c.name;
    }
    EXPECT_TRUE(platform::DataFolders({}).empty()) << "no program, no folders";
    // The running program is this test binary.
    EXPECT_EQ(platform::CurrentProgram().filename(), "controls_tests");
}

}  // namespace
