// The remote control in the console window: real UDP on the loopback
// address, liblo clients, the window's own event loop carrying the packets
// to the mixer model, and the simulated interface's state checked.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QSettings>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QSpinBox>
#include <QCheckBox>
#include <QTabWidget>
#include <QTest>
#include <cstdlib>
#include <functional>
#include <vector>

#include "console/controls/bmpfader.h"
#include "console/units/gainunits.h"
#include "console/engine/remotecontrol.h"
#include "console/settings/remotepage.h"
#include "console/settings/midipage.h"
#include "console/settings/remotewindow.h"
#include "console/settings/weblinkspage.h"
#include "console/shell/remotepagehost.h"
#include "console/web/webserver.h"
#include "console/strips/bindings.h"
#include "platform/dialogs.h"
#include "tests/shell/console_fixture.h"
#include "tests/support/osc_client.h"
#include "tests/tools/json_lite.h"

namespace {

using coralsim::Model;
using testsupport::OscClient;

class RemoteWindowTest : public shelltest::ConsoleTest, public testing::WithParamInterface<Model> {
protected:
    void SetUp() override {
        Open(GetParam());
        ASSERT_TRUE(setUpOk);
        QString error;
        ASSERT_TRUE(form->StartRemote(QStringLiteral("127.0.0.1"), 0, error)) << error.toStdString();
        port = form->Remote()->Port();
        ASSERT_NE(port, 0);
        for (OscClient* c : {&first, &second}) {
            ASSERT_TRUE(c->Ready());
            c->To(port);
        }
    }

    // Runs the window's events and takes the clients' messages until `done`
    // holds, for at most five seconds.
    bool Until(const std::function<bool()>& done) {
        QElapsedTimer timer;
        timer.start();
        while (timer.elapsed() < 5000) {
            QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
            first.Poll();
            second.Poll();
            if (done()) return true;
        }
        return false;
    }
    // Lets anything still on its way arrive.
    void Settle() {
        QElapsedTimer timer;
        timer.start();
        Until([&] { return timer.elapsed() > 300; });
    }
    int64_t State(const std::string& path) {
        return testjson::IntAt(sim->Sim().StateJson(), path).value_or(-1);
    }

