// The driver link: the four things the device layer needs of the driver —
// list the interfaces of the class, open one, send it an io-control, close
// it. One backend per file: socket (talks to coralsim, the default on
// Linux) and win32 (SetupAPI and DeviceIoControl, Windows only); the
// in-process link, which calls a simulated interface directly for tests,
// lives beside the simulator (sim/inprocess_link.h).
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace driver {

// An open device handle. Destroying it closes it (CloseHandle).
class Handle {
public:
    virtual ~Handle() = default;
    // One buffered io-control: `in` is sent, at most `outLength` bytes come
    // back into the start of `out` (the rest of `out` keeps what it held).
    // Returns false when the call itself failed; `bytesReturned` is then 0.
    virtual bool IoControl(uint32_t code, const void* in, uint32_t inLength, void* out,
                           uint32_t outLength, uint32_t& bytesReturned) = 0;
};

// The result of one class enumeration (the device information set).
class InterfaceSet {
public:
    virtual ~InterfaceSet() = default;
    // Device path of member `index`; false at the first index past the end
    // or when the member's details cannot be read.
    virtual bool Member(int index, std::string& path) = 0;
};

// An enumeration that is a plain list of paths, in member order.
class PathList : public InterfaceSet {
public:
    explicit PathList(std::vector<std::string> paths) : paths(std::move(paths)) {}
    bool Member(int index, std::string& path) override {
        if (index < 0 || size_t(index) >= paths.size()) return false;
        path = paths[size_t(index)];
        return true;
    }

private:
    std::vector<std::string> paths;
};

class Link {
public:
    virtual ~Link() = default;
    // Null when the enumeration itself failed (INVALID_HANDLE_VALUE).
    virtual std::unique_ptr<InterfaceSet> Enumerate() = 0;
    // Null when the interface cannot be opened (unplugged, refused).
    virtual std::unique_ptr<Handle> Open(const std::string& path) = 0;
};

// The platform's own link: sockets on Linux, the driver on Windows.
// Lives for the whole program.
Link& DefaultLink();

}  // namespace driver
