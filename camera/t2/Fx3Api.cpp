/*
 * Keeps the FX3 camera table that processes share through a named file mapping, and wraps the
 * driver's transfer controls. A constructor finds or creates the per-process copy for its mapping
 * name, attaches the mapping, joins as a user and writes the copy back. EnumerateDevices adds
 * devices that open, and OpenDevice turns an index into a handle. Direct transfers take three
 * calls in order, BeginTransfer, WaitTransfer and FinishTransfer, linked by the returned header
 * and the object's recorded start error.
 */
#include "camera/t2/Fx3Api.h"

#include <cstring>
#include <cwchar>
#include <map>
#include <mutex>
#include <string>

#include "Clock.h"

using dv::CurrentClock;
using dv::CurrentFx3DriverIo;
using dv::Fx3TransferHeader;
using dv::IFx3DriverIo;

// The process's copy of one mapping's table. The lock only keeps the threads of this process from
// tearing an entry while another writes it; between processes the last writer wins.
struct CFx3Api::ProcessTable {
    mutable std::mutex lock;
    Fx3SharedTable copy{};
};

namespace {

// Returns every entry to the free state (ids 0, instance -1, empty path) and the count to 0; users
// is left as it stands.
void ClearTable(Fx3SharedTable& table) {
    for (Fx3DeviceEntry& e : table.entries) {
        e.vendorId = 0;
        e.productId = 0;
        e.instance = -1;
        std::memset(e.path, 0, sizeof(e.path));
    }
    table.count = 0;
}

// An index counts only below both the table size and the entries in use, so a count read from
// another process cannot widen it past 32.
bool IsIndexInTable(int index, const Fx3SharedTable& table) {
    return index >= 0 && index < kFx3MaxDevices && index < table.count;
}

// Four hexadecimal digits after a token ("vid_", "pid_"), found without regard to case.
bool ReadHexAfter(const wchar_t* path, const wchar_t* token, uint16_t* value) {
    const size_t tokenLength = std::wcslen(token);
    for (const wchar_t* p = path; *p; ++p) {
        // The first case-insensitive match of the token decides: if the four characters after it
        // are not all hex digits the search ends with false instead of looking for a later match;
        // "vid_12aB" gives 0x12AB.
        if (_wcsnicmp(p, token, tokenLength) != 0) continue;
        unsigned result = 0;
        const wchar_t* digits = p + tokenLength;
        for (int i = 0; i < 4; ++i) {
            const wchar_t c = digits[i];
            unsigned d;
            if (c >= L'0' && c <= L'9') d = c - L'0';
            else if (c >= L'a' && c <= L'f') d = c - L'a' + 10;
            else if (c >= L'A' && c <= L'F') d = c - L'A' + 10;
            else return false;
            result = result * 16 + d;
        }
        *value = static_cast<uint16_t>(result);
        return true;
    }
    return false;
}

}  // namespace

// One process copy per mapping name, kept for the life of the process.
CFx3Api::ProcessTable* CFx3Api::ProcessTableOf(const wchar_t* name) {
    static std::mutex lock;
    static std::map<std::wstring, std::unique_ptr<ProcessTable>> tables;
    std::lock_guard<std::mutex> hold(lock);
    // operator[] inserts an empty pointer for a new name; entries are never removed, so the
    // returned pointer stays valid while the process runs.
    auto& table = tables[name];
    if (!table) table = std::make_unique<ProcessTable>();
    return table.get();
}

