#include "device/link/win32_link.h"

#include <algorithm>
#include <cstddef>
#include <cstdlib>

#include "device/wire.h"

namespace driver {

GUID DriverInterfaceClass() {
    GUID guid{};
    guid.Data1 = wire::kInterfaceClass.data1;
    guid.Data2 = wire::kInterfaceClass.data2;
    guid.Data3 = wire::kInterfaceClass.data3;
    std::copy(std::begin(wire::kInterfaceClass.data4), std::end(wire::kInterfaceClass.data4),
              std::begin(guid.Data4));
    return guid;
}

// ---------------------------------------------------------------- the system calls

HDEVINFO Win32Api::ClassDevices(const GUID& guid, DWORD flags) {
    return SetupDiGetClassDevsA(&guid, nullptr, nullptr, flags);
}

BOOL Win32Api::EnumInterface(HDEVINFO set, const GUID& guid, DWORD index,
                             SP_DEVICE_INTERFACE_DATA* data) {
    return SetupDiEnumDeviceInterfaces(set, nullptr, &guid, index, data);
}

BOOL Win32Api::InterfaceDetail(HDEVINFO set, SP_DEVICE_INTERFACE_DATA* data,
                               SP_DEVICE_INTERFACE_DETAIL_DATA_A* detail, DWORD size,
                               DWORD* required) {
    return SetupDiGetDeviceInterfaceDetailA(set, data, detail, size, required, nullptr);
}

BOOL Win32Api::DestroyList(HDEVINFO set) { return SetupDiDestroyDeviceInfoList(set); }

HANDLE Win32Api::Create(const char* path, DWORD access, DWORD share, DWORD disposition) {
    return CreateFileA(path, access, share, nullptr, disposition, 0, nullptr);
}

BOOL Win32Api::IoControl(HANDLE handle, DWORD code, void* in, DWORD inLength, void* out,
                         DWORD outLength, DWORD* returned) {
    return DeviceIoControl(handle, code, in, inLength, out, outLength, returned, nullptr);
}

BOOL Win32Api::Close(HANDLE handle) { return CloseHandle(handle); }

Win32Api& Win32Api::System() {
    static Win32Api api;
    return api;
}

namespace {

// The device information set; destroying it destroys the list.
class Win32InterfaceSet : public InterfaceSet {
public:
    Win32InterfaceSet(Win32Api& api, HDEVINFO set) : api(api), set(set) {}
    ~Win32InterfaceSet() override { api.DestroyList(set); }
    Win32InterfaceSet(const Win32InterfaceSet&) = delete;
    Win32InterfaceSet& operator=(const Win32InterfaceSet&) = delete;

    bool Member(int index, std::string& path) override {
        if (index < 0) return false;
        SP_DEVICE_INTERFACE_DATA data{};
        data.cbSize = sizeof(SP_DEVICE_INTERFACE_DATA);  // 28 in a 32-bit process
        if (api.EnumInterface(set, DriverInterfaceClass(), DWORD(index), &data) != TRUE)
            return false;
        return ReadPath(data, path);
    }

private:
    bool ReadPath(SP_DEVICE_INTERFACE_DATA& data, std::string& path) {
        // The size query fails by design (ERROR_INSUFFICIENT_BUFFER) and
        // reports the bytes the detail record needs, path included.
        // A short path needs fewer bytes than sizeof the record (8 in a
        // 64-bit process, padding included); the buffer is never smaller.
        DWORD required = 0;
        api.InterfaceDetail(set, &data, nullptr, 0, &required);
        if (required <= offsetof(SP_DEVICE_INTERFACE_DETAIL_DATA_A, DevicePath)) return false;
        auto* detail = static_cast<SP_DEVICE_INTERFACE_DETAIL_DATA_A*>(
            std::malloc(std::max<size_t>(required, sizeof(SP_DEVICE_INTERFACE_DETAIL_DATA_A))));
        if (!detail) return false;
        // cbSize is the size of the record's fixed part, not of the buffer:
        // a DWORD and the first path character, 5 bytes in a 32-bit process
        // (byte-packed) and 8 in a 64-bit one (aligned). SetupAPI refuses any
        // other value, and sizeof gives the right one for the build.
        detail->cbSize = sizeof(SP_DEVICE_INTERFACE_DETAIL_DATA_A);
        const BOOL ok = api.InterfaceDetail(set, &data, detail, required, nullptr);
        if (ok == TRUE) path = detail->DevicePath;
        std::free(detail);
        return ok == TRUE;
    }

    Win32Api& api;
    HDEVINFO set;
};

class Win32Handle : public Handle {
public:
    Win32Handle(Win32Api& api, HANDLE handle) : api(api), handle(handle) {}
    ~Win32Handle() override { api.Close(handle); }
    Win32Handle(const Win32Handle&) = delete;
    Win32Handle& operator=(const Win32Handle&) = delete;

    bool IoControl(uint32_t code, const void* in, uint32_t inLength, void* out, uint32_t outLength,
                   uint32_t& bytesReturned) override {
        DWORD returned = 0;
        const BOOL ok = api.IoControl(handle, code, const_cast<void*>(in), inLength, out, outLength,
                                      &returned);
        // A failed call may still have set the count (a driver's partial
        // answer); the caller is promised nothing of it.
        bytesReturned = ok ? returned : 0;
        return ok != FALSE;
    }

private:
    Win32Api& api;
    HANDLE handle;
};

}  // namespace

std::unique_ptr<InterfaceSet> Win32Link::Enumerate() {
    HDEVINFO set = api.ClassDevices(DriverInterfaceClass(), DIGCF_DEVICEINTERFACE);
    if (set == INVALID_HANDLE_VALUE) return nullptr;
    return std::make_unique<Win32InterfaceSet>(api, set);
}

std::unique_ptr<Handle> Win32Link::Open(const std::string& path) {
    HANDLE handle = api.Create(path.c_str(), GENERIC_READ | GENERIC_WRITE,
                               FILE_SHARE_READ | FILE_SHARE_WRITE, OPEN_EXISTING);
    if (handle == INVALID_HANDLE_VALUE) return nullptr;
    return std::make_unique<Win32Handle>(api, handle);
}

Link& DefaultLink() {
    static Win32Link link;
    return link;
}

}  // namespace driver
