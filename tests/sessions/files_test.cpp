// Session files through the console's Save and Load buttons: the dialogs,
// the extension rules, every message, what a failed save or load leaves
// alone, and a file passing from coralctl to the console and back.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>

#include <QDir>
#include <QFile>
#include <QWidget>
#include <fstream>
#include <optional>
#include <sstream>

#include "console/sessions/capture.h"
#include "console/sessions/sessionfiles.h"
#include "platform/filedialogs.h"
#include "platform/messagebox.h"
#include "tests/sessions/rig.h"
#include "tools/coralctl/commands.h"

namespace sessiontest {
namespace {

// Converts a std::filesystem path to a QString for the Qt file calls and TSessionFiles.
QString Q(const std::filesystem::path& path) { return QString::fromStdString(path.string()); }

// A file that cannot be opened yields an empty array, so a missing file and an empty one compare
// alike.
QByteArray Contents(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Because these are fatal assertions inside a void helper, a failure returns from this helper
// only; the calling test keeps running and fails later on the file's contents.
void WriteBytes(const QString& path, const QByteArray& bytes) {
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    ASSERT_EQ(file.write(bytes), bytes.size());
}

class SessionFilesTest : public testing::Test {
protected:
    // TEST_F default-constructs the fixture, so every test here runs on a CB8 unless it builds a
    // Rig of its own.
    explicit SessionFilesTest(coralsim::Model kind = coralsim::Model::CB8) : rig(kind) {}
    // Pointing the programs folder at the temporary folder is what makes the dialogs' folder equal
    // Folder(). Starting sessionName at "before" lets ExpectUntouched see whether a save or load
    // renamed the session.
    void SetUp() override {
        ASSERT_TRUE(rig.Ready());
        files.SetProgramsFolder(Folder());
        rig.host->sessionName = "before";
    }
    QString Folder() const { return Q(folder.Path()); }
    QString In(const char* name) const { return Folder() + "/" + name; }
    // The messages shown while `action` runs, as "text|caption".
    std::vector<QString> Messages(const std::function<void()>& action) {
        // Every message box is answered Ok and recorded. The check below insists each box is owned
        // by the test window and offers only an Ok button.
        platform::ScopedMessageBoxAnswer boxes([](const auto&) { return QMessageBox::Ok; });
        action();
        std::vector<QString> shown;
        for (const auto& r : boxes.Requests()) {
            EXPECT_EQ(r.owner, &window);
            EXPECT_EQ(r.buttons, QMessageBox::Ok);
            shown.push_back(r.text + "|" + r.caption);
        }
        return shown;
    }
    // Saves the current state of scene `seed` under `name` in the folder.
    QString SavedScene(int seed, const char* name) {
        // Plays the scene onto both the simulated device and the host, so the saved file reflects
        // that scene.
        Scene{seed}.Play(*rig.device, *rig.host, rig.Counts());
        EXPECT_TRUE(files.SaveSessionFile(In(name)));
        return In(name);
    }
    void ExpectUntouched(const std::string& state) {
        EXPECT_EQ(rig.host->sessionName, "before");
        EXPECT_EQ(rig.host->captionUpdates, 0);
        EXPECT_EQ(rig.sim.Sim().StateJson(), state);
    }

    // Declaration order matters: rig and window are built before files, whose constructor takes
    // references into both.
    Rig rig;
    testsupport::TempDir folder{"coralbeam-sessions"};
    QWidget window;
    TSessionFiles files{window, *rig.device, *rig.model, rig.device->ModelCode(), *rig.host, rig.record};
};

TEST_F(SessionFilesTest, SaveAddsTheExtensionUnlessTheNameEndsInIt) {
    struct Case {
        const char* typed;
        const char* written;
    };
    // The check for the extension is case-sensitive and looks only at the end of the name.
    // "mix.cb8session" and "mix.CB8session.old" therefore get ".CB8session" appended, while a name
    // already ending in it is kept, even when it ends in it twice.
    const Case cases[] = {
        {"mix", "mix.CB8session"},
        {"mix.CB8session", "mix.CB8session"},
        {"mix.cb8session", "mix.cb8session.CB8session"},
        {"mix.CB8session.old", "mix.CB8session.old.CB8session"},
        {"take.CB8session.CB8session", "take.CB8session.CB8session"},
    };
    for (const Case& c : cases) {
        // Each successful save updates the caption once, so the counter is reset per case to
        // expect exactly 1.
        rig.host->captionUpdates = 0;
        platform::ScopedFileDialogAnswer dialogs([&](const auto&) { return In(c.typed); });
        EXPECT_TRUE(Messages([&] { files.SaveButtonClick(); }).empty());
        ASSERT_EQ(dialogs.Requests().size(), 1u);
        const platform::FileDialogRequest& asked = dialogs.Requests()[0];
        EXPECT_EQ(asked.kind, platform::FileDialogKind::Save);
        EXPECT_EQ(asked.owner, &window);
        EXPECT_EQ(asked.folder, Folder());
        EXPECT_EQ(asked.filter, "CoralBeam8 sessions (*.CB8session)");
        // A full record is 8192 bytes, the same size the capture tests lay out.
        EXPECT_EQ(Contents(In(c.written)).size(), 8192) << c.written;
        // After a save the session name is the full path with the extension, not the name the
        // dialog returned.
        EXPECT_EQ(rig.host->sessionName, In(c.written).toStdString());
        EXPECT_EQ(rig.host->captionUpdates, 1);
    }
}

TEST_F(SessionFilesTest, LoadThroughTheDialogBringsTheMixBack) {
    SavedScene(0, "mix.CB8session");
    Scene{1}.Play(*rig.device, *rig.host, rig.Counts());
    // The save above renamed the session, so it is reset to prove that the load sets it again.
    rig.host->sessionName = "before";
    // The dialog returns "mix" without an extension, yet "mix.CB8session" is loaded, so the open
    // path gets the extension added as well.
    platform::ScopedFileDialogAnswer dialogs([&](const auto&) { return In("mix"); });
    EXPECT_TRUE(Messages([&] { files.LoadButtonClick(); }).empty());
    ASSERT_EQ(dialogs.Requests().size(), 1u);
    EXPECT_EQ(dialogs.Requests()[0].kind, platform::FileDialogKind::Open);
    EXPECT_EQ(dialogs.Requests()[0].folder, Folder());
    Scene{0}.Expect(*rig.device, *rig.host, rig.Counts());
    EXPECT_EQ(rig.host->sessionName, In("mix.CB8session").toStdString());
}

TEST_F(SessionFilesTest, CancelledDialogsDoNothing) {
    const std::string state = rig.sim.Sim().StateJson();
    // std::nullopt stands for the user cancelling. Both dialogs are still asked for, but no file
    // is written and no device request is sent.
    platform::ScopedFileDialogAnswer dialogs([](const auto&) { return std::nullopt; });
    EXPECT_TRUE(Messages([&] {
                    files.SaveButtonClick();
                    files.LoadButtonClick();
                }).empty());
    EXPECT_EQ(dialogs.Requests().size(), 2u);
    EXPECT_TRUE(QDir(Folder()).isEmpty());
    EXPECT_TRUE(rig.tap.Blocks().empty());
    ExpectUntouched(state);
}

// A refused load changes nothing: not the mixer, not the names, not the
// session name or caption.
TEST_F(SessionFilesTest, RefusedLoads) {
    const QString good = SavedScene(0, "good.CB8session");
    const QByteArray bytes = Contents(good);
    Rig cb12(coralsim::Model::CB12);
    ASSERT_TRUE(cb12.Ready());
    session::CaptureSession(*cb12.device, *cb12.model, *cb12.host, cb12.record);
    // A valid record from a CB12. The console refuses it because the model name differs, and it
    // does so without a CRC message.
    const QByteArray cb12Bytes(reinterpret_cast<const char*>(cb12.record.data()), 8192);

    struct Case {
        const char* name;
        QByteArray content;  // empty: no such file
        int crcMessages;     // shown by the console itself
        std::vector<QString> messages;
    };
    QByteArray damaged = bytes;
    // Flipping one bit inside the record leaves size and name intact but breaks the CRC, so only
    // the console's bad-CRC message appears.
    damaged[3000] = char(damaged[3000] ^ 0x01);
    // Files shorter than 8192 bytes and a damaged record each count one CRC message. All 'x' bytes
    // fail the size word first, so no message is shown. Only the missing file gives a message box.
    const Case cases[] = {
        {"cb12.CB8session", cb12Bytes, 0, {}},
        {"short.CB8session", bytes.left(100), 1, {}},
        {"nearly.CB8session", bytes.left(8191), 1, {}},
        {"damaged.CB8session", damaged, 1, {}},
        {"text.CB8session", QByteArray(8192, 'x'), 0, {}},
        {"missing.CB8session", QByteArray(), 0,
         {"Could not open \"" + In("missing.CB8session") + "\"|Mixquill Error"}},
    };
    Scene{1}.Play(*rig.device, *rig.host, rig.Counts());
    rig.host->sessionName = "before";
    rig.host->captionUpdates = 0;
    for (const Case& c : cases) {
        if (!c.content.isEmpty()) WriteBytes(In(c.name), c.content);
        const std::string state = rig.sim.Sim().StateJson();
        // The record is copied before each load so that, for short files, the check below can
        // prove no partial bytes were taken into it.
        const session::Record held = rig.record;
        rig.host->badCrcShown = 0;
        int loaded = -1;
        EXPECT_EQ(Messages([&] { loaded = files.LoadSessionFile(In(c.name)); }), c.messages) << c.name;
        // LoadSessionFile returns 0 for every refusal; the round-trip test expects 1 for a good
        // load.
        EXPECT_EQ(loaded, 0) << c.name;
        EXPECT_EQ(rig.host->badCrcShown, c.crcMessages) << c.name;
        ExpectUntouched(state);
        Scene{1}.Expect(*rig.device, *rig.host, rig.Counts());
        if (c.content.size() < 8192) {
            EXPECT_EQ(rig.record.bytes, held.bytes) << "no stale bytes taken";
        }
    }
}

TEST_F(SessionFilesTest, SaveThatCannotCreateItsFile) {
    // The subfolder does not exist, so the file cannot be created at all and the create message is
    // shown.
    const QString path = In("no such folder/mix.CB8session");
    const std::string state = rig.sim.Sim().StateJson();
    EXPECT_EQ(Messages([&] { EXPECT_FALSE(files.SaveSessionFile(path)); }),
              std::vector<QString>{"Could not create \"" + path + "\"|Mixquill Error"});
    EXPECT_FALSE(QFile::exists(path));
    ExpectUntouched(state);
}

// The disk fills up mid-save: the earlier file stays whole and the console
// still names the session it had.
TEST_F(SessionFilesTest, SaveThatCannotWriteLeavesTheEarlierFile) {
    const QString path = SavedScene(0, "mix.CB8session");
    const QByteArray earlier = Contents(path);
    Scene{1}.Play(*rig.device, *rig.host, rig.Counts());
    rig.host->sessionName = "before";
    rig.host->captionUpdates = 0;

    rlimit limit{};
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &limit), 0);
    // Only the soft file-size limit is lowered, to 4096 bytes, half a record, so the write fails
    // partway while the hard limit stays as it was.
    const rlimit small{4096, limit.rlim_max};
    // With SIGXFSZ ignored, a write past the limit fails with an error instead of killing the test
    // process.
    const auto oldHandler = signal(SIGXFSZ, SIG_IGN);
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
    bool saved = true;
    const std::vector<QString> shown = Messages([&] { saved = files.SaveSessionFile(path); });
    // The limit and the handler are restored before any expectation runs, so later tests can write
    // full files again.
    setrlimit(RLIMIT_FSIZE, &limit);
    signal(SIGXFSZ, oldHandler);

