// The driver link on Windows: the driver's device interface class through
// SetupAPI, handles from CreateFileA, requests through DeviceIoControl.
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>
#include <setupapi.h>

#include <algorithm>
#include <cstdlib>

#include "device/link/link.h"
#include "device/wire.h"

namespace driver {

namespace {

GUID InterfaceClass() {
    GUID guid{};
    guid.Data1 = wire::kInterfaceClass.data1;
    guid.Data2 = wire::kInterfaceClass.data2;
    guid.Data3 = wire::kInterfaceClass.data3;
    std::copy(std::begin(wire::kInterfaceClass.data4), std::end(wire::kInterfaceClass.data4),
              std::begin(guid.Data4));
    return guid;
}

// The device information set; destroying it destroys the list.
class Win32InterfaceSet : public InterfaceSet {
public:
    explicit Win32InterfaceSet(HDEVINFO set) : set(set) {}
    ~Win32InterfaceSet() override { SetupDiDestroyDeviceInfoList(set); }
    Win32InterfaceSet(const Win32InterfaceSet&) = delete;
    Win32InterfaceSet& operator=(const Win32InterfaceSet&) = delete;

    bool Member(int index, std::string& path) override {
        if (index < 0) return false;
        GUID guid = InterfaceClass();
        SP_DEVICE_INTERFACE_DATA data{};
        data.cbSize = sizeof(SP_DEVICE_INTERFACE_DATA);  // 28 in a 32-bit process
        if (SetupDiEnumDeviceInterfaces(set, nullptr, &guid, DWORD(index), &data) != TRUE)
            return false;
        return ReadPath(data, path);
    }

private:
    bool ReadPath(SP_DEVICE_INTERFACE_DATA& data, std::string& path) {
        // The size query fails by design (ERROR_INSUFFICIENT_BUFFER) and
        // reports the bytes the detail record needs, path included.
        DWORD required = 0;
        SetupDiGetDeviceInterfaceDetailA(set, &data, nullptr, 0, &required, nullptr);
        if (required < sizeof(SP_DEVICE_INTERFACE_DETAIL_DATA_A)) return false;
        auto* detail = static_cast<SP_DEVICE_INTERFACE_DETAIL_DATA_A*>(std::malloc(required));
        if (!detail) return false;
        // cbSize is the size of the record's fixed part, not of the buffer:
        // a DWORD and the first path character, 5 bytes in a 32-bit process
        // (byte-packed) and 8 in a 64-bit one (aligned). SetupAPI refuses any
        // other value, and sizeof gives the right one for the build.
        detail->cbSize = sizeof(SP_DEVICE_INTERFACE_DETAIL_DATA_A);
        const BOOL ok = SetupDiGetDeviceInterfaceDetailA(set, &data, detail, required, nullptr, nullptr);
        if (ok == TRUE) path = detail->DevicePath;
        std::free(detail);
        return ok == TRUE;
    }

    HDEVINFO set;
};

class Win32Handle : public Handle {
public:
    explicit Win32Handle(HANDLE handle) : handle(handle) {}
    ~Win32Handle() override { CloseHandle(handle); }
    Win32Handle(const Win32Handle&) = delete;
    Win32Handle& operator=(const Win32Handle&) = delete;

    bool IoControl(uint32_t code, const void* in, uint32_t inLength, void* out, uint32_t outLength,
                   uint32_t& bytesReturned) override {
        DWORD returned = 0;
        const BOOL ok = DeviceIoControl(handle, code, const_cast<void*>(in), inLength, out,
                                        outLength, &returned, nullptr);
        bytesReturned = ok ? returned : 0;
        return ok != FALSE;
    }

private:
    HANDLE handle;
};

class Win32Link : public Link {
public:
    // Present and absent interfaces are both listed; absent ones fail to open.
    std::unique_ptr<InterfaceSet> Enumerate() override {
        GUID guid = InterfaceClass();
        HDEVINFO set = SetupDiGetClassDevsA(&guid, nullptr, nullptr, DIGCF_DEVICEINTERFACE);
        if (set == INVALID_HANDLE_VALUE) return nullptr;
        return std::make_unique<Win32InterfaceSet>(set);
    }

    std::unique_ptr<Handle> Open(const std::string& path) override {
        HANDLE handle = CreateFileA(path.c_str(), GENERIC_READ | GENERIC_WRITE,
                                    FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING, 0,
                                    nullptr);
        if (handle == INVALID_HANDLE_VALUE) return nullptr;
        return std::make_unique<Win32Handle>(handle);
    }
};

}  // namespace

Link& DefaultLink() {
    static Win32Link link;
    return link;
}

}  // namespace driver
