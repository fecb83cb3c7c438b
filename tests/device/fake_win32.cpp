/*
 * Answers the Win32 link's SetupAPI, file and io-control calls from another driver::Link.
 * ClassDevices copies the other link's interface paths into a list keyed by a token; EnumInterface
 * stores the member index in the record's Reserved field, InterfaceDetail reads it back to give
 * the path, and Create opens that path through the other link. IoControl records each call,
 * applies any one-shot failure or shortening, and passes the request through a buffered copy to
 * the opened handle. Calls that break a rule are logged in misuses and fail with an error code;
 * every public method takes the one mutex.
 */
#include "tests/device/fake_win32.h"

#include <algorithm>
#include <cstddef>
#include <cstring>

void FakeWin32Api::FailNextCall(DWORD error) {
    std::lock_guard lock(mutex);
    // One-shot: the next IoControl that passes its handle checks consumes it, and a second call
    // before then replaces the first value; ShortenNextCall works the same way.
    failNext = error;
}

void FakeWin32Api::ShortenNextCall(DWORD bytes) {
    std::lock_guard lock(mutex);
    shortenNext = bytes;
}

std::vector<Win32Call> FakeWin32Api::Calls() const {
    std::lock_guard lock(mutex);
    // Returns a copy taken under the lock, so a test can read it while other threads keep calling.
    return calls;
}

std::vector<Win32Open> FakeWin32Api::Opens() const {
    std::lock_guard lock(mutex);
    return opens;
}

int FakeWin32Api::OpenHandles() const {
    std::lock_guard lock(mutex);
    return int(handles.size());
}

int FakeWin32Api::OpenLists() const {
    std::lock_guard lock(mutex);
    return int(lists.size());
}

std::vector<std::string> FakeWin32Api::Misuses() const {
    std::lock_guard lock(mutex);
    return misuses;
}

// Under the lock.
BOOL FakeWin32Api::Misuse(const std::string& what, DWORD error) {
    // Returns FALSE so each caller can return the result directly.
    misuses.push_back(what);
    SetLastError(error);
    return FALSE;
}

// Lists and handles draw from one counter, so no token is both; the first is 0x1008 and each next
// one is 8 higher.
void* FakeWin32Api::NextToken() { return reinterpret_cast<void*>(nextToken += 8); }

HDEVINFO FakeWin32Api::ClassDevices(const GUID& guid, DWORD flags) {
    std::lock_guard lock(mutex);
    const GUID expected = driver::DriverInterfaceClass();
    // The flags must be exactly DIGCF_DEVICEINTERFACE; any other combination counts as misuse.
    if (std::memcmp(&guid, &expected, sizeof guid) != 0 || flags != DIGCF_DEVICEINTERFACE) {
        Misuse("SetupDiGetClassDevs: not the driver's interface class", ERROR_INVALID_PARAMETER);
        return INVALID_HANDLE_VALUE;
    }
    // A failed enumeration is an ordinary error, not misuse, and records no list.
    auto set = enumerationFails ? nullptr : behind.Enumerate();
    if (!set) {
        SetLastError(ERROR_INVALID_DATA);
        return INVALID_HANDLE_VALUE;
    }
    List list;
    std::string path;
    // Paths are copied now, so an interface unplugged after this call still appears in the list.
    for (int i = 0; set->Member(i, path); ++i) list.paths.push_back(path);
    void* token = NextToken();
    lists[token] = std::move(list);
    return token;
}

BOOL FakeWin32Api::EnumInterface(HDEVINFO set, const GUID& guid, DWORD index,
                                 SP_DEVICE_INTERFACE_DATA* data) {
    std::lock_guard lock(mutex);
    auto it = lists.find(set);
    if (it == lists.end())
        return Misuse("SetupDiEnumDeviceInterfaces: unknown set", ERROR_INVALID_HANDLE);
    if (!data || data->cbSize != sizeof(SP_DEVICE_INTERFACE_DATA))
        return Misuse("SetupDiEnumDeviceInterfaces: record size", ERROR_INVALID_USER_BUFFER);
    // Running past the end is the normal way to stop enumerating, so it is not recorded as misuse.
    if (index >= it->second.paths.size()) {
        SetLastError(ERROR_NO_MORE_ITEMS);
        return FALSE;
    }
    data->InterfaceClassGuid = guid;
    data->Flags = SPINT_ACTIVE;
    data->Reserved = index;  // which member the detail call is about
    return TRUE;
}