    EXPECT_FALSE(saved);
    EXPECT_EQ(shown, std::vector<QString>{"Could not write \"" + path + "\"|Mixquill Error"});
    EXPECT_EQ(Contents(path), earlier);
    // The folder must hold only the earlier file, so whatever the save wrote first must be gone
    // after the failure.
    EXPECT_EQ(QDir(Folder()).entryList(QDir::Files), QStringList{"mix.CB8session"}) << "no temporary left";
    EXPECT_EQ(rig.host->sessionName, "before");
    EXPECT_EQ(rig.host->captionUpdates, 0);
}

TEST(SessionFilterTest, ExtensionAndFilterByModelCode) {
    struct Case {
        coralsim::Model kind;
        uint32_t modelCode;
        const char* extension;
        const char* filter;
    };
    // The model code alone picks the extension and filter. CB12's filter also offers all files,
    // and an unknown code gives empty strings, so AddSessionExtension returns the path unchanged.
    const Case cases[] = {
        {coralsim::Model::CB8, 0xCB8, ".CB8session", "CoralBeam8 sessions (*.CB8session)"},
        {coralsim::Model::CB12, 0xCB12, ".CB12session",
         "CoralBeam12 sessions (*.CB12session);;All files (*)"},
        {coralsim::Model::CB8, 0x123, "", ""},
    };
    for (const Case& c : cases) {
        Rig rig(c.kind);
        ASSERT_TRUE(rig.Ready());
        QWidget window;
        TSessionFiles files(window, *rig.device, *rig.model, c.modelCode, *rig.host, rig.record);
        EXPECT_EQ(files.SessionExtension(), c.extension);
        EXPECT_EQ(files.SessionFilter(), c.filter);
        EXPECT_EQ(files.AddSessionExtension("/a/mix"), QString("/a/mix") + c.extension);
    }
}

// coralctl saves a mix with its flash names, the console loads it, renames
// a channel and saves it, coralctl loads that back and finds the rename in
// the flash session.
TEST_F(SessionFilesTest, FileFromCoralctlToTheConsoleAndBack) {
    // Runs coralctl against the given rig's simulated link, fails the test on a nonzero exit code
    // with stderr as the message, and returns stdout.
    auto coralctl = [&](Rig& on, std::vector<std::string> args) {
        std::ostringstream out, err;
        const int code = coralctl::Run(args, on.sim.Link(), out, err);
        EXPECT_EQ(code, 0) << err.str();
        return out.str();
    };
    // A second, separate simulated interface, so the tool's flash and the console rig's device
    // never share state.
    Rig studio(coralsim::Model::CB8);
    ASSERT_TRUE(studio.Ready());
    Scene{0}.Play(*studio.device, *studio.host, studio.Counts());
    const std::string fromTool = In("tool.CB8session").toStdString();
    coralctl(studio, {"session", "save", fromTool});

    // Loading into the console rig; only the mixer is compared, since the names come from the file
    // the tool wrote.
    ASSERT_EQ(files.LoadSessionFile(QString::fromStdString(fromTool)), 1);
    Scene{0}.ExpectMixer(*rig.device, rig.Counts());
    EXPECT_EQ(rig.host->inputNames[2], "IN A3");
    // The label holds single-byte Latin-1 characters. The diff and show output below print the
    // same name in UTF-8, two bytes per accented letter.
    rig.host->inputNames[2] = "Vox 100% \xE9t\xE9";  // Latin-1, as the labels keep it
    ASSERT_TRUE(files.SaveSessionFile(In("console.CB8session")));

    const std::string fromConsole = In("console.CB8session").toStdString();
    EXPECT_EQ(coralctl(studio, {"session", "diff", fromTool, fromConsole}),
              "input 2 name: \"IN A3\" -> \"Vox 100% \xC3\xA9t\xC3\xA9\"\n");
    // Loading the console's file into the studio interface's flash; show and diff then read the
    // flash back to confirm the rename arrived and nothing else differs.
    coralctl(studio, {"session", "load", fromConsole});
    EXPECT_NE(coralctl(studio, {"session", "show", "flash"}).find("input 2: \"Vox 100% \xC3\xA9t\xC3\xA9\""),
              std::string::npos);
    EXPECT_EQ(coralctl(studio, {"session", "diff", "flash", fromConsole}), "no differences\n");
}

}  // namespace
}  // namespace sessiontest
