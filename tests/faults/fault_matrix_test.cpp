// The fault matrix: the console and the updater against a coralsim daemon
// of their own while the interface misbehaves at one exact point. Each row
// names the operation, the fault, where it strikes, and what must hold
// afterwards. After every row, beyond what the row states: the operation
// and the close returned (the link's two-second reply limit and the
// device's retry and flash-wait limits bound them), the flash file is
// whole, and the earlier session file is whole with a good CRC.
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <unistd.h>

#include <QTest>
#include <csignal>
#include <filesystem>
#include <fstream>

#include "console/controls/bmpfader.h"
#include "console/units/gainunits.h"
#include "console/controls/mute.h"
#include "console/sessions/sessionfiles.h"
#include "console/sessions/sessionrecord.h"
#include "console/shell/consoleform.h"
#include "flashupdate/core/flashjob.h"
#include "platform/filedialogs.h"
#include "tests/faults/rig.h"
#include "tools/flashimage/flashimage.h"

namespace {

namespace fs = std::filesystem;
using namespace faulttest;
using std::chrono::milliseconds;
using std::chrono::seconds;

enum class Action { FaderDrag, BusSwitch, SaveFile, LoadFile, Close, MuteClick, KeepRunning, Update };
enum class Fault { Unplug, UnplugReplug, PowerCycle, Busy9, Busy10, FlashNeverReady, KillDaemon, DiskFull };
// What a console starting after the case shows as the first input's name:
// the flash session before the case, the one the case's console stored, or
// the default name (quietly for an erased area, with the CRC box for a
// damaged one).
enum class Flash { Earlier, Newer, DefaultsQuiet, DefaultsWithCrcBox, NotAConsoleCase };

struct Case {
    const char* name;
    Action action;
    Fault fault;
    wire::Op at;  // the fault strikes just before request number `nth` of this operation
    int nth;
    Flash flash;
    const char* mustHold;  // in words, for the report of a failing row
};

// The close stores the session as: erase, a ready wait, then 32 blocks each
// followed by a ready wait (one poll each while the flash has no delay).
const Case kCases[] = {
    {"console_unplug_during_fader_drag", Action::FaderDrag, Fault::Unplug, wire::op::kSetMonitorGain, 1,
     Flash::Earlier, "no crash; nothing stored at close; the earlier flash session stays"},
    {"console_unplug_during_bus_switch", Action::BusSwitch, Fault::Unplug, wire::op::kGetMonitorGain, 5,
     Flash::Earlier, "no crash; the earlier flash session stays"},
    {"console_unplug_during_save", Action::SaveFile, Fault::Unplug, wire::op::kGetMonitorGain, 40,
     Flash::Earlier, "the session file is whole with a good CRC; the earlier flash session stays"},
    {"console_unplug_during_load", Action::LoadFile, Fault::Unplug, wire::op::kSetMonitorGain, 30,
     Flash::Earlier, "the loaded file is untouched; the earlier flash session stays"},
    {"console_unplug_before_close_erase", Action::Close, Fault::Unplug, wire::op::kEraseFlash, 1,
     Flash::Earlier, "the close ends; nothing erased, the earlier flash session stays"},
    {"console_unplug_before_first_block", Action::Close, Fault::Unplug, wire::op::kWriteFlash, 1,
     Flash::DefaultsQuiet, "the close ends; the erased area gives the default names"},
    {"console_unplug_mid_store", Action::Close, Fault::Unplug, wire::op::kWriteFlash, 17,
     Flash::DefaultsWithCrcBox, "the close ends; half a record is refused by its CRC, defaults shown"},
    {"console_unplug_before_last_wait", Action::Close, Fault::Unplug, wire::op::kGetFlashReady, 33,
     Flash::Newer, "all 32 blocks were written: the new session is there"},
    {"console_busy_9_times", Action::MuteClick, Fault::Busy9, wire::op::kSetMonitorMute, 1,
     Flash::Newer, "retried: the interface and the button both say muted"},
    {"console_busy_10_times", Action::MuteClick, Fault::Busy10, wire::op::kSetMonitorMute, 1,
     Flash::Newer, "given up: the interface keeps unmuted and the button shows it once re-read"},
    {"console_flash_never_ready_at_close", Action::Close, Fault::FlashNeverReady, wire::op::kEraseFlash, 1,
     Flash::DefaultsQuiet, "the close ends after the erase's ready wait; nothing written"},
    {"console_power_cycle_while_running", Action::KeepRunning, Fault::PowerCycle, wire::op::kGetMeters, 1,
     Flash::Newer, "the console goes offline and reconnects; its close stores the new session"},
    {"console_replug_while_running", Action::KeepRunning, Fault::UnplugReplug, wire::op::kGetMeters, 1,
     Flash::Newer, "the console goes offline and reconnects; its close stores the new session"},
    {"console_daemon_killed_mid_session", Action::KeepRunning, Fault::KillDaemon, wire::op::kGetMeters, 1,
     Flash::Earlier, "the console survives the dead server offline; after a restart the earlier session is there"},
    {"console_disk_full_during_save", Action::SaveFile, Fault::DiskFull, wire::op::kGetMonitorGain, 1,
     Flash::Newer, "the save fails with a box; the earlier file stays whole and unchanged"},
    {"updater_unplug_during_read", Action::Update, Fault::Unplug, wire::op::kReadFlash, 10,
     Flash::NotAConsoleCase, "the update stops; a rerun completes and the versions read back 1.3.0"},
    {"updater_unplug_during_erase", Action::Update, Fault::Unplug, wire::op::kEraseFlash, 2,
     Flash::NotAConsoleCase, "the update stops; a rerun completes and the versions read back 1.3.0"},
    {"updater_unplug_during_write", Action::Update, Fault::Unplug, wire::op::kWriteFlash, 100,
     Flash::NotAConsoleCase, "the update stops; a rerun completes and the versions read back 1.3.0"},
    {"updater_power_cycle_during_write", Action::Update, Fault::PowerCycle, wire::op::kWriteFlash, 100,
     Flash::NotAConsoleCase, "the update ends; a rerun completes and the versions read back 1.3.0"},
    {"updater_flash_never_ready", Action::Update, Fault::FlashNeverReady, wire::op::kEraseFlash, 1,
     Flash::NotAConsoleCase, "the update stops after one ready wait; a rerun completes, versions 1.3.0"},
};

void PrintTo(const Case& c, std::ostream* os) { *os << c.name; }

class FaultMatrix : public testing::TestWithParam<Case> {
protected:
    void SetUp() override {
        std::string error;
        ASSERT_TRUE(rig.Start(error)) << error;
    }

