// Flintmend's own options and its --screenshot, against in-process
// simulated interfaces.
#include <gtest/gtest.h>

#include <QImage>

#include "device/wire.h"
#include "flashupdate/commandline.h"
#include "flashupdate/core/messages.h"
#include "flashupdate/screenshot.h"
#include "sim/inprocess_link.h"
#include "sim/interface.h"
#include "tests/flashupdate/fixtures.h"
#include "tools/flashimage/flashimage.h"

namespace {

using flintmend::CommandLine;
using Words = std::vector<std::string>;

// One parse case: error holds a fragment the message must contain, or is empty when the arguments
// must be accepted; rest is what the parser leaves for the window.
struct LineCase {
    const char* name;
    Words args;
    const char* error;  // empty: accepted
    Words rest;
};

TEST(FlintmendCommandLine, TakesItsOwnOptionsAndLeavesTheWindowsArguments) {
    const LineCase cases[] = {
        {"nothing", {}, "", {}},
        {"list and auto", {"update.txt", "auto"}, "", {"update.txt", "auto"}},
        {"auto alone stays the list", {"auto"}, "", {"auto"}},
        {"screenshot among them", {"list.txt", "--screenshot", "w.png", "auto"}, "", {"list.txt", "auto"}},
        {"sample with auto", {"--sample", "auto"}, "", {"auto"}},
        {"sample and a list", {"--sample", "list.txt"}, "--sample brings its own list; list.txt", {}},
        {"screenshot without a file", {"--screenshot"}, "--screenshot needs a file", {}},
        {"screenshot with an empty file", {"--screenshot", ""}, "--screenshot needs a file", {}},
        {"misspelt option", {"--sampel"}, "unknown option --sampel", {}},
    };
    for (const LineCase& c : cases) {
        CommandLine line;
        std::string error;
        const bool ok = flintmend::ParseCommandLine(c.args, line, error);
        // An empty error text means the case expects success, so ok is compared with whether its
        // first character is the terminator.
        EXPECT_EQ(ok, *c.error == '\0') << c.name << ": " << error;
        if (!ok) {
            // The match is by substring, so the case only needs part of the message.
            EXPECT_NE(error.find(c.error), std::string::npos) << c.name << ": " << error;
            continue;
        }
        // rest is checked only on success; for example list.txt, --screenshot, w.png, auto leaves
        // list.txt and auto, so both the option and its file are taken out.
        EXPECT_EQ(line.rest, c.rest) << c.name;
    }
    CommandLine line;
    std::string error;
    // A second parse with every flag checks what the table does not: the screenshot file, and that
    // -h sets help alongside the others.
    ASSERT_TRUE(flintmend::ParseCommandLine({"--screenshot", "w.png", "--sample", "-h", "--version"}, line, error));
    EXPECT_EQ(line.screenshot, "w.png");
    EXPECT_TRUE(line.sample && line.help && line.version);
}

TEST(FlintmendCommandLine, HelpNamesTheSampleFolderOrSaysItIsMissing) {
    const std::string found = flintmend::HelpText("/opt/cb/share/coralbeam/firmware");
    EXPECT_NE(found.find("The sample update: /opt/cb/share/coralbeam/firmware\n"), std::string::npos);
    EXPECT_NE(found.find(flintmend::kUsage), std::string::npos);
    // An empty folder argument makes the help say the sample is not found.
    EXPECT_NE(flintmend::HelpText({}).find("not found"), std::string::npos);
}

// The window on simulated interfaces, in a folder holding the sample update.
class UpdaterScreenshot : public testing::Test {
protected:
    // dir is built before this body runs and, being entered, is the current folder; the sample
    // update stamped 1.3.0 is written into it.
    UpdaterScreenshot() {
        std::string error;
        if (!flashimage::WriteSampleUpdate(dir.Path().string(), wire::MakeVersion(1, 3, 0), error))
            ADD_FAILURE() << error;
    }
    // Each shot gets its own in-process link over the given interfaces, where an empty list means
    // no hardware; the writer's exit code is returned.
    int Shoot(const QStringList& args, std::vector<coralsim::Interface*> interfaces) {
        driver::InProcessLink link(std::move(interfaces));
        return WriteUpdaterScreenshot(args, link, picture);
    }

    fltest::ScratchDir dir{true};
    coralsim::Interface sim{coralsim::Model::CB8, "cb8"};
    // Built from dir, which is declared above and is therefore already created when this
    // initializer runs.
    QString picture = QString::fromStdString(dir / "window.png");
};

TEST_F(UpdaterScreenshot, ShowsTheWindowAsItOpensAndWritesNothingToFlash) {
    const uint32_t before = sim.FlashWord(wire::kFirmwareVersionAddress);
    // No arguments means no auto, so the window is only shown.
    ASSERT_EQ(Shoot({}, {&sim}), 0);
    const QImage image(picture);
    EXPECT_EQ(image.size(), QSize(331, 342));
    // The version word is unchanged, so opening the window alone wrote nothing.
    EXPECT_EQ(sim.FlashWord(wire::kFirmwareVersionAddress), before);
}

TEST_F(UpdaterScreenshot, WithAutoRunsTheUpdateOnceAndShowsTheSummary) {
    ASSERT_EQ(Shoot({"auto"}, {&sim}), 0);
    EXPECT_FALSE(QImage(picture).isNull());
    // Both firmware version words now hold the sample's 1.3.0, so the update reached both regions.
    EXPECT_EQ(sim.FlashWord(wire::kFirmwareVersionAddress), wire::MakeVersion(1, 3, 0));
    EXPECT_EQ(sim.FlashWord(wire::kFirmwareVersion2Address), wire::MakeVersion(1, 3, 0));
}

TEST_F(UpdaterScreenshot, NoInterfaceOrAFileThatCannotBeWrittenFails) {
    testing::internal::CaptureStderr();
    // No interfaces gives exit code 1, the no-hardware message on stderr, and no readable picture.
    EXPECT_EQ(Shoot({}, {}), 1);
    EXPECT_NE(testing::internal::GetCapturedStderr().find(msg::kNoHardware), std::string::npos);
    EXPECT_FALSE(QImage(picture).width() > 0);
    // A path inside a folder that does not exist makes the write fail even with an interface
    // present.
    picture = QString::fromStdString(dir / "no-such-folder/window.png");
    testing::internal::CaptureStderr();
    EXPECT_EQ(Shoot({}, {&sim}), 1);
    EXPECT_NE(testing::internal::GetCapturedStderr().find("cannot write"), std::string::npos);
}

}  // namespace
