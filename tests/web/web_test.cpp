// The browser remote's server and protocol, with Qt WebSocket clients
// against an engine over a simulated CB12: the state on connect for each
// role, sets from a client and changes from the desk and from other
// clients, a mix link kept to its pair, bad tokens, foreign pages, the
// client past the limit, and coming back after a dropped connection and
// after the interface was unplugged.
#include "console/web/webserver.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTest>
#include <QUrl>
#include <QWebSocket>
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>

#include "console/engine/engine.h"
#include "console/remote/addresses.h"
#include "device/velk1394.h"
#include "sim/inprocess_link.h"
#include "sim/interface.h"
#include "tests/support/temp_dir.h"
#include "tests/tools/json_lite.h"

namespace {

using mixer::Cell;
using mixer::Param;

// Waits by running the Qt event loop, not by sleeping, because the sockets and the server all live
// on this thread. It returns true once `done` holds, or false after `ms` milliseconds.
bool Until(const std::function<bool()>& done, int ms = 5000) { return QTest::qWaitFor(done, ms); }

// One browser, as far as the server can tell: a WebSocket with the Origin
// header a page would send (none for a program), and what it received.
class Client {
public:
    // The origin goes to QWebSocket's constructor as the Origin header, and an empty one sends
    // none. Each text frame is parsed as JSON, and `received` and `bytes` grow together, so index
    // i in one matches index i in the other.
    explicit Client(const QString& origin = {}) : socket(origin) {
        QObject::connect(&socket, &QWebSocket::textMessageReceived, [this](const QString& text) {
            QJsonParseError error{};
            const QJsonDocument doc = QJsonDocument::fromJson(text.toUtf8(), &error);
            // On a parse failure this prints up to 80 characters around the error offset, starting
            // 40 before it and never before 0.
            EXPECT_TRUE(doc.isObject()) << error.errorString().toStdString() << " at " << error.offset << ": "
                                        << text.mid(std::max(0, error.offset - 40), 80).toStdString();
            // This is pushed even when parsing failed (an empty object), which keeps `received`
            // aligned with `bytes`.
            received.push_back(doc.object());
            bytes.push_back(text.toUtf8().size());
        });
        // Keeps the close code and reason so the refusal tests can compare them with the
        // web::kClose* codes.
        QObject::connect(&socket, &QWebSocket::disconnected, [this] {
            closed = true;
            code = int(socket.closeCode());
            reason = socket.closeReason();
        });
    }
    void Open(const QString& url) { socket.open(QUrl(url)); }
    // Open and the first message (the state, or a resume) arrived.
    bool Opened() { return Until([this] { return !received.empty() || closed; }) && !closed; }
    bool Closed() { return Until([this] { return closed; }); }
    // A client-to-server message is a compact JSON object with the address in "a" and the value in
    // "v".
    void Set(const QString& address, const QJsonValue& value) {
        socket.sendTextMessage(QString::fromUtf8(
            QJsonDocument(QJsonObject{{"a", address}, {"v", value}}).toJson(QJsonDocument::Compact)));
    }
    // The changes received at `address`, in order.
    std::vector<QJsonObject> At(const QString& address) const {
        // A linear scan over everything received so far, so every call within Hears rescans the
        // whole list.
        std::vector<QJsonObject> found;
        for (const QJsonObject& m : received)
            if (m.value("a").toString() == address) found.push_back(m);
        return found;
    }
    // Waits until at least `count` messages have arrived at `address`, counting those that arrived
    // before the call.
    bool Hears(const QString& address, size_t count = 1) {
        return Until([&] { return At(address).size() >= count; });
    }
    // Returns a pointer into `received`. A later push_back can reallocate the vector and leave the
    // pointer dangling, so use it before the event loop runs again.
    const QJsonObject* Refusal() const {
        for (const QJsonObject& m : received)
            if (m.contains("refused")) return &m;
        return nullptr;
    }
    // The value list of the state as a map from address.
    std::map<QString, QJsonValue> StateValues() const {
        // Assumes the first message is the state. Its "v" is an array of [address, value] arrays.
        // at(0) throws if nothing arrived.
        std::map<QString, QJsonValue> values;
        for (const QJsonValue& pair : received.at(0).value("v").toArray())
            values[pair.toArray().at(0).toString()] = pair.toArray().at(1);
        return values;
    }
    // "s" overwrites `last` and "seq" only raises it. For example, s=3, then s=5, then seq=4 gives
    // 5, but seq=7 followed by s=6 gives 6.
    uint64_t LastSeq() const {
        uint64_t last = 0;
        for (const QJsonObject& m : received) {
            if (m.contains("s")) last = uint64_t(m.value("s").toDouble());
            if (m.contains("seq")) last = std::max(last, uint64_t(m.value("seq").toDouble()));
        }
        return last;
    }