    // The fault, run by the tap on the console's own thread.
    std::function<void()> FaultAction(Fault fault) {
        e2e::SimDaemon& sim = rig.Sim();
        switch (fault) {
            case Fault::Unplug: return [&sim] { sim.Ctl({"unplug", kInterface}); };
            case Fault::UnplugReplug:
                return [&sim] {
                    sim.Ctl({"unplug", kInterface});
                    sim.Ctl({"replug", kInterface});
                };
            case Fault::PowerCycle: return [&sim] { sim.Ctl({"power-cycle", kInterface}); };
            case Fault::Busy9: return [&sim] { sim.Ctl({"busy", kInterface, "9", "driver"}); };
            case Fault::Busy10: return [&sim] { sim.Ctl({"busy", kInterface, "10", "driver"}); };
            case Fault::FlashNeverReady:
                return [&sim] { sim.Ctl({"flash-delay", kInterface, "3600000"}); };
            case Fault::KillDaemon: return [&sim] { sim.Kill(); };
            case Fault::DiskFull: return [] {};  // set around the save itself
        }
        return [] {};
    }

    // Back to a working interface, as the user would get it back.
    void Recover(Fault fault) {
        e2e::SimDaemon& sim = rig.Sim();
        if (fault == Fault::KillDaemon) {
            std::string error;
            ASSERT_TRUE(sim.Start({"cb8"}, error)) << error;
        }
        if (fault == Fault::Unplug) sim.Ctl({"replug", kInterface});
        if (fault == Fault::FlashNeverReady) {
            sim.Ctl({"flash-delay", kInterface, "0"});
            sim.Ctl({"power-cycle", kInterface});
        }
    }

