/*
 * Simulates the physical-drive and registry calls that disk-class cameras are reached through. A
 * map from drive number to SimDiskCamera stands behind Open, Seek, Read, Write and Close. A list
 * of disk texts and a map of service keys stand behind OpenKey, QueryValue and CloseKey. Handles
 * are the addresses of heap Handle records kept in m_handles, and registry keys are the addresses
 * of char tokens inside the bus, so only values this bus handed out are recognised. A transfer
 * looks up its handle under m_lock, runs the camera call without the lock, then stores the new
 * file pointer under the lock again.
 */
#include "sim/SimDiskBus.h"

#include <cstdlib>
#include <cstring>
#include <cwchar>

#include "camera/CameraModelTable.h"
#include "camera/usb2/disk/DiskModelTable.h"
#include "sim/SimCodeList.h"
#include "sim/SimUsb2Models.h"

namespace dv::sim {
namespace {

// Compared with wcsncmp over its whole length, so a drive name must begin with exactly this text,
// followed directly by the number.
constexpr wchar_t kDrivePrefix[] = L"\\\\.\\PhysicalDrive";

// Folds only A to Z, so service key names match without case in ASCII only; other bytes pass
// through unchanged.
std::string LowerAscii(const std::string& text) {
    std::string lower = text;
    for (char& c : lower)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return lower;
}

// One value's bytes into a RegQueryValueExA caller's buffer.
LSTATUS ReturnValue(const std::string& value, DWORD kind, DWORD* type, BYTE* data, DWORD* size) {
    if (type) *type = kind;
    // With no size pointer, a call may only ask for the type; a data buffer passed without a size
    // is refused.
    if (!size) return data ? ERROR_INVALID_PARAMETER : ERROR_SUCCESS;
    // The caller's room is kept before *size is overwritten with the needed length, so a short
    // buffer gets ERROR_MORE_DATA together with the size to supply.
    const DWORD room = *size;
    *size = static_cast<DWORD>(value.size());
    // A null data pointer is a size query: it succeeds with only *size set.
    if (!data) return ERROR_SUCCESS;
    if (room < value.size()) return ERROR_MORE_DATA;
    std::memcpy(data, value.data(), value.size());
    return ERROR_SUCCESS;
}

// The DWORD's bytes in memory order, as REG_DWORD data holds them: 3 becomes the bytes 03 00 00 00
// on a little-endian host.
std::string DwordBytes(int count) {
    const DWORD word = static_cast<DWORD>(count);
    return std::string(reinterpret_cast<const char*>(&word), sizeof(word));
}

// The drive number of a "\\.\PhysicalDrive<n>" name, or -1.
int DriveNumberOf(const wchar_t* name) {
    const size_t prefix = std::wcslen(kDrivePrefix);
    if (!name || std::wcsncmp(name, kDrivePrefix, prefix) != 0) return -1;
    const wchar_t* digits = name + prefix;
    // The digit check comes before wcstol, which would otherwise accept a sign or leading space:
    // "...PhysicalDrive12" gives 12, while "...PhysicalDrive-1", "...PhysicalDrive" and
    // "...PhysicalDrive3x" give -1, and so does any number above 1000.
    if (*digits < L'0' || *digits > L'9') return -1;
    wchar_t* end = nullptr;
    const long n = std::wcstol(digits, &end, 10);
    return *end == 0 && n <= 1000 ? static_cast<int>(n) : -1;
}

}  // namespace

SimDiskBus::SimDiskBus() = default;
SimDiskBus::~SimDiskBus() = default;

// Returns the lowest drive number at or above from that has no entry; the caller holds m_lock.
// With drives 0, 1 and 3 present, from 0 gives 2.
int SimDiskBus::FreeDriveLocked(int from) const {
    int drive = from;
    while (m_drives.count(drive)) ++drive;
    return drive;
}

std::vector<std::shared_ptr<SimDiskCamera>> SimDiskBus::AddCamera(int type, int drive) {
    std::vector<std::shared_ptr<SimDiskCamera>> added;
    // Type 2 is the only type that takes two drives; each part is its own SimDiskCamera, with part
    // 0 or 1.
    const int parts = type == 2 ? 2 : 1;
    std::lock_guard<std::mutex> hold(m_lock);
    for (int part = 0; part < parts; ++part) {
        // With only drive 0 present, AddCamera(2) puts part 0 at drive 1 and part 1 at drive 2. An
        // explicit drive is used as given and replaces any disk already at that number.
        const int number = part == 0 ? (drive >= 0 ? drive : FreeDriveLocked(0))
                                     : FreeDriveLocked(added.front()->Drive() + 1);
        auto camera = std::make_shared<SimDiskCamera>(type, number, part);
        m_drives[number] = camera;
        // Every added disk appends a text, even one that replaced a drive, so the list can hold
        // more entries than there are drives.
        m_diskList.push_back(camera->DiskText());
        added.push_back(std::move(camera));
    }
    return added;
}

std::shared_ptr<SimDiskCamera> SimDiskBus::AddPlainDisk(int drive) {
    std::lock_guard<std::mutex> hold(m_lock);
    const int number = drive >= 0 ? drive : FreeDriveLocked(0);
    // Type 0 has no row in the simulation table, so the SimDiskCamera constructor makes it a plain
    // disk.
    auto disk = std::make_shared<SimDiskCamera>(0, number);
    m_drives[number] = disk;
    m_diskList.push_back(disk->DiskText());
    return disk;
}

int SimDiskBus::AddCamerasFromList(const char* list) {
    int added = 0;
    for (int code : SimulatedCodes(list)) {
        // Codes without a disk model row are skipped, so a list that also names other camera
        // families adds only the disk-class ones. A type-2 code counts once, although it adds two
        // drives.
        if (!FindDiskModel(code)) continue;
        AddCamera(code);
        ++added;
    }
    return added;
}

void SimDiskBus::RemoveDrive(int drive) {
    std::lock_guard<std::mutex> hold(m_lock);
    // An open Handle keeps its own shared_ptr to the camera, so transfers on it still reach the
    // removed disk; new opens of that number fail.
    m_drives.erase(drive);
}

std::shared_ptr<SimDiskCamera> SimDiskBus::Drive(int drive) const {
    std::lock_guard<std::mutex> hold(m_lock);
    auto it = m_drives.find(drive);
    return it == m_drives.end() ? nullptr : it->second;
}

std::vector<std::shared_ptr<SimDiskCamera>> SimDiskBus::Drives() const {
    std::lock_guard<std::mutex> hold(m_lock);
    std::vector<std::shared_ptr<SimDiskCamera>> all;
    // The map is ordered by drive number, so the result is in drive order too.
    for (const auto& entry : m_drives) all.push_back(entry.second);
    return all;
}

void SimDiskBus::SetDiskList(const std::vector<std::string>& texts) {
    std::lock_guard<std::mutex> hold(m_lock);
    m_diskList = texts;
}

std::vector<std::string> SimDiskBus::DiskList() const {
    std::lock_guard<std::mutex> hold(m_lock);
    return m_diskList;
}

void SimDiskBus::SetCountValue(int count) {
    std::lock_guard<std::mutex> hold(m_lock);
    m_countValue = count;
}

void SimDiskBus::SetKeyMissing(bool missing) {
    std::lock_guard<std::mutex> hold(m_lock);
    m_keyMissing = missing;
}

int SimDiskBus::OpenHandles() const {
    std::lock_guard<std::mutex> hold(m_lock);
    return static_cast<int>(m_handles.size());
}

int SimDiskBus::OpenKeys() const {
    std::lock_guard<std::mutex> hold(m_lock);
    return m_openKeys;
}

int SimDiskBus::DriveOpens() const {
    std::lock_guard<std::mutex> hold(m_lock);
    return m_driveOpens;
}

int SimDiskBus::InterleavedSteps() const {
    std::lock_guard<std::mutex> hold(m_lock);
    return m_interleaved;
}

HANDLE SimDiskBus::Open(const wchar_t* name) {
    const int number = DriveNumberOf(name);
    std::lock_guard<std::mutex> hold(m_lock);
    // Every call counts, including calls with an unparsable name and calls that fail.
    ++m_driveOpens;
    auto it = number >= 0 ? m_drives.find(number) : m_drives.end();
    // An unknown drive and one that reports itself unplugged fail the same way, with
    // ERROR_FILE_NOT_FOUND.
    if (it == m_drives.end() || !it->second->Plugged()) {
        SetLastError(ERROR_FILE_NOT_FOUND);
        return INVALID_HANDLE_VALUE;
    }
    auto handle = std::make_shared<Handle>();
    handle->drive = it->second;
    // The Handle record's own address is the handle value, so it stays unique while the record is
    // in m_handles.
    HANDLE value = handle.get();
    m_handles[value] = std::move(handle);
    return value;
}

// Returns a shared copy, so the record outlives a concurrent Close while a transfer is still using
// it.
std::shared_ptr<SimDiskBus::Handle> SimDiskBus::FindHandle(HANDLE handle) {
    std::lock_guard<std::mutex> hold(m_lock);
    auto it = m_handles.find(handle);
    return it == m_handles.end() ? nullptr : it->second;
}

BOOL SimDiskBus::Seek(HANDLE handle, LONGLONG offset) {
    std::shared_ptr<Handle> h = FindHandle(handle);
    if (!h) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    // Negative offsets are refused before the fault counter is read, so a negative seek never uses
    // up a planned seek fault.
    if (offset < 0 || h->drive->TakeSeekFault()) {
        SetLastError(offset < 0 ? ERROR_NEGATIVE_SEEK : ERROR_SEEK);
        return FALSE;
    }
    std::lock_guard<std::mutex> hold(m_lock);
    h->position = offset;
    // Records which thread set the pointer; Transfer compares this against the calling thread to
    // count interleaved steps.
    h->seekThread = GetCurrentThreadId();
    return TRUE;
}

// One transfer at the handle's file pointer, which it moves on by the bytes done. A transfer at a
// pointer that another thread set is counted as an interleaved step.
template <class Op>
BOOL SimDiskBus::Transfer(HANDLE handle, DWORD* done, Op op) {
    std::shared_ptr<Handle> h = FindHandle(handle);
    if (!h) {
        if (done) *done = 0;
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    LONGLONG at;
    {
        std::lock_guard<std::mutex> hold(m_lock);
        // A handle that was never seeked has seekThread 0 and never counts as interleaved.
        if (h->seekThread != 0 && h->seekThread != GetCurrentThreadId()) ++m_interleaved;
        at = h->position;
    }
    // The camera call runs without m_lock, so a slow or stalled camera transfer does not hold up
    // other handles or registry calls.
    DWORD n = 0;
    const BOOL ok = op(*h->drive, at, &n);
    std::lock_guard<std::mutex> hold(m_lock);
    // The pointer moves by the bytes actually done. A half-length short read moves it by half, and
    // a failed call reports 0 and leaves it in place.
    h->position = at + n;
    if (done) *done = n;
    return ok;
}

BOOL SimDiskBus::Read(HANDLE handle, void* buffer, DWORD bytes, DWORD* done) {
    return Transfer(handle, done, [&](SimDiskCamera& drive, LONGLONG at, DWORD* n) {
        return drive.Read(at, buffer, bytes, n);
    });
}

BOOL SimDiskBus::Write(HANDLE handle, const void* buffer, DWORD bytes, DWORD* done) {
    return Transfer(handle, done, [&](SimDiskCamera& drive, LONGLONG at, DWORD* n) {
        return drive.Write(at, buffer, bytes, n);
    });
}

BOOL SimDiskBus::Close(HANDLE handle) {
    std::lock_guard<std::mutex> hold(m_lock);
    // Erasing the record drops the handle's camera reference; closing the same value a second time
    // fails with ERROR_INVALID_HANDLE.
    if (m_handles.erase(handle)) return TRUE;
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
}

void SimDiskBus::SetServiceCount(const std::string& key, int count) {
    std::lock_guard<std::mutex> hold(m_lock);
    // Creates the key if it is absent; the name is stored lowered so OpenKey finds it in any case.
    m_serviceKeys[LowerAscii(key)].count = count;
}

int SimDiskBus::AddServiceCountsFromList(const char* list) {
    int added = 0;
    for (int code : SimulatedCodes(list)) {
        const CameraModelInfo* row = FindCameraModel(code);
        // Only codes that have a model row naming a service key, and that the USB 2.0 simulation
        // covers, are counted. Each adds one to that key's Count, so a code listed twice makes it
        // 2.
        if (!row || !row->driverServiceKey[0] || !IsSimUsb2Type(code)) continue;
        std::string key;
        // Each wide character is cut to 7 bits to build the narrow key name.
        for (const wchar_t* c = row->driverServiceKey; *c; ++c) key += static_cast<char>(*c & 0x7F);
        std::lock_guard<std::mutex> hold(m_lock);
        ++m_serviceKeys[LowerAscii(key)].count;
        ++added;
    }
    return added;
}

// Finds the entry whose token address equals the handle. Map nodes do not move, so a token address
// stays valid as long as its entry exists.
SimDiskBus::ServiceKey* SimDiskBus::FindServiceKeyLocked(HKEY key) {
    for (auto& [name, service] : m_serviceKeys)
        if (key == reinterpret_cast<HKEY>(&service.token)) return &service;
    return nullptr;
}

LSTATUS SimDiskBus::OpenKey(HKEY root, const char* subKey, REGSAM, HKEY* key) {
    std::lock_guard<std::mutex> hold(m_lock);
    // Only subkeys of HKEY_LOCAL_MACHINE exist here; any other root, or a null argument, reads as
    // a missing key.
    if (root != HKEY_LOCAL_MACHINE || !subKey || !key) return ERROR_FILE_NOT_FOUND;
    // The disk enum key is compared without case. Every open of the same key returns the same
    // token address, and m_openKeys counts opens over all keys together.
    if (_stricmp(subKey, kDiskEnumKey) == 0) {
        if (m_keyMissing) return ERROR_FILE_NOT_FOUND;
        *key = reinterpret_cast<HKEY>(&m_keyToken);
    } else {
        auto service = m_serviceKeys.find(LowerAscii(subKey));
        if (service == m_serviceKeys.end()) return ERROR_FILE_NOT_FOUND;
        *key = reinterpret_cast<HKEY>(&service->second.token);
    }
    ++m_openKeys;
    return ERROR_SUCCESS;
}

LSTATUS SimDiskBus::QueryValue(HKEY key, const char* name, DWORD* type, BYTE* data, DWORD* size) {
    std::lock_guard<std::mutex> hold(m_lock);
    if (m_openKeys == 0) return ERROR_INVALID_HANDLE;
    if (ServiceKey* service = FindServiceKeyLocked(key)) {
        if (!name || std::strcmp(name, "Count") != 0) return ERROR_FILE_NOT_FOUND;
        return ReturnValue(DwordBytes(service->count), REG_DWORD, type, data, size);
    }
    if (key != reinterpret_cast<HKEY>(&m_keyToken)) return ERROR_INVALID_HANDLE;
    if (!name) return ERROR_FILE_NOT_FOUND;
    if (std::strcmp(name, "Count") == 0) {
        // m_countValue -2 gives the live entry count, for example 3 for three disks; -1 or any
        // other negative value means there is no Count value.
        const int count = m_countValue == -2 ? static_cast<int>(m_diskList.size()) : m_countValue;
        if (count < 0) return ERROR_FILE_NOT_FOUND;
        return ReturnValue(DwordBytes(count), REG_DWORD, type, data, size);
    }
    char* end = nullptr;
    // Any other name must be a whole decimal index within the list: "1" gives the second entry,
    // while "", "1x", "-1" and an index past the end all fail.
    const long index = std::strtol(name, &end, 10);
    if (end == name || *end != 0 || index < 0 || index >= static_cast<long>(m_diskList.size()))
        return ERROR_FILE_NOT_FOUND;
    // The REG_SZ data includes its terminating NUL, so its size is the text length plus one.
    return ReturnValue(m_diskList[index] + '\0', REG_SZ, type, data, size);
}

LSTATUS SimDiskBus::CloseKey(HKEY key) {
    std::lock_guard<std::mutex> hold(m_lock);
    if (m_openKeys == 0) return ERROR_INVALID_HANDLE;
    if (key != reinterpret_cast<HKEY>(&m_keyToken) && !FindServiceKeyLocked(key))
        return ERROR_INVALID_HANDLE;
    // Closing any known key lowers the one count shared by all keys.
    --m_openKeys;
    return ERROR_SUCCESS;
}

// With DRAVION_SIMULATE set, even empty or naming no disk camera, the simulation is the whole disk
// world: a plain system disk at drive 0 and the listed cameras after it.
SimDiskBus* EnvironmentDiskBus() {
    static std::unique_ptr<SimDiskBus> bus;
    static std::once_flag once;
    // call_once ensures that concurrent first calls build the bus only once.
    std::call_once(once, [] {
        char list[256] = {};
        // Clearing the last error first separates an unset variable (0 with
        // ERROR_ENVVAR_NOT_FOUND) from one set to an empty string, which still builds a bus.
        SetLastError(ERROR_SUCCESS);
        const DWORD n = GetEnvironmentVariableA("DRAVION_SIMULATE", list, sizeof(list));
        if (n == 0 && GetLastError() == ERROR_ENVVAR_NOT_FOUND) return;
        auto made = std::make_unique<SimDiskBus>();
        // Drive 0 is taken first, so listed cameras get drives from 1 up.
        made->AddPlainDisk(0);
        // For a value too long for the buffer, GetEnvironmentVariableA returns the size it needs,
        // which is at least 256. The list is then ignored and the bus holds only the plain disk.
        if (n < sizeof(list)) {
            made->AddCamerasFromList(list);
            made->AddServiceCountsFromList(list);
        }
        bus = std::move(made);
    });
    return bus.get();
}

}  // namespace dv::sim