    // Public so a test can send raw text that Set would not produce, such as invalid JSON.
    QWebSocket socket;
    std::vector<QJsonObject> received;
    std::vector<qsizetype> bytes;
    // Set only by the disconnected handler, so it stays false until Qt reports the close.
    bool closed = false;
    int code = 0;
    QString reason;
};

// Each test gets a fresh temp folder, a simulated CB12 whose flash file lives in that folder, an
// in-process link to it, and an engine opened on device 0 with its web server on loopback.
class WebTest : public testing::Test {
protected:
    // Members are built in declaration order: `sim` needs the path from `dir`, and `link` needs
    // the address of `sim`.
    WebTest() : dir("coralbeam-web-sim"), sim(coralsim::Model::CB12, "01-web", dir.Path() / "01-web.flash"), link({&sim}) {
        // The device pointer is taken before the list is moved into the engine, which then holds
        // the list.
        auto list = std::make_unique<CVelk1394List>(link);
        CVelk1394* device = list->GetDevice(0);
        EXPECT_TRUE(engine.Open(device, std::move(list)));
        engine.StartSession();
        // Shows the first pair on the desk. AMixLinkChangesOnlyItsOwnPair checks that a mix link
        // leaves this at 0.
        engine.Mixer().SelectBus(0);
        QString error;
        // Port 0 lets the system choose a free port, and Server().Port() reports the one it chose.
        EXPECT_TRUE(engine.StartWeb(QStringLiteral("127.0.0.1"), 0, error)) << error.toStdString();
    }
    // Stops the server while the engine, link and simulated interface still exist. Members are
    // destroyed after this body, in reverse order.
    ~WebTest() override { engine.StopWeb(); }

    // Valid only after StartWeb succeeded in the constructor.
    web::WebServer& Server() { return *engine.Web(); }
    // The link of `role` (the mix link of `pair`, 0-based).
    size_t LinkOf(web::Role role, int pair = -1) {
        const auto& all = Server().AllLinks().All();
        for (size_t i = 0; i < all.size(); ++i)
            if (all[i].role == role && all[i].pair == pair) return i;
        ADD_FAILURE() << "no such link";
        return 0;
    }
    QString WsUrl(size_t link, const QString& extra = {}) {
        return QStringLiteral("ws://127.0.0.1:%1/ws?t=%2%3")
            .arg(Server().Port())
            .arg(QString::fromLatin1(Server().AllLinks().All()[link].token), extra);
    }
    // This must match the page's origin exactly. The foreign-page test shows that "localhost" on
    // the same port is refused.
    QString Origin() const { return QStringLiteral("http://127.0.0.1:%1").arg(engine.Web()->Port()); }
    // A failed open only marks the test failed, printing the close code and reason. The client is
    // still returned so the test can go on.
    std::unique_ptr<Client> Connect(size_t link, const QString& extra = {}) {
        auto client = std::make_unique<Client>(Origin());
        client->Open(WsUrl(link, extra));
        EXPECT_TRUE(client->Opened()) << client->code << " " << client->reason.toStdString();
        return client;
    }
    // Reads an integer at a dotted path in the simulator's state, or -1 if absent. Paths are
    // 0-based, so /input/2/bus/1/gain is "inputs.1.monitor.0.gain".
    int64_t State(const std::string& path) const { return testjson::IntAt(sim.StateJson(), path).value_or(-1); }
    // The scope marks the write as coming from the desk for as long as it lives, so the server
    // handles it as a desk change rather than a client's.
    void DeskWrite(const Cell& cell, int32_t value) {
        mixer::MixerModel::OriginScope scope(engine.Mixer(), mixer::Origin::Desk);
        engine.Mixer().Write(cell, value);
    }

