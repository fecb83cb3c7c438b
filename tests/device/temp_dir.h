// Small filesystem helpers for the device tests: a private temporary
// directory, an environment variable restored on exit, a listening socket.
#pragma once

#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>

#include "tests/support/temp_dir.h"

using testsupport::TempDir;

class ScopedEnv {
public:
    explicit ScopedEnv(const char* name) : name(name) {
        if (const char* value = std::getenv(name)) saved = value;
    }
    ~ScopedEnv() { Set(saved ? saved->c_str() : nullptr); }
    ScopedEnv(const ScopedEnv&) = delete;
    ScopedEnv& operator=(const ScopedEnv&) = delete;
    void Set(const char* value) {
        if (value)
            ::setenv(name, value, 1);
        else
            ::unsetenv(name);
    }

private:
    const char* name;
    std::optional<std::string> saved;
};

inline void TouchFile(const std::string& path) { std::ofstream(path) << "x"; }

// A listening Unix socket at `path`; closing it leaves the file behind
// unless asked to remove it, as a server that died would.
class BoundSocket {
public:
    explicit BoundSocket(const std::string& path, bool unlinkOnClose = true)
        : path(path), unlinkOnClose(unlinkOnClose) {
        fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        std::strncpy(address.sun_path, path.c_str(), sizeof address.sun_path - 1);
        EXPECT_EQ(0, ::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address)) << path;
        EXPECT_EQ(0, ::listen(fd, 8));
    }
    ~BoundSocket() {
        ::close(fd);
        if (unlinkOnClose) ::unlink(path.c_str());
    }
    BoundSocket(const BoundSocket&) = delete;
    BoundSocket& operator=(const BoundSocket&) = delete;
    int Fd() const { return fd; }

private:
    std::string path;
    bool unlinkOnClose;
    int fd = -1;
};