// m_pTable is set in the initializer list because Table() in the body needs it; a null name means
// the default mapping.
CFx3Api::CFx3Api(const wchar_t* mappingName)
    : m_pTable(ProcessTableOf(mappingName ? mappingName : kFx3MappingName)) {
    ProcessTable& table = Table();
    std::lock_guard<std::mutex> hold(table.lock);
    AttachMapping(mappingName ? mappingName : kFx3MappingName, table.copy);
    // A table read from another process is bounded before this process indexes with it.
    if (table.copy.count < 0 || table.copy.count > kFx3MaxDevices || table.copy.users < 0)
        table.copy.users = 0;
    // The first user anywhere (users 0), or a copy found out of range, starts from an empty table:
    // a count of 40 forces users to 0 and so a cleared table.
    if (table.copy.users == 0) ClearTable(table.copy);
    for (Fx3DeviceEntry& e : table.copy.entries) e.path[259] = L'\0';
    ++table.copy.users;
    WriteSharedLocked();
}

// Opens the mapping and takes its contents into the process copy, or creates it. A mapping that
// another process created between the two steps is taken as opened.
void CFx3Api::AttachMapping(const wchar_t* name, Fx3SharedTable& copy) {
    bool existed = true;
    m_hMapping = OpenFileMappingW(FILE_MAP_ALL_ACCESS, FALSE, name);
    if (!m_hMapping) {
        m_hMapping = CreateFileMappingW(INVALID_HANDLE_VALUE, nullptr, PAGE_READWRITE, 0,
                                        sizeof(Fx3SharedTable), name);
        existed = m_hMapping && GetLastError() == ERROR_ALREADY_EXISTS;
    }
    // Without a mapping or a view the object works on the process copy alone and never writes out.
    if (!m_hMapping) return;
    m_pView = static_cast<Fx3SharedTable*>(
        MapViewOfFile(m_hMapping, FILE_MAP_ALL_ACCESS, 0, 0, sizeof(Fx3SharedTable)));
    // A mapping this call created is not read, so the process copy stays as it was.
    if (m_pView && existed) std::memcpy(&copy, m_pView, sizeof(Fx3SharedTable));
}

CFx3Api::~CFx3Api() {
    {
        ProcessTable& table = Table();
        std::lock_guard<std::mutex> hold(table.lock);
        // Leaving is written to the mapping under the lock; the view and handle belong to this
        // object and are released after the lock goes.
        --table.copy.users;
        WriteSharedLocked();
    }
    if (m_pView) UnmapViewOfFile(m_pView);
    if (m_hMapping) CloseHandle(m_hMapping);
}

void CFx3Api::WriteSharedLocked() {
    if (m_pView) std::memcpy(m_pView, &Table().copy, sizeof(Fx3SharedTable));
}

bool CFx3Api::ParseDeviceIds(const wchar_t* path, uint16_t* vendorId, uint16_t* productId) {
    if (!path) return false;
    return ReadHexAfter(path, L"vid_", vendorId) && ReadHexAfter(path, L"pid_", productId);
}

// The interface detail of member index, in a buffer of the size the system asks for.
bool CFx3Api::ReadInterfacePath(HDEVINFO list, DWORD index, std::unique_ptr<BYTE[]>* detail) {
    IFx3DriverIo& io = CurrentFx3DriverIo();
    SP_DEVICE_INTERFACE_DATA data{};
    data.cbSize = sizeof(data);
    if (!io.EnumInterface(list, m_InterfaceGuid, index, &data)) return false;
    DWORD required = 0;
    // The first call passes no buffer and only learns the size the detail needs.
    io.InterfaceDetail(list, &data, nullptr, 0, &required);
    if (required < sizeof(SP_DEVICE_INTERFACE_DETAIL_DATA_W)) return false;
    // One character more than asked, zeroed, so that the path is terminated whatever comes back.
    const DWORD size = required + sizeof(wchar_t);
    std::unique_ptr<BYTE[]> buffer(new (std::nothrow) BYTE[size]());
    if (!buffer) return false;
    auto* detailData = reinterpret_cast<SP_DEVICE_INTERFACE_DETAIL_DATA_W*>(buffer.get());
    detailData->cbSize = sizeof(SP_DEVICE_INTERFACE_DETAIL_DATA_W);
    if (!io.InterfaceDetail(list, &data, detailData, required, &required)) return false;
    *detail = std::move(buffer);
    return true;
}

