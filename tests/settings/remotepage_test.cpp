// The Remote page of the settings dialog over a stand-in for the window's
// remote control: what it shows, and what Apply asks for.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QSpinBox>
#include <QTest>

#include "console/settings/remotepage.h"

namespace {

// Records every ApplyRemote call in order and answers RemoteNow from `state`. With `refuse` set, a
// request to turn on fails, leaves `state.on` false and puts the address and port into the error
// text. A request to turn off is accepted whatever `refuse` holds.
struct FakeHost : settings::IRemoteHost {
    settings::RemoteState state;
    bool refuse = false;
    // One recorded ApplyRemote argument set, checked field by field by the Apply test.
    struct Call {
        bool on;
        QString address;
        uint16_t port;
    };
    std::vector<Call> calls;

    settings::RemoteState RemoteNow() override { return state; }
    bool ApplyRemote(bool on, const QString& address, uint16_t port, QString& error) override {
        calls.push_back({on, address, port});
        if (on && refuse) {
            error = QStringLiteral("cannot listen on %1 port %2").arg(address).arg(port);
            state.on = false;
            return false;
        }
        state.on = on;
        state.address = address;
        state.port = port;
        return true;
    }
};

TEST(RemotePage, ShowsTheStateOfTheRemoteControl) {
    struct Case {
        const char* name;
        settings::RemoteState state;
        bool checked;
        int port;
        const char* address;
        int clients;
    };
    const Case cases[] = {
        {"off and never set", {false, 0, {}, {}}, false, 9000, "127.0.0.1", 0},
        {"off, port kept", {false, 8000, QStringLiteral("10.0.0.2"), {}}, false, 8000, "10.0.0.2", 0},
        {"on with two clients",
         {true, 9001, QStringLiteral("127.0.0.1"), {QStringLiteral("127.0.0.1:5000"), QStringLiteral("127.0.0.1:5001 (meters)")}},
         true, 9001, "127.0.0.1", 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FakeHost host;
        host.state = c.state;
        settings::TRemotePage page(nullptr, host);
        EXPECT_EQ(page.onBox->isChecked(), c.checked);
        EXPECT_EQ(page.portBox->value(), c.port);
        EXPECT_EQ(page.addressEdit->text().toStdString(), c.address);
        EXPECT_EQ(page.clientList->count(), c.clients);
        EXPECT_EQ(page.statusLabel->text().contains(QStringLiteral("no authentication")), c.checked);
    }
}

TEST(RemotePage, ApplyTurnsItOnAndOffAndShowsARefusal) {
    FakeHost host;
    settings::TRemotePage page(nullptr, host);
    page.onBox->setChecked(true);
    page.portBox->setValue(9100);
    page.addressEdit->setText(QStringLiteral(" 192.168.1.20 "));
    // The first apply goes through a real click on the button; the later ones call Apply directly.
    QTest::mouseClick(page.applyButton, Qt::LeftButton);
    ASSERT_EQ(host.calls.size(), 1u);
    EXPECT_TRUE(host.calls[0].on);
    EXPECT_EQ(host.calls[0].address.toStdString(), "192.168.1.20");
    EXPECT_EQ(host.calls[0].port, 9100);
    EXPECT_TRUE(page.onBox->isChecked());

    page.onBox->setChecked(false);
    page.Apply();
    ASSERT_EQ(host.calls.size(), 2u);
    EXPECT_FALSE(host.calls[1].on);
    EXPECT_FALSE(page.onBox->isChecked());

    // With refusal on, the failed request leaves the box unchecked. The status shows the error,
    // and its port is the 9100 the spin box still holds from the first apply.
    host.refuse = true;
    page.onBox->setChecked(true);
    page.Apply();
    EXPECT_FALSE(page.onBox->isChecked());
    EXPECT_TRUE(page.statusLabel->text().contains(QStringLiteral("9100"))) << page.statusLabel->text().toStdString();
}

}  // namespace
