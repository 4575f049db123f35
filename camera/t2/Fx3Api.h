// The lowest layer of the T2 camera stack: finds the cameras the FX3 USB driver exposes, keeps
// them in a table of 32 devices that every process of the program shares through a named file
// mapping, opens device handles and runs the driver's transfer operations. Every CFx3Api object
// is one user of the shared table. All driver calls go through the FX3 driver seam.
//
// The table lives twice: once per process (one copy shared by all objects of the process that
// use the same mapping name) and once in the mapping, the exchange between processes. Each
// process writes its whole copy into the mapping when an object joins or leaves and after an
// enumeration; the last writer wins.
#pragma once
#include <windows.h>

#include <cstddef>
#include <cstdint>
#include <memory>

#include "Fx3DriverIo.h"

// One device table entry: the same 528 bytes in process memory and in the mapping.
struct Fx3DeviceEntry {
    uint16_t vendorId;
    uint16_t productId;  // 0: free entry
    int32_t instance;    // entries of the same ids that stood in the table before this one; -1 cleared
    wchar_t path[260];   // device interface path, zero-terminated
};
static_assert(sizeof(Fx3DeviceEntry) == 528, "a device table entry is 528 bytes");

inline constexpr int kFx3MaxDevices = 32;

// The shared mapping's layout.
struct Fx3SharedTable {
    int32_t users;  // CFx3Api objects alive in all processes of the program
    Fx3DeviceEntry entries[kFx3MaxDevices];
    int32_t count;  // entries in use
};
static_assert(sizeof(Fx3SharedTable) == 16904, "the shared device table is 16,904 bytes");
static_assert(offsetof(Fx3DeviceEntry, instance) == 4 && offsetof(Fx3DeviceEntry, path) == 8 &&
                  offsetof(Fx3SharedTable, entries) == 4 && offsetof(Fx3SharedTable, count) == 16900,
              "the table's fields sit where other processes read them");

inline constexpr wchar_t kFx3MappingName[] = L"U3T2-MemMap";

// A header allocated for one direct transfer; it must outlive the transfer.
using Fx3HeaderPtr = std::unique_ptr<dv::Fx3TransferHeader>;

// An auto-reset event for one overlapped transfer, closed with its scope.
struct Fx3ScopedEvent {
    HANDLE handle = CreateEventW(nullptr, FALSE, FALSE, nullptr);
    Fx3ScopedEvent() = default;
    Fx3ScopedEvent(const Fx3ScopedEvent&) = delete;
    Fx3ScopedEvent& operator=(const Fx3ScopedEvent&) = delete;
    ~Fx3ScopedEvent() {
        if (handle) CloseHandle(handle);
    }
};

class CFx3Api {
public:
    static constexpr DWORD kPendingError = ERROR_IO_PENDING;  // 997
    static constexpr DWORD kTransferTimeoutMs = 3000;
    static constexpr DWORD kAbortGraceMs = 50;

    // Attaches to or creates the mapping of that name and joins the table.
    explicit CFx3Api(const wchar_t* mappingName = kFx3MappingName);
    // Leaves the table, unmaps and closes the mapping.
    virtual ~CFx3Api();
    CFx3Api(const CFx3Api&) = delete;
    CFx3Api& operator=(const CFx3Api&) = delete;

    // Adds the present devices of the interface class that open to the table; the entries in use.
    int EnumerateDevices();
    // Index of the entry with that product id and instance number; -1 when none.
    int FindDeviceIndex(int productId, int instance);
    // 1 when the index is below the number of entries in use and the device opens.
    int IsDeviceIndexValid(int index);
    // Opens entry index's path (overlapped when asked); 0 with a null handle on failure. An index
    // outside the table or beyond the entries in use fails without reaching the driver.
    int OpenDevice(HANDLE* handle, int index, int overlapped);
    // Closes a non-null handle and sets it to null; 1 when it closed one.
    int CloseDeviceHandle(HANDLE* handle);
    // Stores the interface class; 0 for a null argument.
    int SetInterfaceGuid(const GUID* guid);

    // Control transfer on endpoint 0, synchronous: the buffer (38-byte header and data stage) is
    // input and output. The byte count returned on success.
    int ControlTransfer(HANDLE handle, void* buffer, DWORD size, DWORD* returned);
    // Buffered transfer on the header's endpoint, overlapped, aborted after 3000 ms.
    int TransferWithTimeout(HANDLE handle, void* buffer, DWORD size, DWORD* returned);
    // Starts a direct transfer on an endpoint into the caller's buffer; records the start's
    // error code (0 when it completed at once). The header must live until FinishTransfer.
    Fx3HeaderPtr BeginTransfer(HANDLE handle, void* data, DWORD size, uint8_t endpoint,
                               DWORD* returned, OVERLAPPED* overlapped);
    // 1 when the recorded code is 0, or when it is "pending" and the event is signalled in time.
    int WaitTransfer(OVERLAPPED* overlapped, DWORD milliseconds);
    // Collects the result without waiting; succeeds only when both status words are 0 (pausing
    // 1 ms after a non-zero status). Frees the header in every case.
    int FinishTransfer(HANDLE handle, Fx3HeaderPtr header, OVERLAPPED* overlapped,
                       DWORD* returned);
    int ResetPort(HANDLE handle);
    int ResetPipe(HANDLE handle, uint8_t endpoint);
    // Aborts the endpoint's transfers and waits for the abort to finish.
    int AbortPipe(HANDLE handle, uint8_t endpoint);
    int QueryDevice(HANDLE handle, DWORD* word);

    // The process's copy of the table.
    int GetDeviceTableCount() const;
    int GetUserCount() const;
    Fx3DeviceEntry GetDeviceEntry(int index) const;
    bool HasSharedView() const { return m_pView != nullptr; }

    // The "vid_" and "pid_" ids of an interface path; false when either is missing.
    static bool ParseDeviceIds(const wchar_t* path, uint16_t* vendorId, uint16_t* productId);

protected:
    struct ProcessTable;
    ProcessTable& Table() const { return *m_pTable; }
    void AttachMapping(const wchar_t* name, Fx3SharedTable& copy);
    // Writes the process copy into the mapping; the caller holds the process table's lock.
    void WriteSharedLocked();
    bool AddInterface(const wchar_t* path);
    bool ReadInterfacePath(HDEVINFO list, DWORD index, std::unique_ptr<BYTE[]>* detail);

    HANDLE m_hMapping = nullptr;
    Fx3SharedTable* m_pView = nullptr;
    int m_nSelectedIndex = 0;
    GUID m_InterfaceGuid = dv::kFx3DriverInterfaceGuid;
    DWORD m_dwLastError = 0;  // the start of the last direct transfer

private:
    static ProcessTable* ProcessTableOf(const wchar_t* name);
    ProcessTable* m_pTable;
};