// Adds one interface path to the process table unless it is known already or the table is full.
bool CFx3Api::AddInterface(const wchar_t* path) {
    uint16_t vendorId = 0, productId = 0;
    // A product id of 0 is refused because 0 marks a free entry.
    if (!ParseDeviceIds(path, &vendorId, &productId) || productId == 0) return false;
    const size_t length = std::wcslen(path);
    if (length >= sizeof(Fx3DeviceEntry::path) / sizeof(wchar_t)) return false;  // would not fit
    Fx3SharedTable& table = Table().copy;
    int sameModel = 0;
    // All 32 entries are scanned, not just those in use: an equal path rejects the new one, and
    // each other entry of the same ids raises the instance number, so two cameras of one model get
    // instances 0 and 1 in the order they were added.
    for (const Fx3DeviceEntry& e : table.entries) {
        if (e.vendorId != vendorId || e.productId != productId) continue;
        if (std::wcscmp(e.path, path) == 0) return false;  // known already
        ++sameModel;
    }
    if (table.count >= kFx3MaxDevices) return false;
    // New entries are appended at count; entries are never removed here, only by ClearTable when a
    // constructor finds no users.
    Fx3DeviceEntry& entry = table.entries[table.count];
    if (entry.productId != 0) OutputDebugStringW(L"ここには入ってこないはず\r\n");
    entry.vendorId = vendorId;
    entry.productId = productId;
    entry.instance = sameModel;
    std::memset(entry.path, 0, sizeof(entry.path));
    std::memcpy(entry.path, path, length * sizeof(wchar_t));
    ++table.count;
    return true;
}

int CFx3Api::EnumerateDevices() {
    IFx3DriverIo& io = CurrentFx3DriverIo();
    ProcessTable& table = Table();
    std::lock_guard<std::mutex> hold(table.lock);
    // The lock is held across the whole enumeration, driver calls included, so other objects of
    // the process wait for it.
    HDEVINFO list = io.GetInterfaceList(m_InterfaceGuid);
    if (list == INVALID_HANDLE_VALUE) return table.copy.count;
    // Only interface indices 0 to 31 are tried; a gap is skipped, not taken as the end.
    for (DWORD index = 0; index < kFx3MaxDevices; ++index) {
        std::unique_ptr<BYTE[]> detail;
        if (!ReadInterfacePath(list, index, &detail)) continue;
        const wchar_t* path =
            reinterpret_cast<SP_DEVICE_INTERFACE_DETAIL_DATA_W*>(detail.get())->DevicePath;
        // A device is added only if it opens at this moment; the handle is closed at once.
        HANDLE handle = io.Open(path, true);
        if (handle == INVALID_HANDLE_VALUE || handle == nullptr) continue;
        io.Close(handle);
        AddInterface(path);
    }
    io.DestroyInterfaceList(list);
    WriteSharedLocked();
    return table.copy.count;
}

int CFx3Api::FindDeviceIndex(int productId, int instance) {
    ProcessTable& table = Table();
    std::lock_guard<std::mutex> hold(table.lock);
    for (int i = 0; i < kFx3MaxDevices; ++i) {
        const Fx3DeviceEntry& e = table.copy.entries[i];
        // Free entries are skipped, so a product id of 0 never matches; the lowest matching index
        // wins.
        if (e.productId != 0 && e.productId == productId && e.instance == instance) return i;
    }
    return -1;
}

int CFx3Api::IsDeviceIndexValid(int index) {
    HANDLE handle = nullptr;
    if (!OpenDevice(&handle, index, TRUE)) return 0;
    CloseDeviceHandle(&handle);
    return 1;
}

