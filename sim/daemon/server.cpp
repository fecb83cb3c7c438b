/*
 * Serves the simulated interfaces over Unix sockets. Listen builds one Endpoint per configured
 * model, binds its socket and then the control socket; Run polls the wake pipe, the control
 * socket, every plugged endpoint and each control client on the main thread. Each accepted
 * interface connection gets a Connection whose thread answers requests through the interface's
 * IoControl, while control requests are read, run through RunControl and answered without
 * blocking. Stop and the stop signals write to the wake pipe; Run then calls Shutdown, which
 * removes the sockets this server bound and joins every connection thread.
 */
#include "sim/daemon/server.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <csignal>
#include <cstring>
#include <filesystem>
#include <stdexcept>
#include <system_error>

#include "device/link/socket_protocol.h"
#include "sim/daemon/options.h"

namespace coralsim::daemon {

namespace sp = driver::sockproto;
using Clock = std::chrono::steady_clock;

struct Server::Endpoint {
    std::unique_ptr<Interface> iface;
    // Fixed from the interface's name and kept while unplugged, so Replug binds the same file
    // again.
    std::string path;
    int fd = -1;           // listening; -1 while unplugged
    bool ownsFile = false;  // we bound the socket file and remove it at the end
};

// The thread reads and writes `fd`, but only Reap closes it, after joining, so the thread never
// meets it closed or reused; `done` is set by the thread when it stops serving and read by the
// main thread.
struct Server::Connection {
    int fd = -1;
    Endpoint* endpoint = nullptr;
    std::thread thread;
    std::atomic<bool> done{false};
};

// One `coralsim ctl` exchange: the request as it comes in, then the reply
// as it goes out; the connection ends with the reply.
struct Server::ControlClient {
    int fd = -1;
    // Until the first byte, the idle time-out; then the request's deadline;
    // then the reply's.
    Clock::time_point limit;
    // Set by the first byte, which switches `limit` from the idle time-out to the request
    // deadline.
    bool started = false;
    bool replying = false;
    std::string in;
    std::string out;
    // How much of `out` has gone; SendSome carries on from here at the next POLLOUT.
    size_t sent = 0;
};

namespace {

// Set by the signal handler and checked by Run's loop condition, hence a volatile sig_atomic_t.
volatile std::sig_atomic_t signalled = 0;
// The write end of the wake pipe of the server that called StopOnSignals, so the handler can end
// its poll; -1 while there is none.
int signalWakeFd = -1;

void OnStopSignal(int) {
    signalled = 1;
    if (signalWakeFd >= 0) {
        const char byte = 's';
        // write may be called from a signal handler, and the pipe is non-blocking, so a full pipe
        // drops the byte rather than stalling; a full pipe wakes the poll anyway.
        [[maybe_unused]] ssize_t ignored = ::write(signalWakeFd, &byte, 1);
    }
}

std::string Errno() { return std::strerror(errno); }

// A live process answers on its socket; a file left by a simulator that died does not, which is
// how the two are told apart.
bool Connectable(const std::string& path) {
    const int fd = sp::ConnectEndpoint(path);
    if (fd < 0) return false;
    ::close(fd);
    return true;
}

bool IsSocket(const std::string& path) {
    struct stat st {};
    return ::lstat(path.c_str(), &st) == 0 && S_ISSOCK(st.st_mode);
}

bool Exists(const std::string& path) {
    struct stat st {};
    return ::lstat(path.c_str(), &st) == 0;
}

// A listening, close-on-exec, non-blocking socket at `path`, readable and
// writable by this user only; -1 with `error` set.
int ListenAt(const std::string& path, std::string& error) {
    sockaddr_un address {};
    address.sun_family = AF_UNIX;
    // sun_path needs room for the terminating NUL, which the zeroed address supplies.
    if (path.size() >= sizeof address.sun_path) {
        error = "socket path too long: " + path;
        return -1;
    }
    std::memcpy(address.sun_path, path.c_str(), path.size());
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (fd < 0) {
        error = "cannot make a socket: " + Errno();
        return -1;
    }
    // Owner-only while bind creates the socket file; the process umask is put back straight after,
    // whether bind worked or not.
    const mode_t mask = ::umask(0077);
    const bool bound = ::bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0;
    ::umask(mask);
    if (!bound || ::listen(fd, 16) != 0) {
        error = "cannot listen at " + path + ": " + Errno();
        ::close(fd);
        return -1;
    }
    return fd;
}

}  // namespace

// Both ends are non-blocking: a wake write never blocks on a full pipe, and Run can drain it until
// a read fails. Failing to make the pipe throws std::system_error.
Server::Server(ServerConfig serverConfig) : config(std::move(serverConfig)) {
    int fds[2];
    if (::pipe2(fds, O_CLOEXEC | O_NONBLOCK) != 0) throw std::system_error(errno, std::generic_category());
    wakeRead = fds[0];
    wakeWrite = fds[1];
}

Server::~Server() {
    // After Run, this second Shutdown finds everything already closed and does nothing more.
    Shutdown();
    // Cleared only if it still names this server's pipe, so the handler stops writing there before
    // the pipe is closed.
    if (signalWakeFd == wakeWrite) signalWakeFd = -1;
    ::close(wakeRead);
    ::close(wakeWrite);
}

// A directory whose control socket answers is refused before anything in it is touched, stale
// files go before any interface socket is bound, and the control socket comes last, so another
// simulator's check sees this one only once its interface sockets listen. What was bound before a
// failure is left for Shutdown to remove.
bool Server::Listen(std::string& error) {
    if (!sp::PrepareDirectory(config.dir, true, error)) return false;
    const std::string control = ControlSocketPath(config.dir);
    if (Connectable(control)) {
        error = "another coralsim already serves " + config.dir + " (stop it with: coralsim --dir " +
                config.dir + " ctl stop)";
        return false;
    }
    if (!ClearStaleSockets(error) || !CreateInterfaces(error)) return false;
    for (auto& endpoint : endpoints)
        if (!Bind(*endpoint, error)) return false;
    ::unlink(control.c_str());
    controlFd = ListenAt(control, error);
    if (controlFd < 0) return false;
    listening = true;
    return true;
}

// Sockets nobody answers on are left over from a simulator that did not
// end cleanly; clients would list them as interfaces that fail to open.
bool Server::ClearStaleSockets(std::string& error) {
    const std::string control = ControlSocketPath(config.dir);
    // A non-socket at the control path is refused, never deleted.
    if (Exists(control) && !IsSocket(control)) {
        error = control + " exists and is not a socket";
        return false;
    }
    std::vector<std::string> stale = sp::ListEndpoints(config.dir);
    stale.push_back(control);
    for (const std::string& path : stale)
        if (IsSocket(path) && !Connectable(path)) ::unlink(path.c_str());
    // Anything still at one of this server's own names after the sweep either answers or is not a
    // socket, and either way is refused.
    for (size_t i = 0; i < config.models.size(); ++i) {
        const std::string path = sp::EndpointPath(config.dir, InterfaceName(i, config.models[i]));
        if (Exists(path)) {
            error = path + (IsSocket(path) ? " is served by another process" : " is not a socket");
            return false;
        }
    }
    return true;
}

bool Server::CreateInterfaces(std::string& error) {
    try {
        // The state directory is created if needed and set to owner-only, the replace option
        // dropping every other bit; without one, each interface gets an empty flash path.
        if (!config.stateDir.empty()) {
            std::filesystem::create_directories(config.stateDir);
            std::filesystem::permissions(config.stateDir, std::filesystem::perms::owner_all,
                                         std::filesystem::perm_options::replace);
        }
        for (size_t i = 0; i < config.models.size(); ++i) {
            auto endpoint = std::make_unique<Endpoint>();
            const std::string name = InterfaceName(i, config.models[i]);
            std::filesystem::path flash;
            if (!config.stateDir.empty()) flash = std::filesystem::path(config.stateDir) / (name + ".flash");
            endpoint->iface = std::make_unique<Interface>(config.models[i], name, flash);
            endpoint->path = sp::EndpointPath(config.dir, name);
            endpoints.push_back(std::move(endpoint));
        }
    } catch (const std::exception& e) {
        error = e.what();
        return false;
    }
    return true;
}

bool Server::Bind(Endpoint& endpoint, std::string& error) {
    // Only a file this server bound itself is unlinked, which is the Replug case; a file of anyone
    // else at the path makes bind fail instead.
    if (endpoint.ownsFile) ::unlink(endpoint.path.c_str());
    endpoint.fd = ListenAt(endpoint.path, error);
    if (endpoint.fd < 0) return false;
    endpoint.ownsFile = true;
    return true;
}

void Server::Stop() {
    const char byte = 'q';
    // The flag is set before the wake byte, so the woken loop sees it; a failed write means the
    // pipe is full and will wake the loop anyway.
    stopRequested = true;
    [[maybe_unused]] ssize_t ignored = ::write(wakeWrite, &byte, 1);
}

void Server::StopOnSignals() {
    signalWakeFd = wakeWrite;
    struct sigaction action {};
    action.sa_handler = OnStopSignal;
    sigemptyset(&action.sa_mask);
    ::sigaction(SIGTERM, &action, nullptr);
    ::sigaction(SIGINT, &action, nullptr);
}

void Server::Run() {
    while (listening && !stopRequested && !signalled) {
        // Rebuilt every pass, as endpoints are unplugged and replugged and control clients come
        // and go: slot 0 is the wake pipe, slot 1 the control socket, then each plugged endpoint
        // (kept in `polled` at the same index), then the control clients in order.
        std::vector<pollfd> fds{{wakeRead, POLLIN, 0}, {controlFd, POLLIN, 0}};
        std::vector<Endpoint*> polled;
        for (auto& endpoint : endpoints) {
            if (endpoint->fd < 0) continue;
            fds.push_back({endpoint->fd, POLLIN, 0});
            polled.push_back(endpoint.get());
        }
        const size_t firstClient = fds.size();
        for (auto& client : controlClients)
            fds.push_back({client->fd, short(client->replying ? POLLOUT : POLLIN), 0});
        const int ready = ::poll(fds.data(), fds.size(), PollTimeout());
        // A signal interrupts the poll with EINTR and the loop condition then sees `signalled`;
        // any other poll error ends serving, still through Shutdown.
        if (ready < 0 && errno != EINTR) break;
        if (ready > 0) {
            char drain[64];
            // The wake bytes mean nothing themselves; they are drained so the next poll does not
            // return at once.
            while (::read(wakeRead, drain, sizeof drain) > 0) {}
            // Commands first, as they came: one may unplug an endpoint
            // polled here, which AcceptInterface then leaves alone.
            const size_t clients = fds.size() - firstClient;
            for (size_t i = 0; i < clients; ++i) {
                ControlClient& client = *controlClients[i];
                const short revents = fds[firstClient + i].revents;
                if (revents != 0 && !ServeControl(client, revents)) {
                    ::close(client.fd);
                    client.fd = -1;
                }
            }
            std::erase_if(controlClients, [](const auto& client) { return client->fd < 0; });
            if (fds[1].revents & POLLIN) AcceptControl();
            for (size_t i = 0; i < polled.size(); ++i)
                if (fds[i + 2].revents & POLLIN) AcceptInterface(*polled[i]);
        }
        // Runs on every pass, including a poll that timed out, so a silent client goes once its
        // limit passes.
        DropExpiredControlClients();
        Reap(false);
    }
    Shutdown();
}

// Counts connections whose thread still serves; finished ones awaiting Reap no longer count
// against the limit.
size_t Server::OpenConnections(const Endpoint& endpoint) const {
    return size_t(std::count_if(connections.begin(), connections.end(), [&](const auto& connection) {
        return connection->endpoint == &endpoint && !connection->done;
    }));
}

void Server::AcceptInterface(Endpoint& endpoint) {
    if (endpoint.fd < 0) return;  // unplugged by a control command just now
    // Blocking, as the connection's own thread may wait on it; a failed accept, as when the client
    // has already gone, is ignored.
    const int fd = ::accept4(endpoint.fd, nullptr, nullptr, SOCK_CLOEXEC);
    if (fd < 0) return;
    // Anyone who can reach the socket could otherwise drive the interface
    // and rewrite its flash; and every connection costs a thread.
    if (!sp::PeerIsCurrentUser(fd) || OpenConnections(endpoint) >= kMaxInterfaceConnections) {
        ::close(fd);
        return;
    }
    auto connection = std::make_unique<Connection>();
    connection->fd = fd;
    connection->endpoint = &endpoint;
    // The thread keeps raw pointers: the Connection stays in `connections` until Reap has joined
    // its thread, and endpoints, with their interfaces, are never removed while the server lives.
    Connection* raw = connection.get();
    Interface* iface = endpoint.iface.get();
    try {
        connection->thread = std::thread([raw, iface] {
            const sp::IoControlFunction call = [iface](uint32_t code, const void* in, uint32_t inLength,
                                                       void* out, uint32_t outLength,
                                                       uint32_t& bytesReturned) {
                return iface->IoControl(code, in, inLength, out, outLength, bytesReturned);
            };
            sp::RequestReader reader(kRequestDeadline);
            // Shutting the socket down, as Unplug, PowerCycle and Reap do, is how the main thread
            // ends this loop without closing the descriptor under it.
            while (sp::ServeOne(raw->fd, reader, call)) {}
            raw->done = true;
        });
    } catch (const std::system_error&) {
        ::close(fd);
        return;
    }
    connections.push_back(std::move(connection));
}

void Server::AcceptControl() {
    // Non-blocking, unlike interface connections, because the main thread serves control clients
    // itself.
    const int fd = ::accept4(controlFd, nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK);
    if (fd < 0) return;
    if (!sp::PeerIsCurrentUser(fd) || controlClients.size() >= kMaxControlConnections) {
        ::close(fd);
        return;
    }
    auto client = std::make_unique<ControlClient>();
    client->fd = fd;
    client->limit = Clock::now() + kControlIdleTimeout;
    controlClients.push_back(std::move(client));
}

namespace {

// Sends what the socket takes of the reply; false once it is all out or
// the client is gone.
bool SendSome(int fd, const std::string& out, size_t& sent) {
    while (sent < out.size()) {
        const ssize_t n = ::send(fd, out.data() + sent, out.size() - sent, MSG_NOSIGNAL | MSG_DONTWAIT);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) return true;
        if (n <= 0) return false;
        sent += size_t(n);
    }
    return false;
}

}  // namespace

