/*
 * Drives the flash-update job end to end against a simulated device and a recording sink, then
 * checks the flash words, progress bars, labels, refusals and counters it leaves behind.
 * FlashJobTest::Run writes an image list into the scratch folder, resets the sink and the wire tap
 * so every count covers one run only, and executes a fresh job. Images come from
 * fltest::WriteImage with headers built by Stamped. Parameter tables cover version refusal, broken
 * image files and the end-of-run summary, and a last test checks that running versions change only
 * after a power cycle.
 */
#include <gtest/gtest.h>

#include "device/wire.h"
#include "flashupdate/core/flashjob.h"
#include "flashupdate/core/messages.h"
#include "flashupdate/core/summary.h"
#include "flashupdate/core/textscan.h"
#include "tests/flashupdate/fixtures.h"

namespace {

using flintmend::Bar;
using flintmend::Label;

// A small region in erased flash: 256 words at 512 KiB, its version word
// two words before its end.
constexpr uint32_t kRegion = 0x80000;
constexpr uint32_t kRegionWords = 256;
// 0x80000 + 256 * 4 - 8 = 0x803F8, the region's second-to-last word; the first test finds the tail
// word right after it.
constexpr uint32_t kVersionAddress = kRegion + kRegionWords * 4 - 8;
constexpr uint32_t kV120 = wire::MakeVersion(1, 2, 0);
constexpr uint32_t kV130 = wire::MakeVersion(1, 3, 0);
constexpr uint32_t kTail = 0xC0DA5A01;

// Kind 1 with the stamp flag set: the job puts `version` and kTail in the region's last two words,
// so a 100-word image still fills out its region of `regionWords` words.
ImageHeader Stamped(uint32_t address, uint32_t version, uint32_t regionWords = kRegionWords) {
    return ImageHeader{1, address, kTail, version, 1, regionWords};
}

class FlashJobTest : public testing::Test {
protected:
    // Writes the list naming `files` (friendly name "Image N") and runs a job.
    void Run(const std::vector<std::string>& files, bool force = false) {
        // One comment line, then ffffffff as vendor and as product (each matches any box), the
        // image count, and a friendly-name line and a file-name line per image.
        std::string list = "; test update\nffffffff\nffffffff\n" + std::to_string(files.size()) + "\n";
        for (size_t i = 0; i < files.size(); ++i) {
            list += "Image " + std::to_string(i + 1) + "\n" + files[i] + "\n";
        }
        dir.Write("VelkFlashList.txt", list);
        // Both are reset before each run, so Writes() and the sink's records cover this run only;
        // CurrentImagesAreCountedAndNotWritten runs twice and relies on it.
        sink = {};
        sim.tap.Clear();
        // A new job for each run replaces the previous one, so its counters never carry over.
        job = std::make_unique<flintmend::CFlashJob>(sim.Device(), sink, "VelkFlashList.txt", force);
        job->Execute();
    }
    void PutFlashWord(uint32_t address, uint32_t word) {
        // An ASSERT in this helper ends only the helper; the calling test goes on after a failed
        // write.
        ASSERT_TRUE(sim.Device().WriteFlash(address, 1, &word));
    }
    size_t Writes() const {
        // Counts write-flash messages on the tap; the tests expect 256 / 64 = 4 of them for one
        // 256-word region.
        return sim.tap.Sent(wire::op::kWriteFlash).size();
    }

