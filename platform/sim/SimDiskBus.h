// The simulated disks of the disk-class USB 3.0 cameras: physical drives by number, each a
// simulated camera or a plain disk, behind the drive seam, and the system's disk list
// (HKEY_LOCAL_MACHINE "...\Services\Disk\Enum") behind the registry seam. It is the whole disk
// world of a simulated run: names, handles and keys that are not its own fail.
#pragma once
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "DiskDriveIo.h"
#include "DiskEnumRegistry.h"
#include "sim/SimDiskCamera.h"

namespace dv::sim {

class SimDiskBus final : public IDiskDriveIo, public IDiskEnumRegistry {
public:
    SimDiskBus();
    ~SimDiskBus() override;
    SimDiskBus(const SimDiskBus&) = delete;
    SimDiskBus& operator=(const SimDiskBus&) = delete;

    // A camera of a disk-class type at a drive number (-1: the next free one) and its entry at
    // the end of the disk list. Type 2 presents two disks: the second at the next free drive
    // after the first, with an entry of its own; both are returned, first disk first.
    std::vector<std::shared_ptr<SimDiskCamera>> AddCamera(int type, int drive = -1);
    // A disk that is no camera, with its entry in the disk list.
    std::shared_ptr<SimDiskCamera> AddPlainDisk(int drive = -1);
    // The cameras of a DRAVION_SIMULATE list ("8", "2,8 ,17"): one per disk-class code. The
    // number of cameras added.
    int AddCamerasFromList(const char* list);
    void RemoveDrive(int drive);  // the drive goes away; its disk list entry stays
    std::shared_ptr<SimDiskCamera> Drive(int drive) const;
    std::vector<std::shared_ptr<SimDiskCamera>> Drives() const;  // in drive order

    // The disk list: one text per entry, "Count" = the number of entries unless set apart.
    void SetDiskList(const std::vector<std::string>& texts);
    std::vector<std::string> DiskList() const;
    void SetCountValue(int count);      // "Count" apart from the entries; -1: no "Count" value
    void SetKeyMissing(bool missing);   // the key itself is absent
    // A USB 2.0 driver service key below HKEY_LOCAL_MACHINE (compared without case) with its
    // DWORD "Count"; one more for each listed camera of a DRAVION_SIMULATE list whose model row
    // names a service key (the number of those cameras is returned).
    void SetServiceCount(const std::string& key, int count);
    int AddServiceCountsFromList(const char* list);

    int OpenHandles() const;   // drive handles not yet closed
    int OpenKeys() const;      // registry keys not yet closed
    int DriveOpens() const;    // drive opens attempted, successful or not
    // Transfers on a handle whose file pointer another thread set last: a step of one thread
    // interleaved with a step of another.
    int InterleavedSteps() const;

    // Drive seam.
    HANDLE Open(const wchar_t* name) override;
    BOOL Seek(HANDLE handle, LONGLONG offset) override;
    BOOL Read(HANDLE handle, void* buffer, DWORD bytes, DWORD* done) override;
    BOOL Write(HANDLE handle, const void* buffer, DWORD bytes, DWORD* done) override;
    BOOL Close(HANDLE handle) override;

    // Registry seam.
    LSTATUS OpenKey(HKEY root, const char* subKey, REGSAM access, HKEY* key) override;
    LSTATUS QueryValue(HKEY key, const char* name, DWORD* type, BYTE* data, DWORD* size) override;
    LSTATUS CloseKey(HKEY key) override;

private:
    struct Handle {
        std::shared_ptr<SimDiskCamera> drive;
        LONGLONG position = 0;
        DWORD seekThread = 0;
    };
    std::shared_ptr<Handle> FindHandle(HANDLE handle);
    template <class Op>
    BOOL Transfer(HANDLE handle, DWORD* done, Op op);
    int FreeDriveLocked(int from) const;

    mutable std::mutex m_lock;
    std::map<int, std::shared_ptr<SimDiskCamera>> m_drives;
    std::map<HANDLE, std::shared_ptr<Handle>> m_handles;
    std::vector<std::string> m_diskList;
    struct ServiceKey {
        int count = 0;
        char token = 0;  // its address is the key handle
    };
    ServiceKey* FindServiceKeyLocked(HKEY key);
    std::map<std::string, ServiceKey> m_serviceKeys;  // by lower-case key
    int m_countValue = -2;  // -2: the number of entries
    bool m_keyMissing = false;
    int m_openKeys = 0;
    int m_driveOpens = 0;
    int m_interleaved = 0;
    char m_keyToken = 0;  // its address is the key handle
};

// The simulation the environment asks for (platform/DiskDriveIo.h), made on first use and kept
// for the process; null when DRAVION_SIMULATE is not set.
SimDiskBus* EnvironmentDiskBus();

}  // namespace dv::sim