// Never waits: it takes what the socket holds, runs the command once the
// request is whole, and sends what the socket takes of the reply.
bool Server::ServeControl(ControlClient& client, short revents) {
    // Once replying, any event, a hang-up included, leads to a send; a send to a gone peer fails
    // and the client is dropped.
    if (client.replying) return SendSome(client.fd, client.out, client.sent);
    if (!(revents & (POLLIN | POLLHUP | POLLERR))) return true;
    // One receive of at most 64 KiB per wake; the rest waits for the next poll.
    char chunk[1 << 16];
    const ssize_t n = ::recv(client.fd, chunk, sizeof chunk, MSG_DONTWAIT);
    if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR)) return true;
    // End of stream before the request is whole drops the client.
    if (n <= 0) return false;
    if (!client.started) {
        client.started = true;
        client.limit = Clock::now() + kRequestDeadline;
    }
    client.in.append(chunk, size_t(n));
    std::vector<std::string> words;
    // The whole buffer is parsed again each time, so a request may come in any number of pieces;
    // bytes that can never make a request drop the client.
    switch (ParseControlRequest(reinterpret_cast<const uint8_t*>(client.in.data()), client.in.size(), words)) {
    case ControlRequestState::Partial: return true;
    case ControlRequestState::Invalid: return false;
    case ControlRequestState::Whole: break;
    }
    // RunControl runs here on the main thread, between polls, so Unplug and the other host calls
    // never overlap with Run's own work; a reply that cannot be encoded drops the client.
    if (!EncodeControlReply(RunControl(*this, words), client.out)) return false;
    client.replying = true;
    client.limit = Clock::now() + kRequestDeadline;
    return SendSome(client.fd, client.out, client.sent);
}

