/*
 * Runs the updater's window against simulated interfaces joined by an in-process link, with every
 * message box answered OK and recorded. Start builds and shows a new window and waits until it has
 * found its interface or hidden itself; WaitUntil then turns the event loop while the worker runs,
 * and the tests read labels, buttons, bars and the recorded boxes. Simulated flash and the box
 * record last for the whole test, so a test can start the window again on flash it has already
 * written.
 */
#include <gtest/gtest.h>

#include <QDir>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QLabel>
#include <QPushButton>
#include <QTest>

#include "device/wire.h"
#include "flashupdate/core/messages.h"
#include "flashupdate/cprogbar.h"
#include "flashupdate/mainform.h"
#include "platform/keystate.h"
#include "platform/messagebox.h"
#include "sim/inprocess_link.h"
#include "sim/interface.h"
#include "tests/flashupdate/fixtures.h"
#include "tools/flashimage/flashimage.h"

namespace {

constexpr uint32_t kV130 = wire::MakeVersion(1, 3, 0);
// Upper bound on every wait: a hanging test fails after a minute.
constexpr int kWaitMs = 60000;

// Runs the window's events until `done`, waking as soon as the worker
// hands the window something to do.
template <class Pred>
bool WaitUntil(Pred done, int ms = kWaitMs) {
    QElapsedTimer clock;
    clock.start();
    while (!done()) {
        if (clock.elapsed() > ms) return false;
        // Sleeps until an event arrives or 20 ms pass, so done is checked again at least that
        // often.
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 20);
        // processEvents does not run deferred deletions, so objects released with deleteLater are
        // deleted here.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    return true;
}

// Stores a picture of the window under a fixed screens folder; nothing is compared against it.
void SaveScreen(QWidget& w, const char* name) {
    QDir().mkpath("/work/screens");
    w.grab().save(QString("/work/screens/flintmend-%1.png").arg(name));
}

// The window on simulated interfaces, started in a folder holding the
// sample update. Every box is answered OK and kept.
class MainFormTest : public testing::Test {
protected:
    MainFormTest() {
        std::string error;
        // Writes the sample update (list and images at 1.3.0) into the scratch folder; a failure
        // is recorded and the test goes on.
        if (!flashimage::WriteSampleUpdate(dir.Path().string(), kV130, error)) ADD_FAILURE() << error;
    }

    // Builds and shows the window; returns once it has looked for interfaces.
    Tmainform& Start(const QStringList& args, std::vector<coralsim::Interface*> interfaces) {
        // The link serves just the given interfaces, so an empty list or two of them make the
        // window see no box or several.
        link = std::make_unique<driver::InProcessLink>(std::move(interfaces));
        form = std::make_unique<Tmainform>(args, *link);
        form->show();
        // A window that finds no single box shows a box and hides, so hiding also ends the wait.
        EXPECT_TRUE(WaitUntil([&] { return form->Device() != nullptr || !form->isVisible(); }));
        return *form;
    }
    Tmainform& Start(const QStringList& args = {}) { return Start(args, {&sim}); }

    template <class T>
    T& Child(const char* name) {
        // A missing widget throws, which gtest reports as a failure of the test rather than a null
        // dereference.
        T* w = form->findChild<T*>(name);
        if (w == nullptr) throw std::runtime_error(name);
        return *w;
    }
    QString Text(const char* label) { return Child<QLabel>(label).text(); }
    // Done when the worker has stopped and either Close is enabled again or the window has hidden
    // itself, as auto mode and refusals do.
    bool Finished() { return !form->WorkerRunning() && (Child<QPushButton>("closebtn").isEnabled() || !form->isVisible()); }
    bool ClickBeginAndWait() {
        QTest::mouseClick(&Child<QPushButton>("beginbtn"), Qt::LeftButton);
        return WaitUntil([&] { return Finished(); });
    }
    std::vector<QString> BoxTexts() const {
        std::vector<QString> out;
        for (const auto& r : boxes.Requests()) out.push_back(r.text);
        return out;
    }

