// The settings dialog's Remote page over the engine's remote control: what
// it shows now, and what Apply turns on, moves or off.
#pragma once

#include "console/settings/remotepage.h"

class RemoteControl;

class RemotePageHost : public settings::IRemoteHost {
public:
    explicit RemotePageHost(RemoteControl& remote) : remote(remote) {}
    settings::RemoteState RemoteNow() override;
    bool ApplyRemote(bool on, const QString& address, uint16_t port, QString& error) override;

private:
    RemoteControl& remote;
};
