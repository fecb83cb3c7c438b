// The driver link on Windows: the driver's device interface class through
// SetupAPI, handles from CreateFileA, requests through DeviceIoControl.
// Every system call it makes goes through a Win32Api, so the tests can put
// a fake driver behind them; the program uses Win32Api::System(). Windows
// only.
#pragma once

#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>
#include <setupapi.h>

#include "device/link/link.h"

namespace driver {

// The system calls of the link, one for one (the names avoid the macros of
// windows.h). Each reports failure as the system call does, with the reason
// in GetLastError().
class Win32Api {
public:
    virtual ~Win32Api() = default;

    // SetupDiGetClassDevsA(guid, nullptr, nullptr, flags)
    virtual HDEVINFO ClassDevices(const GUID& guid, DWORD flags);
    // SetupDiEnumDeviceInterfaces(set, nullptr, &guid, index, data)
    virtual BOOL EnumInterface(HDEVINFO set, const GUID& guid, DWORD index,
                               SP_DEVICE_INTERFACE_DATA* data);
    // SetupDiGetDeviceInterfaceDetailA(set, data, detail, size, required, nullptr)
    virtual BOOL InterfaceDetail(HDEVINFO set, SP_DEVICE_INTERFACE_DATA* data,
                                 SP_DEVICE_INTERFACE_DETAIL_DATA_A* detail, DWORD size,
                                 DWORD* required);
    // SetupDiDestroyDeviceInfoList(set)
    virtual BOOL DestroyList(HDEVINFO set);
    // CreateFileA(path, access, share, nullptr, disposition, 0, nullptr)
    virtual HANDLE Create(const char* path, DWORD access, DWORD share, DWORD disposition);
    // DeviceIoControl(handle, code, in, inLength, out, outLength, returned, nullptr)
    virtual BOOL IoControl(HANDLE handle, DWORD code, void* in, DWORD inLength, void* out,
                           DWORD outLength, DWORD* returned);
    // CloseHandle(handle)
    virtual BOOL Close(HANDLE handle);

    // The real calls; lives for the whole program.
    static Win32Api& System();
};

// The driver's device interface class, as SetupAPI takes it.
GUID DriverInterfaceClass();

class Win32Link : public Link {
public:
    explicit Win32Link(Win32Api& api = Win32Api::System()) : api(api) {}

    // Present and absent interfaces are both listed; absent ones fail to open.
    std::unique_ptr<InterfaceSet> Enumerate() override;
    std::unique_ptr<Handle> Open(const std::string& path) override;

private:
    Win32Api& api;
};

}  // namespace driver
