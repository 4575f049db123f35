// The simulated FX3 USB driver: a bus of simulated T2 cameras by product id, each at an interface
// path "\\?\usb#vid_XXXX&pid_XXXX#...", listed under the driver's interface class in the order
// they were plugged. It is the whole driver: paths and handles that are not the simulation's fail
// and never reach the host's devices. Waits go through the injectable clock, and while a thread
// waits, transfers whose frame has come due complete.
#pragma once
#include <atomic>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "Fx3DriverIo.h"
#include "sim/SimFx3Camera.h"

namespace dv::sim {

class SimFx3Bus final : public IFx3DriverIo {
public:
    SimFx3Bus();
    ~SimFx3Bus() override;
    SimFx3Bus(const SimFx3Bus&) = delete;
    SimFx3Bus& operator=(const SimFx3Bus&) = delete;

    // A camera of a T2 type code (18..43) with that type's product id; null for other codes.
    std::shared_ptr<SimFx3Camera> AddCamera(int type);
    // A camera of a product id (its type when the model table knows it, else 0).
    std::shared_ptr<SimFx3Camera> AddCameraWithProductId(uint16_t productId);
    // The cameras of a DRAVION_SIMULATE list ("18", "67,18,18"): one per T2 code. The number added.
    int AddCamerasFromList(const char* list);
    void RemoveCamera(const std::wstring& path);
    std::shared_ptr<SimFx3Camera> Find(const std::wstring& path) const;
    std::vector<std::shared_ptr<SimFx3Camera>> Cameras() const;
    int OpenHandles() const;  // handles not yet closed
    int OpenCalls() const { return m_openCalls.load(); }  // Open calls in all
    // Faults of the interface list: the next n detail reads fail.
    std::atomic<int> failDetails{0};

    HDEVINFO GetInterfaceList(const GUID& guid) override;
    BOOL EnumInterface(HDEVINFO list, const GUID& guid, DWORD index,
                       SP_DEVICE_INTERFACE_DATA* data) override;
    BOOL InterfaceDetail(HDEVINFO list, SP_DEVICE_INTERFACE_DATA* data,
                         SP_DEVICE_INTERFACE_DETAIL_DATA_W* detail, DWORD size,
                         DWORD* required) override;
    BOOL DestroyInterfaceList(HDEVINFO list) override;
    HANDLE Open(const wchar_t* path, bool overlapped) override;
    BOOL Control(HANDLE handle, DWORD code, void* in, DWORD inSize, void* out, DWORD outSize,
                 DWORD* returned, OVERLAPPED* overlapped) override;
    BOOL OverlappedResult(HANDLE handle, OVERLAPPED* overlapped, DWORD* returned,
                          BOOL wait) override;
    DWORD WaitEvent(HANDLE event, DWORD milliseconds) override;
    BOOL Close(HANDLE handle) override;

private:
    struct Handle {
        std::shared_ptr<SimFx3Camera> camera;
        int session = 0;
        bool overlapped = false;
    };
    struct List {
        std::vector<std::wstring> paths;
    };
    std::shared_ptr<Handle> FindHandle(HANDLE handle) const;
    std::shared_ptr<List> FindList(HDEVINFO list) const;
    // Completes what has come due on every camera; the earliest time still awaited, 0 if none.
    DWORD CompleteDue();

    mutable std::mutex m_lock;
    std::vector<std::shared_ptr<SimFx3Camera>> m_cameras;  // in the order they were plugged
    std::map<HANDLE, std::shared_ptr<Handle>> m_handles;
    std::map<HDEVINFO, std::shared_ptr<List>> m_lists;
    int m_nextSession = 1;
    int m_nextSerial = 1;
    std::atomic<int> m_openCalls{0};
};

}  // namespace dv::sim
