// The remote-control window's pages over the engine's remotes: what they
// show now, and what Apply turns on, moves or off; a link's new token.
#pragma once

#include "console/settings/remotepage.h"
#include "console/settings/weblinkspage.h"

class RemoteControl;
namespace engine {
class Engine;
}

class RemotePageHost : public settings::IRemoteHost {
public:
    explicit RemotePageHost(RemoteControl& remote) : remote(remote) {}
    settings::RemoteState RemoteNow() override;
    bool ApplyRemote(bool on, const QString& address, uint16_t port, QString& error) override;

private:
    RemoteControl& remote;
};

class WebPageHost : public settings::IWebHost {
public:
    explicit WebPageHost(engine::Engine& engine) : engine(engine) {}
    settings::WebState WebNow() override;
    bool ApplyWeb(bool on, const QString& address, uint16_t port, QString& error) override;
    void RenewLink(size_t index) override;

private:
    engine::Engine& engine;
};