    fltest::ScratchDir dir{true};
    fltest::SimDevice sim;
    fltest::RecordingSink sink;
    std::unique_ptr<flintmend::CFlashJob> job;
};

TEST_F(FlashJobTest, OneStampedImageIsProgrammed) {
    auto data = fltest::Pattern(100, 1);
    fltest::WriteImage("fw.dat", Stamped(kRegion, kV130), data);
    Run({"fw"});
    EXPECT_EQ(job->ProcessedCount(), 1);
    EXPECT_EQ(job->UpdatedCount(), 1u);
    EXPECT_EQ(job->AlreadyCurrentCount(), 0u);
    EXPECT_EQ(sink.Label(Label::ImageName), "Image 1");
    EXPECT_EQ(sink.Label(Label::NewVersion), "1.3.0");
    // Erased flash holds no version, and the label prints the erased word as 255.255.255.
    EXPECT_EQ(sink.Label(Label::CurrentVersion), "255.255.255");
    EXPECT_EQ(sink.Max(Bar::Overall), 1.0f);
    EXPECT_EQ(sink.Positions(Bar::Overall), std::vector<int>{1});
    // Words past the image's 100 stay erased; only the stamp at the region's end is written beyond
    // them.
    EXPECT_EQ(sim.sim.FlashWord(kRegion + 99 * 4), data[99]);
    EXPECT_EQ(sim.sim.FlashWord(kRegion + 100 * 4), wire::kErasedWord);
    EXPECT_EQ(sim.sim.FlashWord(kVersionAddress), kV130);
    EXPECT_EQ(sim.sim.FlashWord(kVersionAddress + 4), kTail);
}

// One row of the version table: inFlash goes into the region's version word before the run, image
// is the header's version, stamped sets its stamp flag, force goes to the job, and shownCurrent is
// what the current-version label must read afterwards.
struct VersionCase {
    const char* name;
    uint32_t inFlash;  // kErasedWord: leave the version word erased
    uint32_t image;
    bool stamped;
    bool force;
    bool refused;
    const char* shownCurrent;
};
// Test names and failure messages show the case by its name.
void PrintTo(const VersionCase& c, std::ostream* os) { *os << c.name; }

// A refusal needs all three of a stamped image, a version below the one in flash, and no force.
// OlderOnlyInLowBits shows MakeVersion's fourth part counts in the comparison; ErasedCountsAsZero
// lets 0.0.1 through though the label prints 255.255.255; UnstampedNeverRefused still reads and
// shows the current 9.9.9.
const VersionCase kVersionCases[] = {
    {"Older", kV120, wire::MakeVersion(1, 1, 0), true, false, true, ""},
    {"OlderOnlyInLowBits", wire::MakeVersion(1, 2, 0, 5), kV120, true, false, true, ""},
    {"Equal", kV120, kV120, true, false, false, "1.2.0"},
    {"Newer", kV120, kV130, true, false, false, "1.2.0"},
    {"OlderButForced", kV130, kV120, true, true, false, "1.3.0"},
    {"ErasedCountsAsZero", wire::kErasedWord, wire::MakeVersion(0, 0, 1), true, false, false,
     "255.255.255"},
    {"UnstampedNeverRefused", wire::MakeVersion(9, 9, 9), kV120, false, false, false, "9.9.9"},
};

class VersionTest : public FlashJobTest, public testing::WithParamInterface<VersionCase> {};

TEST_P(VersionTest, RefusesOnlyAnOlderStampedImageWithoutForce) {
    const VersionCase& c = GetParam();
    // Flash starts erased, so the erased row needs no write.
    if (c.inFlash != wire::kErasedWord) PutFlashWord(kVersionAddress, c.inFlash);
    ImageHeader header = Stamped(kRegion, c.image);
    // Overrides Stamped's flag for the unstamped row.
    header.stampFlag = c.stamped ? 1 : 0;
    fltest::WriteImage("fw.dat", header, fltest::Pattern(100, 2));
    // The list names the file with its .dat, which ImageFileName keeps as it is.
    Run({"fw.dat"}, c.force);
    if (c.refused) {
        ASSERT_EQ(sink.refusals.size(), 1u);
        EXPECT_EQ(sink.refusals[0], "Box has version 1.2.0, program files\nare out of date.  "
                                    "Download new versons\nfrom www.velk-audio.example.");
        // A refusal asks the window to close once, ends on an invalid-image status naming the
        // listed file, and comes before any write.
        EXPECT_EQ(sink.closeRequests, 1);
        EXPECT_EQ(sink.LastStatus(), "Invalid image fw.dat");
        EXPECT_EQ(Writes(), 0u);
        EXPECT_EQ(job->ProcessedCount(), 0);
    } else {
        EXPECT_TRUE(sink.refusals.empty());
        EXPECT_EQ(sink.closeRequests, 0);
        EXPECT_EQ(job->UpdatedCount(), 1u);
        EXPECT_EQ(sink.Label(Label::NewVersion), textscan::FormatVersion(c.image));
    }
    // Refused rows expect an empty label: the job stops before showing the current version.
    EXPECT_EQ(sink.Label(Label::CurrentVersion), c.shownCurrent);
}

INSTANTIATE_TEST_SUITE_P(Versions, VersionTest, testing::ValuesIn(kVersionCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(FlashJobTest, RefusalForgetsEarlierUpdatesSoNoRestartIsAsked) {
    fltest::WriteImage("a.dat", Stamped(0x90000, kV130), fltest::Pattern(10, 3));
    // Image b's region already holds 1.3.0, so b (1.2.0, stamped) is refused after a at 0x90000
    // was written; UpdatedCount drops back to 0 while ProcessedCount keeps a.
    PutFlashWord(kVersionAddress, kV130);
    fltest::WriteImage("b.dat", Stamped(kRegion, kV120), fltest::Pattern(10, 4));
    Run({"a", "b"});
    EXPECT_EQ(sink.refusals.size(), 1u);
    EXPECT_EQ(job->UpdatedCount(), 0u);
    EXPECT_EQ(job->ProcessedCount(), 1);
    EXPECT_EQ(sim.sim.FlashWord(0x90000), fltest::Pattern(10, 3)[0]) << "the first stays written";
}

TEST_F(FlashJobTest, CurrentImagesAreCountedAndNotWritten) {
    std::vector<std::string> names = {"a", "b", "c"};
    // Regions start 0x10000 bytes apart and each spans 1 KiB, so the three never overlap.
    for (uint32_t i = 0; i < 3; ++i) {
        fltest::WriteImage(names[i] + ".dat", Stamped(0x40000 + i * 0x10000, kV130),
                           fltest::Pattern(70, i));
    }
    Run(names);
    ASSERT_EQ(job->UpdatedCount(), 3u) << sink.LastStatus();
    // The second run finds every version word at 1.3.0: nothing is written, yet the overall bar
    // still steps once per image.
    Run(names);
    EXPECT_EQ(job->ProcessedCount(), 3);
    EXPECT_EQ(job->UpdatedCount(), 0u);
    EXPECT_EQ(job->AlreadyCurrentCount(), 3u);
    EXPECT_EQ(Writes(), 0u);
    EXPECT_EQ(sink.Positions(Bar::Overall), (std::vector<int>{1, 2, 3}));
}

// One broken entry placed between two good ones; statuses are compared with the tail of the sink's
// status history.
struct ImageFault {
    const char* name;
    std::string fileContent;  // empty: no file at all
    const std::vector<std::string> statuses;  // the last texts on the status label
};
// Test names and failure messages show the case by its name.
void PrintTo(const ImageFault& c, std::ostream* os) { *os << c.name; }

// The tabs join "1", "80000" and "4" into one word that keeps only 1, so the header lacks the
// address and length the text seems to give; parsing succeeds and validation fails.
std::string TabImage() {
    std::string t = "1651 1 0 0 0\n1\t80000\t4";
    for (int i = 0; i < 70; ++i) t += " 0";
    return t;
}

// Each fault stops the job at a different step: an absent file when opening (named as listed,
// without .dat), a wrong signature when parsing, a tab-joined header when validating, and an
// unreadable version word at the two version statuses.
const ImageFault kImageFaults[] = {
    {"Missing", "", {"Reading image file", "Could not open firmware image img"}},
    {"BadSignature", "1650 1 0 0 0 1 2", {"Reading image file", "Could not parse img"}},
    {"TabSeparated", TabImage(), {"Reading image file", "Invalid image img"}},
    // Unstamped with a region reaching past the flash: its version word
    // cannot be read.
    {"VersionUnreadable", fltest::ImageText({0, 0x80000, 1, 0, 0, 0, 0, 0x100000}, {7}),
     {"Reading image file", msg::kCurrentUnreadable, msg::kVersionUnreadable}},
};

class ImageFaultTest : public FlashJobTest, public testing::WithParamInterface<ImageFault> {};

TEST_P(ImageFaultTest, StopsBeforeTheFlashIsTouched) {
    const ImageFault& c = GetParam();
    fltest::WriteImage("good.dat", Stamped(0x90000, kV130), fltest::Pattern(10, 5));
    if (!c.fileContent.empty()) dir.Write("img.dat", c.fileContent);
    // The list is good, faulty, good: the job stops at the fault, so the third entry is never
    // processed.
    Run({"good", "img", "good"});
    auto statuses = sink.Statuses();
    ASSERT_GE(statuses.size(), c.statuses.size());
    // Only the last c.statuses.size() texts are compared; the earlier ones belong to the first
    // image.
    EXPECT_EQ(std::vector<std::string>(statuses.end() - long(c.statuses.size()), statuses.end()),
              c.statuses);
    EXPECT_EQ(job->ProcessedCount(), 1);
    EXPECT_EQ(job->UpdatedCount(), 1u);
    // Only the first image wrote, 256 / 64 = 4 times.
    EXPECT_EQ(Writes(), kRegionWords / 64) << "only the first image was written";
}

INSTANTIATE_TEST_SUITE_P(Images, ImageFaultTest, testing::ValuesIn(kImageFaults),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(FlashJobTest, ListFailureTouchesNoFlash) {
    sink = {};
    flintmend::CFlashJob failing(sim.Device(), sink, "absent.txt", false);
    // The tap is cleared after construction, so only traffic from Execute is checked; a missing
    // list yields the single open-failure status and no block traffic.
    sim.tap.Clear();
    failing.Execute();
    EXPECT_EQ(sink.Statuses(), std::vector<std::string>{msg::kListOpen});
    EXPECT_TRUE(sim.tap.Blocks().empty());
    EXPECT_EQ(failing.ImageCount(), 0);
}

// Inputs to BuildSummary (listed count, processed, updated, already current) and the expected
// outcome: results shown, run failed, restart prompt, status text.
struct SummaryCase {
    const char* name;
    int count, processed;
    uint32_t updated, current;
    bool shown, failed, restart;
    const char* text;
};
// Test names and failure messages show the case by its name.
void PrintTo(const SummaryCase& c, std::ostream* os) { *os << c.name; }

// Counts are spelled out in the text. failed is set when fewer were processed than listed,
// restartPrompt only when something was updated; counts of 0, 16 (the list loader reads "10" as 16
// and refuses it) and -1 show no results.
const SummaryCase kSummaries[] = {
    {"OneProgrammed", 1, 1, 1, 0, true, false, true, "Flash update complete for one image."},
    {"ThreeCurrent", 3, 3, 0, 3, true, false, false, "Flash update complete for three images."},
    {"SecondOfTwoFailed", 2, 1, 1, 0, true, true, true,
     "Attempted to update two images\nFlash update unsuccessful"},
    {"FirstOfEightFailed", 8, 0, 0, 0, true, true, false,
     "Attempted to update eight images\nFlash update unsuccessful"},
    {"NoImages", 0, 0, 0, 0, false, false, false, ""},
    {"RejectedCount", 16, 0, 0, 0, false, false, false, ""},
    {"NegativeCount", -1, 0, 0, 0, false, false, false, ""},
};

class SummaryTest : public testing::TestWithParam<SummaryCase> {};

TEST_P(SummaryTest, TextAndPrompt) {
    const SummaryCase& c = GetParam();
    auto s = flintmend::BuildSummary(c.count, c.processed, c.updated, c.current);
    EXPECT_EQ(s.showResults, c.shown);
    EXPECT_EQ(s.failed, c.failed);
    EXPECT_EQ(s.restartPrompt, c.restart);
    EXPECT_EQ(s.statusText, c.text);
    // The count texts matter only when results are shown.
    if (c.shown) {
        EXPECT_EQ(s.updatedText, std::to_string(c.updated));
        EXPECT_EQ(s.currentText, std::to_string(c.current));
    }
}

INSTANTIATE_TEST_SUITE_P(Summaries, SummaryTest, testing::ValuesIn(kSummaries),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(RunningVersions, MatchOnlyAfterThePowerCycle) {
    fltest::SimDevice sim;
    CVelk1394& device = sim.Device();
    // Both version words get 1.3.0: the sector holding each is erased and the device polled ready
    // before the one-word write.
    for (uint32_t address : {wire::kFirmwareVersionAddress, wire::kFirmwareVersion2Address}) {
        ASSERT_TRUE(device.EraseFlash(wire::SectorStart(address)));
        ASSERT_TRUE(device.WaitFlashReady());
        ASSERT_TRUE(device.WriteFlash(address, 1, &kV130));
    }
    // Flash now holds 1.3.0, but the box keeps running what it booted with, so the check fails.
    EXPECT_FALSE(flintmend::CheckRunningVersions(device)) << "still running 1.2.0";
    sim.sim.PowerCycle();
    // After the power cycle the old handle is not reused: a new list finds the box again over the
    // same tap.
    CVelk1394List fresh(sim.tap);
    ASSERT_EQ(fresh.Count(), 1);
    fresh.GetDevice(0)->Open();
    EXPECT_EQ(fresh.GetDevice(0)->FirmwareVersion(), kV130);
    EXPECT_TRUE(flintmend::CheckRunningVersions(*fresh.GetDevice(0)));
}

}  // namespace
