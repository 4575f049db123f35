// The simulated USB 2.0 camera driver: a set of simulated cameras, each at the device path of
// its driver base name and device number, behind the driver I/O seam. Paths and handles that are
// not the simulation's go to the fallback backend (the Win32 driver), or fail without one.
#pragma once
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "Usb2DriverIo.h"
#include "sim/SimUsb2Camera.h"

namespace dv::sim {

class SimUsb2Bus final : public IUsb2DriverIo {
public:
    explicit SimUsb2Bus(IUsb2DriverIo* fallback = nullptr);
    ~SimUsb2Bus() override;
    SimUsb2Bus(const SimUsb2Bus&) = delete;
    SimUsb2Bus& operator=(const SimUsb2Bus&) = delete;

    // A camera of a type code at device number n of a driver base name; the base name of the
    // camera model table when none is given; n = -1: the next free number of that base name.
    std::shared_ptr<SimUsb2Camera> AddCamera(int type, int deviceNumber = -1);
    std::shared_ptr<SimUsb2Camera> AddCamera(int type, const std::string& baseName,
                                             int deviceNumber);
    // The cameras of a DRAVION_SIMULATE list ("67", "67,18"; spaces allowed): each USB 2.0 code
    // gets the next device number of its base name. Returns the number of cameras added.
    int AddCamerasFromList(const char* list);
    void RemoveCamera(const std::string& path);
    std::shared_ptr<SimUsb2Camera> Find(const std::string& path) const;
    std::vector<std::shared_ptr<SimUsb2Camera>> Cameras() const;
    int OpenHandles() const;  // handles of the simulation not yet closed

    HANDLE Open(const char* path) override;
    BOOL Control(HANDLE handle, DWORD code, void* in, DWORD inSize, void* out, DWORD outSize,
                 DWORD* returned) override;
    BOOL Close(HANDLE handle) override;
    HANDLE Probe(const char* path) override;

    // The driver base name of a type code from the camera model table (ASCII).
    static std::string DriverBaseName(int type);

private:
    struct Handle {
        std::shared_ptr<SimUsb2Camera> camera;
        SimUsb2Session session;
    };
    std::shared_ptr<Handle> FindHandle(HANDLE handle);

    IUsb2DriverIo* m_fallback;
    mutable std::mutex m_lock;
    std::map<std::string, std::shared_ptr<SimUsb2Camera>> m_cameras;
    std::map<HANDLE, std::shared_ptr<Handle>> m_handles;
    int m_nextSession = 1;
};

}  // namespace dv::sim