int CFx3Api::OpenDevice(HANDLE* handle, int index, int overlapped) {
    if (!handle) return 0;
    *handle = nullptr;
    wchar_t path[260];
    {
        ProcessTable& table = Table();
        std::lock_guard<std::mutex> hold(table.lock);
        if (!IsIndexInTable(index, table.copy)) return 0;
        // The path is copied under the lock and the open runs after the lock is released, so the
        // driver call does not block other table users.
        std::memcpy(path, table.copy.entries[index].path, sizeof(path));
    }
    path[259] = L'\0';
    HANDLE opened = CurrentFx3DriverIo().Open(path, overlapped != 0);
    if (opened == INVALID_HANDLE_VALUE || opened == nullptr) return 0;
    *handle = opened;
    return 1;
}

int CFx3Api::CloseDeviceHandle(HANDLE* handle) {
    if (!handle || !*handle) return 0;
    CurrentFx3DriverIo().Close(*handle);
    *handle = nullptr;
    return 1;
}

int CFx3Api::SetInterfaceGuid(const GUID* guid) {
    if (!guid) return 0;
    m_InterfaceGuid = *guid;
    return 1;
}

int CFx3Api::ControlTransfer(HANDLE handle, void* buffer, DWORD size, DWORD* returned) {
    DWORD moved = 0;
    // The same buffer is passed as input and output, so the reply overwrites the request.
    if (!CurrentFx3DriverIo().Control(handle, dv::kFx3IoctlControlTransfer, buffer, size, buffer,
                                      size, &moved, nullptr))
        return 0;
    if (returned) *returned = moved;
    return 1;
}

int CFx3Api::TransferWithTimeout(HANDLE handle, void* buffer, DWORD size, DWORD* returned) {
    // The size check ensures the header is there to read the endpoint from if the transfer times
    // out.
    if (!buffer || size < dv::kFx3HeaderBytes) return 0;
    IFx3DriverIo& io = CurrentFx3DriverIo();
    Fx3ScopedEvent event;
    if (!event.handle) return 0;
    OVERLAPPED overlapped{};
    overlapped.hEvent = event.handle;
    DWORD moved = 0;
    if (io.Control(handle, dv::kFx3IoctlBufferedTransfer, buffer, size, buffer, size, &moved,
                   &overlapped)) {
        if (returned) *returned = moved;
        return 1;
    }
    if (GetLastError() != kPendingError) return 0;
    if (io.WaitEvent(event.handle, kTransferTimeoutMs) == WAIT_OBJECT_0) {
        if (!io.OverlappedResult(handle, &overlapped, &moved, FALSE)) return 0;
        if (returned) *returned = moved;
        return 1;
    }
    const uint8_t endpoint = static_cast<const Fx3TransferHeader*>(buffer)->endpoint;
    AbortPipe(handle, endpoint);
    // The driver still holds the buffer and the overlapped record: the transfer must have ended
    // before they go out of scope, so a transfer that outlives the grace is aborted again and
    // waited for.
    if (io.WaitEvent(event.handle, kAbortGraceMs) != WAIT_OBJECT_0) {
        AbortPipe(handle, endpoint);
        io.OverlappedResult(handle, &overlapped, &moved, TRUE);
    }
    // A timed-out transfer returns 0 even when the abort lets it finish.
    return 0;
}

Fx3HeaderPtr CFx3Api::BeginTransfer(HANDLE handle, void* data, DWORD size, uint8_t endpoint,
                                    DWORD* returned, OVERLAPPED* overlapped) {
    // The header is the driver's input for the whole overlapped transfer, so it is heap-owned and
    // handed back to the caller, whether or not the start succeeded.
    auto header = std::make_unique<Fx3TransferHeader>();
    header->endpoint = endpoint;
    DWORD moved = 0;
    // The recorded error is reset first so that it reflects only this start; a second
    // BeginTransfer before WaitTransfer overwrites it.
    m_dwLastError = 0;
    if (!CurrentFx3DriverIo().Control(handle, dv::kFx3IoctlDirectTransfer, header.get(),
                                      dv::kFx3HeaderBytes, data, size, &moved, overlapped))
        m_dwLastError = GetLastError();
    else if (returned)
        *returned = moved;
    return header;
}