    testsupport::TempDir dir;
    coralsim::Interface sim;
    driver::InProcessLink link;
    engine::Engine engine;
};

// ---------------------------------------------------------------- the state on connect

struct RoleCase {
    // Also the role string the state must report.
    const char* name;
    web::Role role;
    // -1 for roles that have no pair, matching LinkOf's default.
    int pair;
    // For the view role only the count (six) and the first and last names are compared.
    std::vector<QString> pairs;    // the pairs it is offered
    std::vector<QString> sees;     // addresses in its state
    std::vector<QString> hidden;   // addresses not in it
};

TEST_F(WebTest, TheStateOnConnectHoldsWhatEachRoleMaySee) {
    // Input 0, bus 2 is /input/1/bus/3/gain. It lies in pair 1 (Analog Out 3-4), so every case
    // below, the mix link included, must show it, in dB.
    DeskWrite({Param::MonitorGain, 0, 2}, gain::DbToLinear(-12));
    const std::vector<RoleCase> cases = {
        {"control", web::Role::Control, -1,
         {"Analog Out 1-2", "Analog Out 3-4", "Analog Out 5-6", "Analog Out 7-8", "Analog Out 9-10", "Analog Out 11-12"},
         {"/input/1/bus/1/gain", "/input/12/bus/12/solo", "/pipe/1/gain", "/bus/12/mute", "/bus/1/name", "/desk/pair",
          "/desk/connected", "/input/1/bus/3/gain"},
         {"/input/1/bus/1/fader"}},
        {"view", web::Role::View, -1, {"Analog Out 1-2", "Analog Out 11-12"},
         {"/input/1/bus/1/gain", "/bus/12/mute", "/input/1/bus/3/gain"}, {}},
        {"mix", web::Role::Mix, 1, {"Analog Out 3-4"},
         {"/input/1/bus/3/gain", "/input/12/bus/4/pan", "/input/5/bus/3/solo", "/pipe/3/gain", "/pipe/4/mute",
          "/bus/3/gain", "/bus/4/name", "/input/7/name", "/desk/connected"},
         {"/input/1/bus/1/gain", "/input/1/bus/5/gain", "/pipe/1/gain", "/bus/5/gain", "/pipe/2/name", "/desk/pair"}},
    };
    for (const RoleCase& c : cases) {
        SCOPED_TRACE(c.name);
        auto client = Connect(LinkOf(c.role, c.pair));
        // The first message must be the state. Later messages come only from the changes made
        // after it.
        const QJsonObject state = client->received.at(0);
        EXPECT_EQ(state.value("t").toString(), "state");
        EXPECT_EQ(state.value("role").toString(), c.name);
        EXPECT_EQ(state.value("model").toString(), "CoralBeam12");
        EXPECT_EQ(state.value("inputs").toInt(), 12);
        EXPECT_LT(client->bytes.at(0), 64 * 1024) << "a CB12's whole state fits in 64 KB";
        std::vector<QString> pairs;
        // Each entry in "pairs" is an array whose element 1 is the displayed name.
        for (const QJsonValue& p : state.value("pairs").toArray()) pairs.push_back(p.toArray().at(1).toString());
        if (c.role == web::Role::View) {
            EXPECT_EQ(pairs.size(), 6u);
            EXPECT_EQ(pairs.front(), c.pairs.front());
            EXPECT_EQ(pairs.back(), c.pairs.back());
        } else {
            EXPECT_EQ(pairs, c.pairs);
        }
        const auto values = client->StateValues();
        for (const QString& a : c.sees) EXPECT_TRUE(values.contains(a)) << a.toStdString();
        for (const QString& a : c.hidden) EXPECT_FALSE(values.contains(a)) << a.toStdString();
        // The desk wrote a linear gain, and the state reports it in dB.
        EXPECT_NEAR(values.at("/input/1/bus/3/gain").toDouble(), -12.0, 0.01) << "the model's value";
        EXPECT_EQ(values.at("/desk/connected").toInt(), 1);
    }
}

// ---------------------------------------------------------------- changes

TEST_F(WebTest, ASetReachesTheInterfaceAndEveryClientOnceAsDoDeskChanges) {
    // Two control links, a mix link on pair 0 (buses 1-2) and a view link, so each change can be
    // checked at every kind of receiver.
    auto a = Connect(LinkOf(web::Role::Control));
    auto b = Connect(LinkOf(web::Role::Control));
    auto mix = Connect(LinkOf(web::Role::Mix, 0));
    auto view = Connect(LinkOf(web::Role::View));

    a->Set("/input/2/bus/1/gain", -6.0);
    ASSERT_TRUE(b->Hears("/input/2/bus/1/gain"));
    EXPECT_NEAR(b->At("/input/2/bus/1/gain").back().value("v").toDouble(), -6.0, 0.01);
    // The web set is in dB, and the interface stores the linear value of -6 dB.
    EXPECT_EQ(State("inputs.1.monitor.0.gain"), gain::LinearOfDb(-6.0)) << "the interface took it";
    ASSERT_TRUE(a->Hears("/input/2/bus/1/gain")) << "the sender hears its own change too";
    ASSERT_TRUE(mix->Hears("/input/2/bus/1/gain"));

    // A switch and a name from another client, a desk move: each heard once.
    b->Set("/pipe/2/mute", 1);
    a->Set("/input/3/name", "Kick");
    // Input 0, bus 1 is /input/1/bus/2/pan. The raw value 255 reaches clients as 1.0.
    DeskWrite({Param::MonitorPan, 0, 1}, 255);  // hard right
    ASSERT_TRUE(view->Hears("/input/1/bus/2/pan"));
    ASSERT_TRUE(view->Hears("/pipe/2/mute"));
    ASSERT_TRUE(view->Hears("/input/3/name"));
    EXPECT_EQ(State("pipes.1.mute"), 1);
    EXPECT_EQ(view->At("/input/3/name").back().value("v").toString(), "Kick");
    EXPECT_DOUBLE_EQ(view->At("/input/1/bus/2/pan").back().value("v").toDouble(), 1.0);
    // Gives any duplicate time to arrive before the counts below.
    QTest::qWait(100);
    EXPECT_EQ(view->At("/input/1/bus/2/pan").size(), 1u) << "once";
    // The one gain set produced a single message at the gain address, no companion for the same
    // change.
    EXPECT_EQ(view->At("/input/2/bus/1/gain").size(), 1u) << "once, as gain only";

    // Sequence numbers rise in the order sent.
    uint64_t last = 0;
    // Only messages carrying "s" are checked. Each value must be greater than the one before.
    for (const QJsonObject& m : view->received)
        if (m.contains("s")) {
            EXPECT_GT(uint64_t(m.value("s").toDouble()), last);
            last = uint64_t(m.value("s").toDouble());
        }

    // A view link changes nothing; a bad message is ignored and counted.
    const uint64_t ignored = Server().Ignored();
    view->Set("/input/4/bus/1/mute", 1);
    ASSERT_TRUE(Until([&] { return view->Refusal() != nullptr; }));
    // Input index 3, bus 0 is the /input/4/bus/1/mute the view tried to set, and it stays 0.
    EXPECT_EQ(State("inputs.3.monitor.0.mute"), 0);
    a->socket.sendTextMessage("{not json");
    a->Set("/input/99/bus/1/gain", -3.0);
    a->Set("/input/1/bus/1/gain", 6.0);  // above the top
    a->Set("/input/1/bus/1/mute", "on");
    // Five bad messages were sent: the view's set, the invalid JSON, input 99, a gain above the
    // top, and a string for a switch.
    ASSERT_TRUE(Until([&] { return Server().Ignored() >= ignored + 5; }));
}

TEST_F(WebTest, AMixLinkChangesOnlyItsOwnPair) {
    // Pair 1 covers buses 3-4 and pipes 3-4. Everything outside it, names, and the desk's pair
    // must be refused.
    auto mix = Connect(LinkOf(web::Role::Mix, 1));  // Analog Out 3-4
    const std::string name = engine.Mixer().Name(mixer::NameKind::Input, 0);
    const int32_t before = State("inputs.0.monitor.0.gain");
    struct Case {
        const char* address;
        QJsonValue value;
        bool taken;
    };
    // The "taken" cases lie inside the pair. A fader address is accepted but comes back as the
    // matching gain address (see the replace below).
    const std::vector<Case> cases = {
        {"/input/1/bus/1/gain", -20.0, false},  {"/input/1/bus/5/mute", 1, false},
        {"/pipe/1/gain", -20.0, false},         {"/bus/2/mute", 1, false},
        {"/input/1/name", "Mine", false},       {"/desk/pair", 3, false},
        {"/input/1/bus/1/fader", 0.2, false},   {"/input/1/bus/3/gain", -20.0, true},
        {"/input/2/bus/4/fader", 0.5, true},    {"/pipe/3/mute", 1, true},
        {"/bus/4/gain", -3.0, true},            {"/input/6/bus/3/solo", 1, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.address);
        // Refusals are counted before each set, so each refused case waits for one more refusal
        // than before and is matched to its own set.
        const size_t refusals = std::count_if(mix->received.begin(), mix->received.end(),
                                              [](const QJsonObject& m) { return m.contains("refused"); });
        mix->Set(c.address, c.value);
        if (c.taken) {
            QString heard = c.address;
            heard.replace("fader", "gain");
            EXPECT_TRUE(mix->Hears(heard));
        } else {
            EXPECT_TRUE(Until([&] {
                return size_t(std::count_if(mix->received.begin(), mix->received.end(),
                                            [](const QJsonObject& m) { return m.contains("refused"); })) > refusals;
            }));
        }
    }
    // Input 0, bus 0 (/input/1/bus/1) keeps its gain despite the refused -20 dB set.
    EXPECT_EQ(State("inputs.0.monitor.0.gain"), before);
    EXPECT_EQ(State("inputs.0.monitor.4.mute"), 0);
    // pipes.2 is /pipe/3, and inputs.5.monitor.2 is /input/6/bus/3. Both were taken.
    EXPECT_EQ(State("pipes.2.mute"), 1);
    EXPECT_EQ(State("inputs.5.monitor.2.solo"), 1);
    EXPECT_EQ(engine.Mixer().Name(mixer::NameKind::Input, 0), name) << "a mix link names nothing";
    EXPECT_EQ(engine.Mixer().DisplayedBus(), 0) << "the desk's pair does not move";

    // And hears nothing of other pairs.
    DeskWrite({Param::MonitorGain, 3, 0}, gain::DbToLinear(-30));
    DeskWrite({Param::MonitorGain, 3, 2}, gain::DbToLinear(-31));
    ASSERT_TRUE(mix->Hears("/input/4/bus/3/gain"));
    EXPECT_TRUE(mix->At("/input/4/bus/1/gain").empty());
}

TEST_F(WebTest, MetersGoOnlyWhereTheLinkMaySeeThemAtMostTwentyASecond) {
    auto control = Connect(LinkOf(web::Role::Control));
    // Pair 2 is buses 5-6, the bus numbers its meter messages must carry.
    auto mix = Connect(LinkOf(web::Role::Mix, 2));
    // All thirty polls run back to back from the test, well within one second.
    for (int i = 0; i < 30; ++i) engine.MeterPing();
    // Meter messages are those with "m". The test waits for twenty, then 100 ms more, so that any
    // extra would show.
    ASSERT_TRUE(Until([&] {
        return std::count_if(mix->received.begin(), mix->received.end(), [](auto& m) { return m.contains("m"); }) >= 20;
    }));
    QTest::qWait(100);
    for (Client* c : {control.get(), mix.get()}) {
        const auto meters = std::count_if(c->received.begin(), c->received.end(), [](auto& m) { return m.contains("m"); });
        EXPECT_EQ(meters, 20) << "thirty polls within a second: twenty sent";
    }
    // The latest meter message a client received, or an empty object if there was none.
    const auto last = [](Client& c) {
        QJsonObject found;
        for (const QJsonObject& m : c.received)
            if (m.contains("m")) found = m;
        return found;
    };
    // A control link gets all 12 input meters and all 12 bus meters. A mix link gets only its two
    // buses, each an array whose element 0 is the 1-based bus number.
    EXPECT_EQ(last(*control).value("m").toArray().size(), 12);
    EXPECT_EQ(last(*control).value("b").toArray().size(), 12);
    const QJsonArray mixBusses = last(*mix).value("b").toArray();
    ASSERT_EQ(mixBusses.size(), 2);
    EXPECT_EQ(mixBusses.at(0).toArray().at(0).toInt(), 5);
    EXPECT_EQ(mixBusses.at(1).toArray().at(0).toInt(), 6);
}

// ---------------------------------------------------------------- refusals

TEST_F(WebTest, BadTokensForeignPagesAndTheClientPastTheLimitAreRefusedClearly) {
    // Opens, waits for the server to close the socket, and returns the code and reason. The client
    // is destroyed when the lambda returns.
    const auto refused = [&](const QString& url, const QString& origin) {
        Client c(origin);
        c.Open(url);
        EXPECT_TRUE(c.Closed());
        return std::pair{c.code, c.reason};
    };
    const QString good = WsUrl(LinkOf(web::Role::Control));
    // Thirty-two 'a's, the same length as a real token, so only its content is wrong.
    const QString bad = QStringLiteral("ws://127.0.0.1:%1/ws?t=%2").arg(Server().Port()).arg(QString(32, 'a'));

    EXPECT_EQ(refused(good, "http://evil.example").first, web::kCloseForeignOrigin);
    EXPECT_EQ(refused(good, QStringLiteral("http://localhost:%1").arg(Server().Port())).first,
              web::kCloseForeignOrigin)
        << "another name of this machine is another page";
    // The origin is right and the token is wrong, so the close code names the token, with a reason
    // text.
    const auto [code, reason] = refused(bad, Origin());
    EXPECT_EQ(code, web::kCloseBadToken);
    EXPECT_FALSE(reason.isEmpty());

    // A program with no Origin gets in by its token.
    {
        // With no Origin header at all, the token alone decides. The client closes when the block
        // ends.
        Client program;
        program.Open(good);
        EXPECT_TRUE(program.Opened());
    }

    // Repeated bad tokens from this address (the good one above started
    // the count afresh): it waits, good token or not.
    EXPECT_EQ(refused(bad, Origin()).first, web::kCloseBadToken);
    EXPECT_EQ(refused(bad, Origin()).first, web::kCloseBadToken);
    EXPECT_EQ(refused(bad, Origin()).first, web::kCloseBadToken);
    // After three bad tokens in a row from this address, even the right token gets kCloseWait.
    EXPECT_EQ(refused(good, Origin()).first, web::kCloseWait);
    // A little over a second is long enough for the wait to end here.
    QTest::qWait(1100);
    Client back(Origin());
    back.Open(good);
    EXPECT_TRUE(back.Opened()) << "after the wait the right token works";
}

TEST_F(WebTest, TheThirtyThirdClientIsToldWhy) {
    std::vector<std::unique_ptr<Client>> clients;
    // Fills the server with view links up to kMaxClients, which the reason text and the test name
    // put at 32.
    for (size_t i = 0; i < web::kMaxClients; ++i) clients.push_back(Connect(LinkOf(web::Role::View)));
    EXPECT_EQ(Server().ClientCount(), web::kMaxClients);
    Client extra(Origin());
    extra.Open(WsUrl(LinkOf(web::Role::Control)));
    ASSERT_TRUE(extra.Closed());
    EXPECT_EQ(extra.code, web::kCloseFull);
    EXPECT_TRUE(extra.reason.contains("32")) << extra.reason.toStdString();
    // One leaves: the next gets in.
    clients.pop_back();
    ASSERT_TRUE(Until([&] { return Server().ClientCount() == web::kMaxClients - 1; }));
    auto next = Connect(LinkOf(web::Role::Control));
    EXPECT_EQ(next->received.at(0).value("t").toString(), "state");
}

TEST_F(WebTest, ANewTokenEndsTheOldConnectionsOfThatLinkOnly) {
    const size_t mixLink = LinkOf(web::Role::Mix, 0);
    auto old = Connect(mixLink);
    auto other = Connect(LinkOf(web::Role::Control));
    // Built before Renew, so it still holds the old token.
    const QString oldUrl = WsUrl(mixLink);
    Server().Renew(mixLink);
    ASSERT_TRUE(old->Closed());
    // Only the renewed link's connection closes. The control client stays open.
    EXPECT_EQ(old->code, web::kCloseRenewed);
    EXPECT_FALSE(other->closed);
    Client again(Origin());
    again.Open(oldUrl);
    ASSERT_TRUE(again.Closed());
    EXPECT_EQ(again.code, web::kCloseBadToken);
    // Connect builds its URL after the renewal, so it carries the new token.
    EXPECT_TRUE(Connect(mixLink)->received.at(0).value("t") == "state");
}

// ---------------------------------------------------------------- coming back

TEST_F(WebTest, AClientThatComesBackGetsWhatItMissedOrTheWholeState) {
    auto client = Connect(LinkOf(web::Role::Mix, 0));
    DeskWrite({Param::MonitorGain, 0, 0}, gain::DbToLinear(-10));
    ASSERT_TRUE(client->Hears("/input/1/bus/1/gain"));
    // `seen` and `epoch` together make the since=EPOCH-SEQ value a returning client sends.
    const uint64_t seen = client->LastSeq();
    const QString epoch = client->received.at(0).value("epoch").toString();
    client.reset();  // dropped

    // Two of these changes fall in pair 0: input 0, bus 0 and input 1, bus 1's mute
    // (/input/2/bus/2/mute). Bus 4 belongs to pair 2 and must not be replayed.
    DeskWrite({Param::MonitorGain, 0, 0}, gain::DbToLinear(-11));
    DeskWrite({Param::MonitorGain, 0, 4}, gain::DbToLinear(-12));  // not its pair
    DeskWrite({Param::MonitorMute, 1, 1}, 1);

    auto back = Connect(LinkOf(web::Role::Mix, 0), QStringLiteral("&since=%1-%2").arg(epoch).arg(seen));
    ASSERT_TRUE(back->Hears("/input/2/bus/2/mute"));
    EXPECT_EQ(back->received.at(0).value("t").toString(), "resume");
    // A resume message followed by exactly the two missed changes of its pair, in sequence order.
    ASSERT_EQ(back->received.size(), 3u) << "what it missed of its pair, nothing else";
    EXPECT_NEAR(back->received.at(1).value("v").toDouble(), -11.0, 0.01);
    EXPECT_LT(back->received.at(1).value("s").toDouble(), back->received.at(2).value("s").toDouble());

    // From another run of the engine (another epoch), or too far back: the
    // whole state.
    for (const QString& since : {QStringLiteral("&since=other-%1").arg(seen), QStringLiteral("&since=%1-%2").arg(epoch).arg(Server().Sequence() + 5)}) {
        // An unknown epoch, or a sequence past the server's current Sequence(), both fall back to
        // a full state message.
        auto whole = Connect(LinkOf(web::Role::Mix, 0), since);
        EXPECT_EQ(whole->received.at(0).value("t").toString(), "state");
    }
}

TEST_F(WebTest, AfterAnUnplugTheClientHearsOfflineAndBackAndResumes) {
    auto client = Connect(LinkOf(web::Role::Control));
    const QString epoch = client->received.at(0).value("epoch").toString();
    engine.MeterPing();
    sim.Unplug();
    // After kFailedPollsOffline failed polls the engine reports offline, and clients hear
    // /desk/connected become 0.
    for (int i = 0; i < engine::Engine::kFailedPollsOffline; ++i) engine.MeterPing();
    ASSERT_FALSE(engine.Online());
    ASSERT_TRUE(client->Hears("/desk/connected"));
    EXPECT_EQ(client->At("/desk/connected").back().value("v").toInt(), 0);
    client->Set("/input/1/bus/1/mute", 1);
    ASSERT_TRUE(Until([&] { return client->Refusal() != nullptr; }));
    // While offline a set is refused, and the reason is given in "why".
    EXPECT_EQ(client->Refusal()->value("why").toString(), "the interface is offline");
    const uint64_t seen = client->LastSeq();
    client.reset();  // the phone's connection drops as well

    sim.Replug();
    // Reconnecting is asked for explicitly here after the replug.
    engine.TryReconnect();
    ASSERT_TRUE(engine.Online());
    // Bus index 3 is /bus/4/gain, the change the returning client waits for.
    DeskWrite({Param::BusGain, 3, 0}, gain::DbToLinear(-9));

    // The resume from before the unplug must include the change of /desk/connected back to 1, and
    // sets work again.
    auto back = Connect(LinkOf(web::Role::Control), QStringLiteral("&since=%1-%2").arg(epoch).arg(seen));
    ASSERT_TRUE(back->Hears("/bus/4/gain"));
    EXPECT_EQ(back->received.at(0).value("t").toString(), "resume");
    ASSERT_FALSE(back->At("/desk/connected").empty());
    EXPECT_EQ(back->At("/desk/connected").back().value("v").toInt(), 1);
    back->Set("/input/1/bus/1/mute", 1);
    ASSERT_TRUE(back->Hears("/input/1/bus/1/mute"));
    EXPECT_EQ(State("inputs.0.monitor.0.mute"), 1);
}

// ---------------------------------------------------------------- the page and the links

TEST_F(WebTest, ThePageIsServedFromTheProgramAndTheLinksAreKeptPrivately) {
    const auto& links = Server().AllLinks().All();
    // Eight links are expected, each with a 32-character token.
    ASSERT_EQ(links.size(), 2u + 6u);
    for (const web::Link& l : links) EXPECT_EQ(l.token.size(), 32);
    EXPECT_NE(links[0].token, links[1].token);
    EXPECT_TRUE(Server().Url(0).startsWith(QStringLiteral("http://127.0.0.1:%1/?t=").arg(Server().Port())));
    // The same tokens on the next start, from Mixquill.conf, which only its owner reads.
    web::Links again(6);
    EXPECT_EQ(again.All()[3].token, links[3].token);
    const QString conf = QString::fromLocal8Bit(qgetenv("XDG_CONFIG_HOME")) + "/Velk/Mixquill.conf";
    // No group or other read or write bits may be set on the saved file.
    EXPECT_EQ(QFile::permissions(conf) & (QFile::ReadGroup | QFile::ReadOther | QFile::WriteGroup | QFile::WriteOther), 0);
    // Tokens match only when equal in length and content. Different lengths, including an empty
    // token, never match.
    EXPECT_TRUE(web::SameToken("0123", "0123"));
    EXPECT_FALSE(web::SameToken("0123", "0124"));
    EXPECT_FALSE(web::SameToken("0123", "01234"));
    EXPECT_FALSE(web::SameToken("", "0"));
}

}  // namespace