void Server::DropExpiredControlClients() {
    const Clock::time_point now = Clock::now();
    std::erase_if(controlClients, [now](const auto& client) {
        // A limit that is now or past closes the client, whether it was still sending its request
        // or taking the reply.
        if (client->limit > now) return false;
        ::close(client->fd);
        return true;
    });
}

// The poll wakes for the next control client's time limit, and at least
// once a second to reap finished connections.
int Server::PollTimeout() const {
    // E.g. with one client whose limit is 300 ms away the poll waits 300 ms; with no clients it
    // waits a second; a limit already past gives 0.
    Clock::time_point wake = Clock::now() + std::chrono::seconds(1);
    for (const auto& client : controlClients) wake = std::min(wake, client->limit);
    // Rounding up turns 0.4 ms left into 1 ms rather than a 0 ms poll that returns before the
    // limit has passed.
    const auto left = std::chrono::ceil<std::chrono::milliseconds>(wake - Clock::now()).count();
    return int(std::clamp<long long>(left, 0, INT_MAX));
}

// With `all`, every socket is shut down first so a thread waiting on it returns, and all are
// joined; otherwise only finished ones. The join comes before the close, so a thread never uses a
// closed or reused descriptor.
void Server::Reap(bool all) {
    for (auto it = connections.begin(); it != connections.end();) {
        Connection& c = **it;
        if (all) ::shutdown(c.fd, SHUT_RDWR);
        if (!all && !c.done) {
            ++it;
            continue;
        }
        if (c.thread.joinable()) c.thread.join();
        ::close(c.fd);
        it = connections.erase(it);
    }
}