    void ExpectFilesWhole() {
        const fs::path flash = rig.Sim().Scratch() / "state" / (std::string(kInterface) + ".flash");
        EXPECT_EQ(fs::file_size(flash), wire::kFlashBytes) << "flash file " << flash;
        session::Record record;
        std::ifstream in(rig.EarlierFile().toStdString(), std::ios::binary);
        in.read(reinterpret_cast<char*>(record.data()), std::streamsize(record.bytes.size()));
        ASSERT_EQ(size_t(in.gcount()), session::kRecordBytes) << "the session file was cut short";
        EXPECT_EQ(session::Check::Accepted, session::CheckSession(record, "CoralBeam8"));
    }

    std::string FileName() {
        session::Record record;
        std::ifstream in(rig.EarlierFile().toStdString(), std::ios::binary);
        in.read(reinterpret_cast<char*>(record.data()), std::streamsize(record.bytes.size()));
        return record.Name(session::InputEntry(0) + session::input::kName);
    }

    void RunConsoleCase(const Case& c);
    void RunUpdaterCase(const Case& c);

    Rig rig;
};

std::string MuteOfFirstInput(e2e::SimDaemon& sim) {
    const testproc::Result r = sim.Coralctl({"get", "monitor-mute", "0", "0"});
    return r.out.substr(0, r.out.find_first_of(" \n"));
}

void FaultMatrix::RunConsoleCase(const Case& c) {
    ASSERT_TRUE(rig.PrepareEarlierAndNewer());
    TConsoleForm& form = *rig.Console();
    rig.Arm(c.at, c.nth, FaultAction(c.fault));
    const QString earlier = rig.EarlierFile();
    platform::ScopedFileDialogAnswer dialogs{
        [&](const platform::FileDialogRequest&) { return std::optional<QString>(earlier); }};

    switch (c.action) {
        case Action::FaderDrag: {
            CBmpFader& fader = *form.InputStrip(0).StripFader();
            const int to = gain::ValueToPosition(300, 0, fader.TravelBottom()) + 5;
            QTest::mousePress(&fader, Qt::LeftButton, Qt::NoModifier, QPoint(13, fader.Position() + 5));
            QTest::mouseMove(&fader, QPoint(13, to));
            QTest::mouseRelease(&fader, Qt::LeftButton, Qt::NoModifier, QPoint(13, to));
            break;
        }
        case Action::BusSwitch: QTest::keyClick(&form, Qt::Key_F2); break;
        case Action::SaveFile: {
            // A full disk: this process may write no file past 4 KiB while
            // the save runs, and learns so from the failing write.
            rlimit saved{};
            ::getrlimit(RLIMIT_FSIZE, &saved);
            auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
            if (c.fault == Fault::DiskFull) {
                rlimit full = saved;
                full.rlim_cur = 4096;
                ::setrlimit(RLIMIT_FSIZE, &full);
            }
            form.SaveButtonClick();
            ::setrlimit(RLIMIT_FSIZE, &saved);
            std::signal(SIGXFSZ, oldHandler);
            if (c.fault == Fault::DiskFull) {
                EXPECT_EQ(1, rig.BoxesSaying("Could not write"));
                EXPECT_EQ(kEarlierName, FileName()) << "the earlier file was replaced";
                EXPECT_NE(earlier, form.CurrentSessionName()) << "a failed save renamed the session";
            }
            break;
        }
        case Action::LoadFile: form.LoadButtonClick(); break;
        case Action::Close: break;
        case Action::MuteClick: {
            TMute& mute = *form.InputStrip(0).StripMute();
            QTest::mouseClick(&mute, Qt::LeftButton);
            EXPECT_TRUE(mute.Down()) << "the button shows the user's choice at once";
            const bool retried = c.fault == Fault::Busy9;
            EXPECT_EQ(retried ? "on" : "off", MuteOfFirstInput(rig.Sim()));
            // Away and back: the strip reads the interface again.
            QTest::keyClick(&form, Qt::Key_F2);
            QTest::keyClick(&form, Qt::Key_F1);
            EXPECT_EQ(retried, form.InputStrip(0).StripMute()->Down())
                << "after a re-read the button must show what the interface holds";
            break;
        }
        case Action::KeepRunning:
            for (int i = 0; i < 5; ++i) form.MeterPing();
            form.TryReconnect();  // as the offline desk's timer does
            QTest::mouseClick(form.InputStrip(2).StripMute(), Qt::LeftButton);
            break;
        case Action::Update: break;
    }
    if (c.action != Action::Close) form.MeterPing();  // the poll a running console makes next

    const milliseconds closing = rig.CloseConsole();
    EXPECT_TRUE(rig.Fired()) << "the fault never struck: the case tested nothing";
    // The longest close the device allows: the erase's ready wait and one
    // after each of 32 blocks (2 s each), every request retried ten times
    // 100 ms apart; the link fails a silent server after 2 s.
    EXPECT_LT(closing, seconds(2 * 33 + 34 + 10)) << "the close did not end within its bounds";

    Recover(c.fault);
    ExpectFilesWhole();
    if (c.action != Action::SaveFile || c.fault == Fault::DiskFull) {
        EXPECT_EQ(kEarlierName, FileName()) << "the session file changed";
    }
    int crcBoxes = 0;
    const std::string shown = rig.NameAtNextStart(crcBoxes);
    switch (c.flash) {
        case Flash::Earlier: EXPECT_EQ(kEarlierName, shown); break;
        case Flash::Newer: EXPECT_EQ(kNewerName, shown); break;
        case Flash::DefaultsQuiet:
        case Flash::DefaultsWithCrcBox: EXPECT_EQ("IN A1", shown); break;
        case Flash::NotAConsoleCase: break;
    }
    EXPECT_EQ(c.flash == Flash::DefaultsWithCrcBox ? 1 : 0, crcBoxes);
}

// What the updater's window would show, kept for the messages.
class RecordingSink : public flintmend::UpdateSink {
public:
    void ShowStatus(const std::string& text, flintmend::Label label) override {
        if (label == flintmend::Label::Status) log += text + "\n";
    }
    void ShowProgress(flintmend::Bar, int) override {}
    void SetMax(flintmend::Bar, float) override {}
    void ShowRefusal(const std::string& text) override { log += "refused: " + text + "\n"; }
    void RequestClose() override {}
    std::string log;
};

// The updater runs from the folder holding the update, as its users do.
class InFolder {
public:
    explicit InFolder(const fs::path& dir) : previous(fs::current_path()) { fs::current_path(dir); }
    ~InFolder() { fs::current_path(previous); }

private:
    fs::path previous;
};

void FaultMatrix::RunUpdaterCase(const Case& c) {
    const fs::path update = rig.Sim().Scratch() / "update";
    std::string error;
    ASSERT_TRUE(flashimage::WriteSampleUpdate(update.string(), 0x01030000, error)) << error;
    InFolder folder(update);
    const std::string list = (update / "VelkFlashList.txt").string();

    {
        CVelk1394* device = rig.Connect();
        ASSERT_NE(nullptr, device);
        rig.Arm(c.at, c.nth, FaultAction(c.fault));
        RecordingSink sink;
        flintmend::CFlashJob job(*device, sink, list, false);
        job.Execute();
        EXPECT_TRUE(rig.Fired()) << "the fault never struck: the case tested nothing";
        // A power cycle leaves the connection up: that update may finish.
        if (c.fault != Fault::PowerCycle) {
            EXPECT_LT(job.ProcessedCount(), 2) << sink.log;
        }
    }
    Recover(c.fault);

    CVelk1394* device = rig.Connect();
    ASSERT_NE(nullptr, device);
    RecordingSink sink;
    flintmend::CFlashJob rerun(*device, sink, list, false);
    rerun.Execute();
    EXPECT_EQ(2, rerun.ProcessedCount()) << sink.log;
    rig.Sim().Ctl({"power-cycle", kInterface});
    const std::string state = rig.Sim().State(kInterface);
    EXPECT_NE(std::string::npos, state.find("\"firmwareVersionText\":\"1.3.0\"")) << state;
    EXPECT_NE(std::string::npos, state.find("\"firmwareVersion2Text\":\"1.3.0\"")) << state;
    const fs::path flash = rig.Sim().Scratch() / "state" / (std::string(kInterface) + ".flash");
    EXPECT_EQ(fs::file_size(flash), wire::kFlashBytes);
}

TEST_P(FaultMatrix, EndsCleanly) {
    const Case& c = GetParam();
    SCOPED_TRACE(c.mustHold);
    if (c.action == Action::Update)
        RunUpdaterCase(c);
    else
        RunConsoleCase(c);
}

INSTANTIATE_TEST_SUITE_P(Cases, FaultMatrix, testing::ValuesIn(kCases),
                         [](const testing::TestParamInfo<Case>& info) { return info.param.name; });

}  // namespace