    fltest::ScratchDir dir{true};
    coralsim::Interface sim{coralsim::Model::CB8, "cb8"};
    std::function<void(const platform::MessageBoxRequest&)> onBox;
    // Each box returns Ok after onBox, when set, has seen it; requests stay recorded for the whole
    // test.
    platform::ScopedMessageBoxAnswer boxes{[this](const platform::MessageBoxRequest& r) {
        if (onBox) onBox(r);
        return QMessageBox::Ok;
    }};
    // form is declared after link, so it is destroyed first.
    std::unique_ptr<driver::InProcessLink> link;
    std::unique_ptr<Tmainform> form;
};

TEST_F(MainFormTest, BeginProgramsBothRegionsAndAsksForARestart) {
    Tmainform& f = Start();
    EXPECT_EQ(f.windowTitle(), "CoralBeam8 Flash Update");
    EXPECT_EQ(f.size(), QSize(331, 342));
    EXPECT_EQ(Text("statuslbl"), "Ready");
    EXPECT_EQ(Text("imagename"), "");
    SaveScreen(f, "before");

    // Both buttons turn disabled right at the click, before the worker has written anything.
    QTest::mouseClick(&Child<QPushButton>("beginbtn"), Qt::LeftButton);
    EXPECT_FALSE(Child<QPushButton>("beginbtn").isEnabled());
    EXPECT_FALSE(Child<QPushButton>("closebtn").isEnabled());
    // Waiting for the writing status catches the per-image labels while the first image is in
    // progress.
    ASSERT_TRUE(WaitUntil([&] { return Text("statuslbl") == "Writing flash"; }));
    EXPECT_EQ(Text("imagename"), "CoralBeam firmware");
    EXPECT_EQ(Text("newversionlbl"), "1.3.0");
    EXPECT_EQ(Text("currversionlbl"), "1.2.0");
    SaveScreen(f, "during");
    ASSERT_TRUE(WaitUntil([&] { return Finished(); }));
    SaveScreen(f, "after");

    // After the run the same labels hold the results: imagename shows the updated count and
    // currversionlbl the already-current count, imagename moves to x = 144, and the unused label
    // pair is hidden.
    EXPECT_EQ(Text("statuslbl"), "Flash update complete for two images.");
    EXPECT_EQ(Text("descrip1"), "Images updated:");
    EXPECT_EQ(Text("descrip2"), "Images already current:");
    EXPECT_EQ(Text("imagename"), "2");
    EXPECT_EQ(Text("currversionlbl"), "0");
    EXPECT_EQ(Child<QLabel>("imagename").x(), 144);
    EXPECT_FALSE(Child<QLabel>("descrip3").isVisible());
    EXPECT_FALSE(Child<QLabel>("newversionlbl").isVisible());
    EXPECT_FALSE(Child<QPushButton>("beginbtn").isEnabled());
    // Close takes the focus, so Enter now closes the window; one restart box was shown.
    EXPECT_TRUE(Child<QPushButton>("closebtn").hasFocus());
    EXPECT_EQ(BoxTexts(), std::vector<QString>{msg::kRestart});
    EXPECT_EQ(sim.FlashWord(wire::kFirmwareVersionAddress), kV130);
    EXPECT_EQ(sim.FlashWord(wire::kFirmwareVersion2Address), kV130);
    // The maxima the job set reached the window's bars (each starts at 100).
    using flintmend::Bar;
    EXPECT_EQ(f.ProgressBar(Bar::Overall).Maximum(), 2.0f);
    // The per-image bars end at kFirmwareRegion2Words rather than their starting 100.
    for (Bar bar : {Bar::Read, Bar::Erase, Bar::Write, Bar::Verify})
        EXPECT_EQ(f.ProgressBar(bar).Maximum(), float(wire::kFirmwareRegion2Words)) << int(bar);

    QTest::mouseClick(&Child<QPushButton>("closebtn"), Qt::LeftButton);
    EXPECT_FALSE(f.isVisible());
}

TEST_F(MainFormTest, ProgramTitleLeavesEveryCaptionAsItIs) {
    // A display name, once set, is added by the window system to every
    // caption it draws, the boxes' "Flash update" and "Flash Update"
    // included; the program's title must not become one.
    Start();
    EXPECT_EQ(QCoreApplication::applicationName().toStdString(), "CoralBeam8 Flash Update");
    const QString kept = QCoreApplication::applicationName();
    // With no display name set, Qt reports the application name as the display name, so the probe
    // name showing through proves none was set; the real name is put back afterwards.
    QCoreApplication::setApplicationName("probe");
    EXPECT_EQ(QGuiApplication::applicationDisplayName().toStdString(), "probe")
        << "display name was set";
    QCoreApplication::setApplicationName(kept);
}

TEST_F(MainFormTest, EnterPressesTheFocusedButton) {
    Start();
    // The key goes to Begin itself, so the run starts the same way as with a click.
    QTest::keyClick(&Child<QPushButton>("beginbtn"), Qt::Key_Return);
    ASSERT_TRUE(WaitUntil([&] { return Finished(); }));
    EXPECT_EQ(Text("statuslbl"), "Flash update complete for two images.");
    // Close has the focus after the run: Enter closes the window.
    QTest::keyClick(&Child<QPushButton>("closebtn"), Qt::Key_Return);
    EXPECT_FALSE(form->isVisible());
}

TEST_F(MainFormTest, CtrlAtBeginRewritesCurrentImages) {
    struct Run {
        bool ctrl;
        const char* updated;
        const char* current;
        size_t prompts;
    };
    // The runs share the flash: the first writes both images, the second finds them current and
    // shows no new box, the third rewrites them with Ctrl held, so the box count goes 1, 1, 2.
    const Run runs[] = {{false, "2", "0", 1}, {false, "0", "2", 1}, {true, "2", "0", 2}};
    for (const Run& r : runs) {
        Start();
        // Ctrl is reported held for the whole run, Begin included.
        platform::ScopedHeldModifiers held(r.ctrl ? Qt::ControlModifier : Qt::NoModifier);
        ASSERT_TRUE(ClickBeginAndWait());
        EXPECT_EQ(Text("imagename"), r.updated) << "ctrl " << r.ctrl;
        EXPECT_EQ(Text("currversionlbl"), r.current) << "ctrl " << r.ctrl;
        EXPECT_EQ(boxes.Requests().size(), r.prompts) << "ctrl " << r.ctrl;
    }
}

TEST_F(MainFormTest, AutoModeRepeatsThePromptUntilTheInterfaceRunsTheNewFirmware) {
    int prompts = 0;
    // Each box must be the restart prompt; after the first OK the box still runs the old firmware,
    // so the window asks again, and the second power-cycles it, after which the window closes.
    onBox = [&](const platform::MessageBoxRequest& r) {
        ASSERT_EQ(r.text, msg::kRestart);
        // OK pressed first without switching off; then after a power-cycle.
        if (++prompts == 2) sim.PowerCycle();
    };
    // A list path followed by auto runs without Begin and closes on its own.
    Tmainform& f = Start({"VelkFlashList.txt", "auto"});
    EXPECT_TRUE(f.AutoMode());
    EXPECT_FALSE(Child<QPushButton>("beginbtn").isVisible());
    ASSERT_TRUE(WaitUntil([&] { return !f.isVisible(); }));
    EXPECT_EQ(prompts, 2);
    EXPECT_NE(f.Device(), nullptr);
    EXPECT_EQ(f.Device()->FirmwareVersion(), kV130);
    EXPECT_EQ(f.Device()->FirmwareVersion2(), kV130);
}

TEST_F(MainFormTest, CtrlAsTheWindowAppearsInAutoModeForces) {
    onBox = [&](const platform::MessageBoxRequest&) { sim.PowerCycle(); };
    // Ctrl held as the window appears forces a rewrite in auto mode: 2 written, 2 rewritten, then
    // 0 when neither applies. The third run writes nothing and shows no box, so two boxes in all.
    const std::pair<bool, const char*> runs[] = {{false, "2"}, {true, "2"}, {false, "0"}};
    for (const auto& [ctrl, updated] : runs) {
        // Created before Start, so Ctrl is already held when the window appears.
        platform::ScopedHeldModifiers held(ctrl ? Qt::ControlModifier : Qt::NoModifier);
        Tmainform& f = Start({"VelkFlashList.txt", "auto"});
        ASSERT_TRUE(WaitUntil([&] { return !f.isVisible(); }));
        EXPECT_EQ(Text("imagename"), updated) << "ctrl " << ctrl;
    }
    EXPECT_EQ(boxes.Requests().size(), 2u) << "one prompt per run that wrote";
}

// One command line: the mode and list path the window must take from it, and the status after the
// run.
struct CommandLine {
    const char* name;
    QStringList args;
    bool autoMode;
    const char* listPath;  // after Begin
    const char* status;
};
// Test names and failure messages show the case by its name.
void PrintTo(const CommandLine& c, std::ostream* os) { *os << c.name; }

// Only the lowercase word auto selects auto mode; the first argument is the list path, auto
// included when it stands alone, and with no arguments the default list is used. Lists that do not
// exist end on the open-failure status.
const CommandLine kCommandLines[] = {
    {"NoArguments", {}, false, "VelkFlashList.txt", "Flash update complete for two images."},
    {"ListThenAuto", {"updates\\list.txt", "auto"}, true, "updates\\list.txt",
     "Unable to open image list."},
    {"AutoAloneIsAlsoTheList", {"auto"}, true, "auto", "Unable to open image list."},
    {"UpperCaseIsNotAuto", {"AUTO"}, false, "AUTO", "Unable to open image list."},
};

class CommandLineTest : public MainFormTest, public testing::WithParamInterface<CommandLine> {};

TEST_P(CommandLineTest, ChoosesModeAndList) {
    const CommandLine& c = GetParam();
    Tmainform& f = Start(c.args);
    EXPECT_EQ(f.AutoMode(), c.autoMode);
    // Auto mode starts by itself; the others need Begin.
    if (!c.autoMode) QTest::mouseClick(&Child<QPushButton>("beginbtn"), Qt::LeftButton);
    ASSERT_TRUE(WaitUntil([&] { return Finished(); }));
    EXPECT_EQ(f.ListPath(), c.listPath);
    EXPECT_EQ(Text("statuslbl"), c.status);
    EXPECT_EQ(f.isVisible(), !c.autoMode) << "auto mode closes by itself";
    // When the list cannot be opened no results are shown, and a normal window lets the user close
    // it.
    if (QString(c.status) == msg::kListOpen) {
        EXPECT_FALSE(Child<QLabel>("descrip1").isVisible());
        EXPECT_FALSE(Child<QLabel>("currversionlbl").isVisible());
        EXPECT_TRUE(c.autoMode || Child<QPushButton>("closebtn").isEnabled());
    }
}

INSTANTIATE_TEST_SUITE_P(Arguments, CommandLineTest, testing::ValuesIn(kCommandLines),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(MainFormTest, ZeroImagesKeepsReadyAndHidesResults) {
    dir.Write("empty.txt", "ffffffff\nffffffff\n0\n");
    Start({"empty.txt"});
    ASSERT_TRUE(ClickBeginAndWait());
    // Nothing processed: the status stays Ready, the results stay hidden, and no box asks for a
    // restart.
    EXPECT_EQ(Text("statuslbl"), "Ready");
    EXPECT_FALSE(Child<QLabel>("descrip1").isVisible());
    EXPECT_FALSE(Child<QLabel>("imagename").isVisible());
    EXPECT_TRUE(boxes.Requests().empty());
}

TEST_F(MainFormTest, FailedSecondImageIsReportedInRed) {
    // The first entry is a sample image, the second names a file that does not exist.
    dir.Write("two.txt", "ffffffff\nffffffff\n2\nFirst\ncoralbeam_fw1\nSecond\nmissing\n");
    Start({"two.txt"});
    ASSERT_TRUE(ClickBeginAndWait());
    // Two listed, one written: the failure text is red, one image counts as updated, and the
    // restart box still appears because flash changed.
    EXPECT_EQ(Text("statuslbl"), "Attempted to update two images\nFlash update unsuccessful");
    EXPECT_EQ(Child<QLabel>("statuslbl").palette().color(QPalette::WindowText), QColor(Qt::red));
    EXPECT_EQ(Text("imagename"), "1");
    EXPECT_EQ(BoxTexts(), std::vector<QString>{msg::kRestart}) << "the first was written";
    SaveScreen(*form, "failed");
}

TEST_F(MainFormTest, OlderUpdateIsRefusedAndTheWindowCloses) {
    std::string error;
    // Overwrites the constructor's sample with 1.1.0, older than the 1.2.0 the simulated box
    // holds, so the update is refused.
    ASSERT_TRUE(flashimage::WriteSampleUpdate(dir.Path().string(), wire::MakeVersion(1, 1, 0), error));
    Tmainform& f = Start();
    QTest::mouseClick(&Child<QPushButton>("beginbtn"), Qt::LeftButton);
    // close() returns false while the worker runs, so the window cannot be closed mid-update.
    EXPECT_FALSE(f.close()) << "no close while the worker runs";
    ASSERT_TRUE(WaitUntil([&] { return !f.isVisible(); }));
    ASSERT_EQ(boxes.Requests().size(), 1u);
    EXPECT_TRUE(BoxTexts()[0].startsWith("Box has version 1.2.0, program files"));
    // The refusal box uses the caption "Flash Update"; the hardware boxes below use "Flash
    // update".
    EXPECT_EQ(boxes.Requests()[0].caption, "Flash Update");
    EXPECT_EQ(Text("statuslbl"), "Attempted to update two images\nFlash update unsuccessful");
}

TEST_F(MainFormTest, NoneOrSeveralInterfacesEndTheProgram) {
    coralsim::Interface second(coralsim::Model::CB12, "cb12");
    const std::pair<std::vector<coralsim::Interface*>, const char*> cases[] = {
        {{}, msg::kNoHardware}, {{&sim, &second}, msg::kSeveralBoxes}};
    for (const auto& [interfaces, text] : cases) {
        // Box requests pile up across both cases, so each case counts from the number before it.
        const size_t before = boxes.Requests().size();
        Tmainform& f = Start({}, interfaces);
        ASSERT_TRUE(WaitUntil([&] { return !f.isVisible(); }));
        ASSERT_EQ(boxes.Requests().size(), before + 1);
        EXPECT_EQ(boxes.Requests().back().text, text);
        EXPECT_EQ(boxes.Requests().back().caption, "Flash update");
        // With no single box found, the window keeps no device.
        EXPECT_EQ(f.Device(), nullptr);
    }
}

}  // namespace