int CFx3Api::WaitTransfer(OVERLAPPED* overlapped, DWORD milliseconds) {
    if (m_dwLastError == 0) return 1;
    if (m_dwLastError != kPendingError || !overlapped) return 0;
    // The wait's outcome is the result; a timeout leaves the transfer pending.
    return CurrentFx3DriverIo().WaitEvent(overlapped->hEvent, milliseconds) == WAIT_OBJECT_0;
}

int CFx3Api::FinishTransfer(HANDLE handle, Fx3HeaderPtr header, OVERLAPPED* overlapped,
                            DWORD* returned) {
    if (!header || !overlapped) return 0;
    DWORD moved = 0;
    // With no wait, a transfer still running fails here; the header was taken by value and is
    // freed on return either way.
    if (!CurrentFx3DriverIo().OverlappedResult(handle, overlapped, &moved, FALSE)) return 0;
    if (returned) *returned = moved;
    // Both status words of the header must be 0 for success.
    if (header->status == 0 && header->usbStatus == 0) return 1;
    CurrentClock().Sleep(1);
    return 0;
}

int CFx3Api::ResetPort(HANDLE handle) {
    DWORD moved = 0;
    return CurrentFx3DriverIo().Control(handle, dv::kFx3IoctlResetPort, nullptr, 0, nullptr, 0,
                                        &moved, nullptr)
               ? 1
               : 0;
}

int CFx3Api::ResetPipe(HANDLE handle, uint8_t endpoint) {
    DWORD moved = 0;
    return CurrentFx3DriverIo().Control(handle, dv::kFx3IoctlResetPipe, &endpoint, 1, nullptr, 0,
                                        &moved, nullptr)
               ? 1
               : 0;
}

int CFx3Api::AbortPipe(HANDLE handle, uint8_t endpoint) {
    IFx3DriverIo& io = CurrentFx3DriverIo();
    Fx3ScopedEvent event;
    OVERLAPPED overlapped{};
    overlapped.hEvent = event.handle;
    DWORD moved = 0;
    // An abort that completes at once returns 1; a pending one is waited for without limit.
    if (io.Control(handle, dv::kFx3IoctlAbortPipe, &endpoint, 1, nullptr, 0, &moved, &overlapped))
        return 1;
    if (GetLastError() != kPendingError) return 0;
    return io.OverlappedResult(handle, &overlapped, &moved, TRUE) ? 1 : 0;
}

int CFx3Api::QueryDevice(HANDLE handle, DWORD* word) {
    DWORD in = 0, out = 0, moved = 0;
    if (!CurrentFx3DriverIo().Control(handle, dv::kFx3IoctlQuery, &in, sizeof(in), &out,
                                      sizeof(out), &moved, nullptr))
        return 0;
    if (word) *word = out;
    return 1;
}

int CFx3Api::GetDeviceTableCount() const {
    // The process copy is read, and the mapping is read only when an object attaches, so later
    // changes from other processes are not seen.
    std::lock_guard<std::mutex> hold(Table().lock);
    return Table().copy.count;
}

int CFx3Api::GetUserCount() const {
    std::lock_guard<std::mutex> hold(Table().lock);
    return Table().copy.users;
}

Fx3DeviceEntry CFx3Api::GetDeviceEntry(int index) const {
    std::lock_guard<std::mutex> hold(Table().lock);
    // An index outside 0 to 31 gives an empty entry with instance -1, the same as a cleared one;
    // an index past count but below 32 returns whatever that slot holds.
    if (index < 0 || index >= kFx3MaxDevices) {
        Fx3DeviceEntry none{};
        none.instance = -1;
        return none;
    }
    return Table().copy.entries[index];
}
