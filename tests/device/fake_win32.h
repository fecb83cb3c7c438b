// The system calls of the Win32 link answered in process: SetupAPI lists
// the interfaces of another link (a RecordingLink with its fake drivers, or
// the in-process link into simulated interfaces), CreateFileA opens them,
// DeviceIoControl passes each request to them and CloseHandle closes them.
// It keeps every call as the link made it — control code, bytes sent,
// lengths — and holds the link to the rules SetupAPI and the I/O manager
// enforce (record sizes, the detail size query, handles closed once). One
// call can be scripted to fail or to come back short. Windows only.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "device/link/win32_link.h"

struct Win32Call {
    uintptr_t handle = 0;
    DWORD code = 0;
    std::vector<uint8_t> in;  // the bytes sent
    DWORD inLength = 0, outLength = 0;
};

struct Win32Open {
    std::string path;
    DWORD access = 0, share = 0, disposition = 0;
};

class FakeWin32Api : public driver::Win32Api {
public:
    explicit FakeWin32Api(driver::Link& behind) : behind(behind) {}

    // The next DeviceIoControl fails with `error`, its count set to the
    // whole output length (what a careless caller would take for an answer).
    void FailNextCall(DWORD error = ERROR_GEN_FAILURE);
    // The next DeviceIoControl succeeds but returns only `bytes` of its answer.
    void ShortenNextCall(DWORD bytes);
    bool enumerationFails = false;

    std::vector<Win32Call> Calls() const;
    std::vector<Win32Open> Opens() const;
    int OpenHandles() const;
    int OpenLists() const;
    // Calls that broke a rule of the system (unknown or closed handle, a
    // record size SetupAPI refuses), each described; empty when none did.
    std::vector<std::string> Misuses() const;

    HDEVINFO ClassDevices(const GUID& guid, DWORD flags) override;
    BOOL EnumInterface(HDEVINFO set, const GUID& guid, DWORD index,
                       SP_DEVICE_INTERFACE_DATA* data) override;
    BOOL InterfaceDetail(HDEVINFO set, SP_DEVICE_INTERFACE_DATA* data,
                         SP_DEVICE_INTERFACE_DETAIL_DATA_A* detail, DWORD size,
                         DWORD* required) override;
    BOOL DestroyList(HDEVINFO set) override;
    HANDLE Create(const char* path, DWORD access, DWORD share, DWORD disposition) override;
    BOOL IoControl(HANDLE handle, DWORD code, void* in, DWORD inLength, void* out, DWORD outLength,
                   DWORD* returned) override;
    BOOL Close(HANDLE handle) override;

private:
    struct List {
        std::vector<std::string> paths;
    };
    BOOL Misuse(const std::string& what, DWORD error);
    void* NextToken();

    driver::Link& behind;
    mutable std::mutex mutex;
    uintptr_t nextToken = 0x1000;
    std::map<void*, List> lists;
    std::map<void*, std::shared_ptr<driver::Handle>> handles;
    std::vector<Win32Call> calls;
    std::vector<Win32Open> opens;
    std::vector<std::string> misuses;
    std::optional<DWORD> failNext;
    std::optional<DWORD> shortenNext;
};