    uint16_t port = 0;
    OscClient first, second;
};

TEST_P(RemoteWindowTest, AGainSentMovesTheDesksFaderAndTheInterface) {
    first.SendFloat("/input/1/bus/1/gain", -6.0f);
    ASSERT_TRUE(Until([&] { return State("inputs.0.monitor.0.gain") == 8408526; }))
        << State("inputs.0.monitor.0.gain");
    CBmpFader* fader = form->InputStrip(0).StripFader();
    EXPECT_EQ(fader->GainDb(), -6);
    EXPECT_EQ(fader->GainLinear(), 8408526);
    // The engaged gang took the right strip along, as the desk's own would.
    EXPECT_EQ(form->InputStrip(1).StripFader()->GainDb(), -6);
}

TEST_P(RemoteWindowTest, AQuestionIsAnsweredToTheSender) {
    first.Send("/bus/2/gain");
    ASSERT_TRUE(Until([&] { return !first.At("/bus/2/gain").empty(); }));
    EXPECT_EQ(first.At("/bus/2/gain")[0].floats, std::vector<float>{0.0f});
    Settle();
    EXPECT_TRUE(second.received.empty());
}

TEST_P(RemoteWindowTest, ThePairSwitchesTheDesk) {
    first.SendInt("/desk/pair", 3);
    ASSERT_TRUE(Until([&] { return form->DisplayedBus() == 4; }));
    // The strips show bus 5's mix: a change there reaches the desk's fader.
    first.SendFloat("/input/3/bus/5/gain", -12.0f);
    ASSERT_TRUE(Until([&] { return form->InputStrip(2).StripFader()->GainDb() == -12; }));
}

// The solo lamp is the model's: a solo from a remote blinks it as one
// clicked on the desk does, and its release darkens it.
TEST_P(RemoteWindowTest, ASoloSentLightsTheDesksSoloLamp) {
    first.SendInt("/input/3/bus/1/solo", 1);
    ASSERT_TRUE(Until([&] { return State("inputs.2.monitor.0.solo") == 1; }));
    EXPECT_TRUE(form->InputStrip(2).solo->Down());
    bool lit = false;
    for (int tick = 0; tick < 10; ++tick) {
        form->MeterPing();
        lit = lit || form->SoloLampLit();
    }
    EXPECT_TRUE(lit) << "the lamp blinks while a solo is on";
    first.SendInt("/input/3/bus/1/solo", 0);
    ASSERT_TRUE(Until([&] { return State("inputs.2.monitor.0.solo") == 0; }));
    for (int tick = 0; tick < 10; ++tick) {
        form->MeterPing();
        EXPECT_FALSE(form->SoloLampLit()) << "tick " << tick;
    }
}

TEST_P(RemoteWindowTest, EverySubscriberSeesAMouseDragExactlyOnce) {
    first.Send("/subscribe");
    second.Send("/subscribe");
    // The subscriptions are in once a question sent after them is answered.
    first.Send("/desk/pair");
    second.Send("/desk/pair");
    ASSERT_TRUE(Until([&] { return !first.At("/desk/pair").empty() && !second.At("/desk/pair").empty(); }));

    CBmpFader& fader = *form->InputStrip(4).StripFader();
    const int grab = 5;
    const int to = gain::ValueToPosition(500, 0, fader.TravelBottom()) + grab;
    QTest::mousePress(&fader, Qt::LeftButton, Qt::NoModifier, QPoint(13, fader.Position() + grab));
    QTest::mouseMove(&fader, QPoint(13, to));
    QTest::mouseRelease(&fader, Qt::LeftButton, Qt::NoModifier, QPoint(13, to));
    const int32_t shown = fader.GainLinear();
    ASSERT_NE(shown, 16777216);

    for (OscClient* c : {&first, &second})
        ASSERT_TRUE(Until([&] { return !c->At("/input/5/bus/1/gain").empty(); }));
    Settle();
    for (OscClient* c : {&first, &second}) {
        const auto gains = c->At("/input/5/bus/1/gain");
        ASSERT_EQ(gains.size(), 1u);
        EXPECT_NEAR(gains[0].floats[0], gain::ExactDbOfLinear(shown), 0.001);
        EXPECT_EQ(c->At("/input/5/bus/1/fader").size(), 1u);
        // The gang partner moved with it, and is told once too.
        EXPECT_EQ(c->At("/input/6/bus/1/gain").size(), 1u);
    }
}

TEST_P(RemoteWindowTest, APortInUseIsRefusedAndTheDeskRunsOn) {
    const int s = socket(AF_INET, SOCK_DGRAM, 0);
    ASSERT_GE(s, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ASSERT_EQ(bind(s, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);
    socklen_t len = sizeof addr;
    getsockname(s, reinterpret_cast<sockaddr*>(&addr), &len);
    const uint16_t taken = ntohs(addr.sin_port);

    RemoteControl other(form->Mixer());
    QString error;
    EXPECT_FALSE(other.Start(QStringLiteral("127.0.0.1"), taken, error));
    EXPECT_TRUE(error.contains(QString::number(taken))) << error.toStdString();
    EXPECT_FALSE(other.Running());
    close(s);

    // The window and its own remote control go on.
    form->MeterPing();
    first.SendInt("/pipe/1/mute", 1);
    ASSERT_TRUE(Until([&] { return State("pipes.0.mute") == 1; }));
}

TEST_P(RemoteWindowTest, TheRemotePageMovesItAndMixquillConfKeepsIt) {
    RemoteControl& remote = *form->Remote();
    RemotePageHost page(remote);
    const uint16_t moved = testsupport::FreeUdpPort();

    QString error;
    ASSERT_TRUE(page.ApplyRemote(true, QStringLiteral("127.0.0.1"), moved, error)) << error.toStdString();
    EXPECT_EQ(remote.Port(), moved);
    {
        QSettings conf = home.Settings();
        EXPECT_EQ(conf.value(QStringLiteral("Remote/OscPort")).toInt(), moved);
        EXPECT_EQ(conf.value(QStringLiteral("Remote/OscAddress")).toString(), QStringLiteral("127.0.0.1"));
    }
    first.To(moved);
    first.Send("/subscribe");
    first.Send("/desk/connected");
    ASSERT_TRUE(Until([&] { return !first.At("/desk/connected").empty(); }));
    EXPECT_EQ(first.At("/desk/connected")[0].ints, std::vector<int32_t>{1});
    const settings::RemoteState state = page.RemoteNow();
    EXPECT_TRUE(state.on);
    EXPECT_EQ(state.clients, QStringList{QStringLiteral("127.0.0.1:%1").arg(first.Port())});

    ASSERT_TRUE(page.ApplyRemote(false, QStringLiteral("127.0.0.1"), moved, error));
    EXPECT_FALSE(remote.Running());
    EXPECT_EQ(ReadRemoteSettings().port, 0);
}

// Remote control has a window of its own, out of the settings dialog's
// crowded tabs: the dialog's button closes the dialog and opens it, and so
// does Ctrl+R on the desk. Its Browser page turns the browser remote on and
// shows each link with its QR code; a new token changes a link's address.
TEST_P(RemoteWindowTest, TheSettingsButtonAndCtrlROpenTheRemoteWindow) {
    bool hadButton = false;
    QStringList dialogPages;
    platform::ScopedDialogAnswer answer([&](QDialog& dialog) {
        auto* pages = dialog.findChild<QTabWidget*>();
        for (int i = 0; pages && i < pages->count(); ++i) dialogPages << pages->tabText(i);
        auto* button = dialog.findChild<QPushButton*>(QStringLiteral("RemoteButton"));
        hadButton = button != nullptr;
        if (button) QTest::mouseClick(button, Qt::LeftButton);
        else dialog.reject();
    });
    form->SettingsButtonClick();
    ASSERT_TRUE(hadButton);
    EXPECT_FALSE(dialogPages.contains(QStringLiteral("Remote"))) << "the page moved to the window";
    ASSERT_NE(form->RemoteWindow(), nullptr);
    settings::TRemoteWindow& window = *form->RemoteWindow();
    EXPECT_TRUE(window.isVisible());
    QStringList tabs;
    for (int i = 0; i < window.Tabs()->count(); ++i) tabs << window.Tabs()->tabText(i);
    EXPECT_EQ(tabs, (QStringList{QStringLiteral("Browser"), QStringLiteral("OSC"), QStringLiteral("MIDI")}));
    auto* midiPage = dynamic_cast<settings::TMidiPage*>(window.Tabs()->widget(2));
    ASSERT_NE(midiPage, nullptr) << "the MIDI page, with its bindings, is the window's third";
    midiPage->ShowState();
    EXPECT_EQ(midiPage->bindingList->count(), 0);
    EXPECT_EQ(window.OscPage()->portBox->value(), port) << "the OSC page shows the running remote";

    window.close();
    ASSERT_FALSE(window.isVisible());
    QTest::keyClick(form.get(), Qt::Key_R, Qt::ControlModifier);
    EXPECT_TRUE(window.isVisible()) << "Ctrl+R on the desk";

    settings::TWebLinksPage& web = *window.WebPage();
    window.Tabs()->setCurrentWidget(&web);
    const uint16_t webPort = testsupport::FreeTcpPort();
    web.onBox->setChecked(true);
    web.portBox->setValue(webPort);
    web.addressEdit->setText(QStringLiteral("127.0.0.1"));
    QTest::mouseClick(web.applyButton, Qt::LeftButton);
    ASSERT_NE(form->Engine().Web(), nullptr);
    ASSERT_TRUE(form->Engine().Web()->Running()) << web.statusLabel->text().toStdString();
    EXPECT_EQ(home.Settings().value(QStringLiteral("Remote/WebPort")).toInt(), webPort);
    const int pairs = GetParam() == Model::CB8 ? 5 : 6;
    ASSERT_EQ(web.rows.size(), size_t(2 + pairs));
    EXPECT_EQ(web.rows[0].role->text(), QStringLiteral("Control"));
    EXPECT_EQ(web.rows[3].role->text(), QStringLiteral("Mix: Analog Out 3-4"));
    for (const auto& row : web.rows) {
        EXPECT_TRUE(row.url->text().startsWith(QStringLiteral("http://127.0.0.1:%1/?t=").arg(webPort)));
        ASSERT_FALSE(row.code->pixmap().isNull());
        EXPECT_GT(row.code->pixmap().width(), 60);
    }
    const QString before = web.rows[3].url->text();
    QTest::mouseClick(web.rows[3].renew, Qt::LeftButton);
    EXPECT_NE(web.rows[3].url->text(), before);
    EXPECT_EQ(web.rows[2].url->text().size(), before.size());
    window.resize(760, 620);
    window.grab().save(QStringLiteral("/tmp/coralbeam-remote-window-%1.png").arg(GetParam() == Model::CB8 ? "cb8" : "cb12"));
}

// A client that subscribed and went away: its port answers unreachable,
// and the console drops it while the other subscriber stays.
TEST_P(RemoteWindowTest, ASubscriberWhosePortClosedIsDropped) {
    first.Send("/subscribe");
    first.Send("/desk/pair");
    uint16_t gonePort = 0;
    {
        OscClient gone;
        ASSERT_TRUE(gone.Ready());
        gone.To(port);
        gonePort = uint16_t(gone.Port());
        gone.Send("/subscribe");
        gone.Send("/desk/pair");
        ASSERT_TRUE(Until([&] {
            gone.Poll();
            return !gone.At("/desk/pair").empty() && !first.At("/desk/pair").empty();
        }));
        ASSERT_EQ(form->Remote()->Subscribers().size(), 2u);
    }
    form->Mixer().Write({mixer::Param::PipeMute, 0, 0}, 1);
    ASSERT_TRUE(Until([&] { return form->Remote()->Subscribers().size() == 1; }));
    EXPECT_EQ(form->Remote()->Subscribers()[0].peer.port, first.Port());
    EXPECT_NE(form->Remote()->Subscribers()[0].peer.port, gonePort);
    EXPECT_EQ(first.At("/pipe/1/mute").size(), 1u);
}

// One datagram of 2,000 messages is taken a slice at a time: events queued
// while it is taken (a paint, the meter poll) run before it is done, and
// every message of it is applied in order.
TEST_P(RemoteWindowTest, ALargeBundleLetsTheEventsBetween) {
    constexpr int kMessages = 2000;
    std::vector<uint8_t> bundle = {'#', 'b', 'u', 'n', 'd', 'l', 'e', 0, 0, 0, 0, 0, 0, 0, 0, 1};
    for (int i = 0; i < kMessages; ++i) {
        lo_message m = lo_message_new();
        lo_message_add_float(m, i % 2 ? 0.5f : -0.5f);  // neither is where a pan starts
        size_t size = 0;
        void* data = lo_message_serialise(m, "/input/1/bus/1/pan", nullptr, &size);
        for (int shift = 24; shift >= 0; shift -= 8) bundle.push_back(uint8_t(size >> shift));
        bundle.insert(bundle.end(), static_cast<uint8_t*>(data), static_cast<uint8_t*>(data) + size);
        std::free(data);
        lo_message_free(m);
    }
    ASSERT_LT(bundle.size(), 65507u);

    int changes = 0;
    int seenBetween = -1;  // the changes made when the event queued at the first ran
    const mixer::Subscription counting = form->Mixer().Subscribe([&](const mixer::Change& c) {
        if (c.kind != mixer::Change::Kind::Cell) return;
        if (changes++ == 0)
            QMetaObject::invokeMethod(
                form.get(), [&] { seenBetween = changes; }, Qt::QueuedConnection);
    });
    const int s = socket(AF_INET, SOCK_DGRAM, 0);
    ASSERT_GE(s, 0);
    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    to.sin_port = htons(port);
    ASSERT_EQ(sendto(s, bundle.data(), bundle.size(), 0, reinterpret_cast<sockaddr*>(&to), sizeof to),
              ssize_t(bundle.size()));
    close(s);
    ASSERT_TRUE(Until([&] { return changes == kMessages; })) << changes;
    EXPECT_GT(seenBetween, 0);
    EXPECT_LE(seenBetween, int(kDrainMessages));
    EXPECT_EQ(State("inputs.0.monitor.0.pan"), 191);  // the last one, +0.5
}

INSTANTIATE_TEST_SUITE_P(Models, RemoteWindowTest, testing::Values(Model::CB8, Model::CB12));

}  // namespace