// Leaves every descriptor at -1 and every ownsFile false, so a later call does nothing more. The
// sockets are closed before the threads are joined, so no new connection arrives while the last
// ones finish.
void Server::Shutdown() {
    for (auto& client : controlClients) ::close(client->fd);
    controlClients.clear();
    for (auto& endpoint : endpoints) {
        if (endpoint->fd >= 0) ::close(endpoint->fd);
        endpoint->fd = -1;
        if (endpoint->ownsFile) ::unlink(endpoint->path.c_str());
        endpoint->ownsFile = false;
    }
    if (controlFd >= 0) {
        ::close(controlFd);
        ::unlink(ControlSocketPath(config.dir).c_str());
        controlFd = -1;
    }
    listening = false;
    Reap(true);
}

std::vector<Interface*> Server::Interfaces() {
    std::vector<Interface*> all;
    for (auto& endpoint : endpoints) all.push_back(endpoint->iface.get());
    return all;
}

// Null for an interface this server did not create; callers then act on the interface alone.
Server::Endpoint* Server::EndpointFor(const Interface& iface) {
    for (auto& endpoint : endpoints)
        if (endpoint->iface.get() == &iface) return endpoint.get();
    return nullptr;
}

std::string Server::EndpointOf(const Interface& iface) {
    const Endpoint* endpoint = EndpointFor(iface);
    return endpoint ? endpoint->path : std::string();
}