BOOL FakeWin32Api::InterfaceDetail(HDEVINFO set, SP_DEVICE_INTERFACE_DATA* data,
                                   SP_DEVICE_INTERFACE_DETAIL_DATA_A* detail, DWORD size,
                                   DWORD* required) {
    std::lock_guard lock(mutex);
    auto it = lists.find(set);
    if (it == lists.end())
        return Misuse("SetupDiGetDeviceInterfaceDetail: unknown set", ERROR_INVALID_HANDLE);
    if (!data || data->Reserved >= it->second.paths.size())
        return Misuse("SetupDiGetDeviceInterfaceDetail: no such member", ERROR_INVALID_PARAMETER);
    const std::string& path = it->second.paths[data->Reserved];
    // The bytes up to DevicePath plus the path and its terminator: for the path fake:0 that is the
    // offset plus 7.
    const DWORD needed =
        DWORD(offsetof(SP_DEVICE_INTERFACE_DETAIL_DATA_A, DevicePath) + path.size() + 1);
    if (required) *required = needed;
    // A null record is the size query and fails with ERROR_INSUFFICIENT_BUFFER and *required set,
    // as does a record that is too small.
    if (!detail || size < needed) {
        if (detail && size == 0)
            return Misuse("SetupDiGetDeviceInterfaceDetail: record without size",
                          ERROR_INVALID_PARAMETER);
        SetLastError(ERROR_INSUFFICIENT_BUFFER);
        return FALSE;
    }
    // The record size is checked only once the buffer is large enough, and must equal the fixed
    // record's size, not the size of the whole allocation.
    if (detail->cbSize != sizeof(SP_DEVICE_INTERFACE_DETAIL_DATA_A))
        return Misuse("SetupDiGetDeviceInterfaceDetail: record size", ERROR_INVALID_USER_BUFFER);
    std::memcpy(detail->DevicePath, path.c_str(), path.size() + 1);
    return TRUE;
}

BOOL FakeWin32Api::DestroyList(HDEVINFO set) {
    std::lock_guard lock(mutex);
    // Destroying a list twice is misuse, since the first call erased it.
    if (lists.erase(set) == 0)
        return Misuse("SetupDiDestroyDeviceInfoList: unknown or destroyed set",
                      ERROR_INVALID_HANDLE);
    return TRUE;
}

HANDLE FakeWin32Api::Create(const char* path, DWORD access, DWORD share, DWORD disposition) {
    // The other link is opened before the lock is taken, so it is never called while this lock is
    // held.
    std::unique_ptr<driver::Handle> opened = behind.Open(path);
    std::lock_guard lock(mutex);
    // Every attempt is recorded, including one the other link refuses.
    opens.push_back({path, access, share, disposition});
    if (!opened) {
        SetLastError(ERROR_FILE_NOT_FOUND);
        return INVALID_HANDLE_VALUE;
    }
    void* token = NextToken();
    handles[token] = std::move(opened);
    return token;
}

// METHOD_BUFFERED, as the driver's codes are: the driver answers into a
// system buffer that starts as a copy of the input, and only the bytes it
// returns reach the caller's output.
BOOL FakeWin32Api::IoControl(HANDLE handle, DWORD code, void* in, DWORD inLength, void* out,
                             DWORD outLength, DWORD* returned) {
    std::shared_ptr<driver::Handle> target;
    std::optional<DWORD> fail, shorten;
    {
        std::lock_guard lock(mutex);
        const auto* bytes = static_cast<const uint8_t*>(in);
        // The call is recorded before the handle is checked, so calls on unknown handles also
        // appear in Calls().
        calls.push_back({reinterpret_cast<uintptr_t>(handle), code,
                         std::vector<uint8_t>(bytes, bytes + inLength), inLength, outLength});
        auto it = handles.find(handle);
        if (it == handles.end())
            return Misuse("DeviceIoControl: unknown or closed handle", ERROR_INVALID_HANDLE);
        if (!returned)
            return Misuse("DeviceIoControl: no count for a synchronous call",
                          ERROR_INVALID_PARAMETER);
        // The handle is shared, so a Close from another thread during the call does not destroy
        // it.
        target = it->second;
        // The one-shot failure and shortening are taken only by a call that passed the checks
        // above.
        fail.swap(failNext);
        shorten.swap(shortenNext);
    }
    // A scripted failure never reaches the handle, so the link behind sees nothing of the call.
    if (fail) {
        *returned = outLength;
        SetLastError(*fail);
        return FALSE;
    }
    // Sized for the larger of input and output so both fit: for 16 bytes in and 64 out it is 64
    // bytes, the input first and zeros after.
    std::vector<uint8_t> system(std::max(inLength, outLength), 0);
    if (inLength) std::memcpy(system.data(), in, inLength);
    uint32_t answered = 0;
    // A failure of the handle reports no bytes and ERROR_GEN_FAILURE.
    if (!target->IoControl(code, system.data(), inLength, system.data(), outLength, answered)) {
        *returned = 0;
        SetLastError(ERROR_GEN_FAILURE);
        return FALSE;
    }
    // Shortening applies before the clamp to outLength: an answer of 64 bytes shortened to 12
    // copies 12 bytes.
    if (shorten) answered = std::min<uint32_t>(answered, *shorten);
    answered = std::min<uint32_t>(answered, outLength);
    if (answered) std::memcpy(out, system.data(), answered);
    *returned = answered;
    return TRUE;
}

BOOL FakeWin32Api::Close(HANDLE handle) {
    // Declared before the lock guard, so the handle is released after the lock is, outside it.
    std::shared_ptr<driver::Handle> closing;
    std::lock_guard lock(mutex);
    auto it = handles.find(handle);
    if (it == handles.end())
        return Misuse("CloseHandle: unknown or closed handle", ERROR_INVALID_HANDLE);
    closing = std::move(it->second);
    handles.erase(it);
    return TRUE;
}
