// The device directory and the peer checks against a second user: another
// user can neither drive the interfaces of a coralsim nor plant a socket
// the programs would talk to. A second user id needs root: the test runs
// its other-user half in a child that drops to "nobody", and is skipped
// with the reason when it runs as anyone else.
#include <grp.h>
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <functional>
#include <string>

#include "device/link/socket_link.h"
#include "device/link/socket_protocol.h"
#include "device/wire.h"
#include "tests/tools/sim_daemon.h"

namespace {

namespace fs = std::filesystem;
namespace sp = driver::sockproto;

constexpr uid_t kOtherUser = 65534;  // nobody
constexpr gid_t kOtherGroup = 65534;

// Runs `check` as the other user in a child; its text ("" when all held)
// comes back through a pipe.
std::string AsOtherUser(const std::function<std::string()>& check) {
    int fds[2];
    if (::pipe(fds) != 0) return "no pipe";
    const pid_t pid = ::fork();
    if (pid == 0) {
        ::close(fds[0]);
        std::string result;
        if (::setgroups(0, nullptr) != 0 || ::setgid(kOtherGroup) != 0 || ::setuid(kOtherUser) != 0)
            result = "could not drop to uid 65534";
        else
            result = check();
        if (::write(fds[1], result.data(), result.size()) < 0) {}
        ::_exit(0);
    }
    ::close(fds[1]);
    std::string text;
    char buffer[256];
    for (ssize_t n; (n = ::read(fds[0], buffer, sizeof buffer)) > 0;) text.append(buffer, size_t(n));
    ::close(fds[0]);
    int status = 0;
    ::waitpid(pid, &status, 0);
    if (!WIFEXITED(status)) return "the other user's child died: " + text;
    return text;
}

// A listening socket at `path`, or -1.
int Listen(const std::string& path) {
    const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::strncpy(address.sun_path, path.c_str(), sizeof address.sun_path - 1);
    if (::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 || ::listen(fd, 4) != 0) {
        ::close(fd);
        return -1;
    }
    return fd;
}

bool BindsSocketIn(const std::string& dir) {
    const int fd = Listen(dir + "/planted.sock");
    if (fd >= 0) ::close(fd);
    return fd >= 0;
}

class EndpointSecurity : public testing::Test {
protected:
    void SetUp() override {
        if (::geteuid() != 0)
            GTEST_SKIP() << "a second user id needs root (the test drops to uid 65534 in a child); "
                            "running as uid "
                         << ::geteuid();
        std::string error;
        ASSERT_TRUE(sim.Start({"cb8"}, error)) << error;
        endpoint = sim.Endpoints().at(0);
        // The scratch folder above the device directory is the test's; let
        // the other user through it so the checks below meet the device
        // directory's own protection, not ours.
        fs::permissions(sim.Scratch(), fs::perms::others_exec, fs::perm_options::add);
    }
    e2e::SimDaemon sim;
    std::string endpoint;
};

TEST_F(EndpointSecurity, AnotherUserCannotReachOrPlantInTheDeviceDirectory) {
    const std::string dir = sim.Directory();
    const std::string result = AsOtherUser([&] {
        std::string failures;
        if (sp::ConnectEndpoint(endpoint) >= 0) failures += "connected through the 0700 directory; ";
        if (BindsSocketIn(dir)) failures += "planted a socket in the device directory; ";
        if (!sp::ListEndpoints(dir).empty()) failures += "listed the endpoints; ";
        return failures;
    });
    EXPECT_EQ("", result);
}

// With the directory opened up by mistake, the socket still serves only
// its own user, and the other user's link does not talk to a server of
// another user either.
TEST_F(EndpointSecurity, PeerChecksRefuseAnotherUserOnBothEnds) {
    fs::permissions(sim.Directory(), fs::perms::others_exec, fs::perm_options::add);
    fs::permissions(endpoint, fs::perms::all, fs::perm_options::add);
    const std::string result = AsOtherUser([&] {
        std::string failures;
        const int fd = sp::ConnectEndpoint(endpoint);
        if (fd < 0) return std::string("could not even connect: the case tests nothing");
        uint8_t block[wire::kBlockBytes] = {};
        bool ok = false;
        uint32_t returned = 0;
        const auto exchange = sp::Exchange(fd, wire::kCommandCode, block, 28, block, 204, ok, returned);
        if (exchange == sp::ExchangeResult::Done) failures += "coralsim answered another user; ";
        ::close(fd);
        driver::SocketLink link(sim.Directory());
        if (link.Open(endpoint)) failures += "the link opened a server of another user; ";
        return failures;
    });
    EXPECT_EQ("", result);
}

// A directory the programs would take from the environment, prepared by
// someone else or open to everyone: refused, with no interface found.
TEST_F(EndpointSecurity, PlantedDirectoriesAreRefused) {
    struct Plant {
        const char* what;
        uid_t owner;
        fs::perms mode;
    };
    const Plant plants[] = {
        {"owned by another user", kOtherUser, fs::perms::owner_all},
        {"writable by others", 0, fs::perms::all},
    };
    for (const Plant& plant : plants) {
        const fs::path dir = sim.Scratch() / "planted";
        fs::remove_all(dir);
        fs::create_directory(dir);
        // A live endpoint, which the programs would take in a directory they trust.
        const int planted = Listen((dir / "01-cb8.sock").string());
        ASSERT_GE(planted, 0);
        fs::permissions(dir, plant.mode);
        ASSERT_EQ(0, ::chown(dir.c_str(), plant.owner, plant.owner));
        std::string error;
        EXPECT_FALSE(sp::PrepareDirectory(dir.string(), false, error)) << plant.what;
        driver::SocketLink link(dir.string());
        std::string path;
        EXPECT_FALSE(link.Enumerate()->Member(0, path)) << plant.what << ": found " << path;
        const testproc::Result list = testproc::Run({CORALCTL_PATH, "list"}, {"CORALBEAM_DEVICE_DIR=" + dir.string()});
        EXPECT_EQ(1, list.exitCode) << plant.what << ": " << list.out;
        EXPECT_NE(std::string::npos, list.err.find(dir.string())) << plant.what << ": " << list.err;
        ::close(planted);
    }
}

}  // namespace