// Like pulling the cable: open connections drop, and the socket file stays
// but nobody answers on it, so a client still lists the interface and then
// fails to open it.
void Server::Unplug(Interface& iface) {
    iface.Unplug();
    Endpoint* endpoint = EndpointFor(iface);
    if (!endpoint) return;
    // ownsFile stays set, so the file remains for Replug's Bind to unlink and rebind; Run stops
    // polling the socket from its next pass, and AcceptInterface skips it in this one.
    if (endpoint->fd >= 0) ::close(endpoint->fd);
    endpoint->fd = -1;
    for (auto& connection : connections)
        if (connection->endpoint == endpoint) ::shutdown(connection->fd, SHUT_RDWR);
}

// Switched off and on: the interface leaves the bus for a moment, so its
// open connections drop (a program sees its handle go, as after an
// unplug), while the endpoint keeps listening for the interface that is
// back at once.
void Server::PowerCycle(Interface& iface) {
    iface.PowerCycle();
    Endpoint* endpoint = EndpointFor(iface);
    if (!endpoint) return;
    // Only the connections drop; the listening socket stays open, so the next open succeeds at
    // once.
    for (auto& connection : connections)
        if (connection->endpoint == endpoint) ::shutdown(connection->fd, SHUT_RDWR);
}

bool Server::Replug(Interface& iface, std::string& error) {
    Endpoint* endpoint = EndpointFor(iface);
    // The socket is bound again only if Unplug closed it and the server still listens; after
    // Shutdown only the interface is replugged. If binding fails, the interface stays unplugged
    // and the error goes back.
    if (endpoint && endpoint->fd < 0 && listening && !Bind(*endpoint, error)) return false;
    iface.Replug();
    return true;
}

}  // namespace coralsim::daemon
