/*
 * Keeps the simulated cameras in a map keyed by device path and hands out handles that route
 * driver calls to them. Open looks a path up, refuses it while the camera is unplugged or an open
 * fault is pending, and registers a heap-allocated Handle whose address becomes the HANDLE value,
 * with a fresh session id. Control and Close find that handle under the lock; anything not found
 * goes to the fallback backend when one was given, otherwise fails with a Win32 error. One mutex
 * guards both maps and the session counter.
 */
#include "sim/SimUsb2Bus.h"

#include <cstdlib>

#include "camera/CameraModelTable.h"

namespace dv::sim {

SimUsb2Bus::SimUsb2Bus(IUsb2DriverIo* fallback) : m_fallback(fallback) {}
SimUsb2Bus::~SimUsb2Bus() = default;

std::string SimUsb2Bus::DriverBaseName(int type) {
    std::string name;
    if (const CameraModelInfo* row = FindCameraModel(type))
        for (const wchar_t* c = row->shortName; *c; ++c) name += static_cast<char>(*c & 0x7F);
    return name;
}

std::shared_ptr<SimUsb2Camera> SimUsb2Bus::AddCamera(int type, int deviceNumber) {
    const std::string base = DriverBaseName(type);
    // Tries "\\.\base-0", "-1", ... under the lock until a path is free; with -0 and -1 taken, the
    // camera gets 2.
    if (deviceNumber < 0) {
        std::lock_guard<std::mutex> hold(m_lock);
        deviceNumber = 0;
        while (m_cameras.count("\\\\.\\" + base + "-" + std::to_string(deviceNumber)))
            ++deviceNumber;
    }
    return AddCamera(type, base, deviceNumber);
}

std::shared_ptr<SimUsb2Camera> SimUsb2Bus::AddCamera(int type, const std::string& baseName,
                                                     int deviceNumber) {
    auto camera = std::make_shared<SimUsb2Camera>(type, baseName, deviceNumber);
    std::lock_guard<std::mutex> hold(m_lock);
    // A camera added at a path already in use replaces the earlier one.
    m_cameras[camera->Path()] = camera;
    return camera;
}

int SimUsb2Bus::AddCamerasFromList(const char* list) {
    int added = 0;
    for (const char* p = list; p && *p;) {
        char* end = nullptr;
        long code = std::strtol(p, &end, 10);
        if (end == p) {  // not a number: skip one character (separators, spaces)
            ++p;
            continue;
        }
        p = end;
        // Codes that are not USB 2.0 types or have no model-table name are skipped and not
        // counted.
        if (!IsSimUsb2Type(static_cast<int>(code)) || DriverBaseName(code).empty()) continue;
        AddCamera(static_cast<int>(code));
        ++added;
    }
    return added;
}

void SimUsb2Bus::RemoveCamera(const std::string& path) {
    std::lock_guard<std::mutex> hold(m_lock);
    m_cameras.erase(path);
}

std::shared_ptr<SimUsb2Camera> SimUsb2Bus::Find(const std::string& path) const {
    std::lock_guard<std::mutex> hold(m_lock);
    auto it = m_cameras.find(path);
    return it == m_cameras.end() ? nullptr : it->second;
}

std::vector<std::shared_ptr<SimUsb2Camera>> SimUsb2Bus::Cameras() const {
    std::lock_guard<std::mutex> hold(m_lock);
    std::vector<std::shared_ptr<SimUsb2Camera>> all;
    for (const auto& entry : m_cameras) all.push_back(entry.second);
    return all;
}

int SimUsb2Bus::OpenHandles() const {
    std::lock_guard<std::mutex> hold(m_lock);
    return static_cast<int>(m_handles.size());
}

HANDLE SimUsb2Bus::Open(const char* path) {
    std::shared_ptr<SimUsb2Camera> camera = path ? Find(path) : nullptr;
    if (!camera) {
        // An unknown path goes to the fallback; without one, or with a null path, Open fails as a
        // missing file.
        if (m_fallback && path) return m_fallback->Open(path);
        SetLastError(ERROR_FILE_NOT_FOUND);
        return INVALID_HANDLE_VALUE;
    }
    if (!camera->Plugged() || camera->TakeOpenFault()) {
        SetLastError(ERROR_FILE_NOT_FOUND);
        return INVALID_HANDLE_VALUE;
    }
    auto handle = std::make_shared<Handle>();
    handle->camera = camera;
    // The Handle's own address is the handle value, unique while the map holds it.
    HANDLE value = handle.get();
    std::lock_guard<std::mutex> hold(m_lock);
    handle->session.id = m_nextSession++;
    m_handles[value] = std::move(handle);
    return value;
}

HANDLE SimUsb2Bus::Probe(const char* path) {
    // Only paths the simulation does not know are probed on the fallback; its own go through Open
    // with the same plug and fault checks.
    if (m_fallback && path && !Find(path)) return m_fallback->Probe(path);
    return Open(path);
}

std::shared_ptr<SimUsb2Bus::Handle> SimUsb2Bus::FindHandle(HANDLE handle) {
    std::lock_guard<std::mutex> hold(m_lock);
    auto it = m_handles.find(handle);
    return it == m_handles.end() ? nullptr : it->second;
}

// A transfer keeps its handle's state alive even when another thread closes the handle meanwhile
// (the stream handle is closed from the stopping thread).
BOOL SimUsb2Bus::Control(HANDLE handle, DWORD code, void* in, DWORD inSize, void* out,
                         DWORD outSize, DWORD* returned) {
    std::shared_ptr<Handle> h = FindHandle(handle);
    if (!h) {
        if (m_fallback) return m_fallback->Control(handle, code, in, inSize, out, outSize, returned);
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    return h->camera->Control(h->session, code, in, inSize, out, outSize, returned);
}

BOOL SimUsb2Bus::Close(HANDLE handle) {
    {
        std::lock_guard<std::mutex> hold(m_lock);
        // Closing only forgets the handle; the camera stays on the bus until RemoveCamera.
        if (m_handles.erase(handle)) return TRUE;
    }
    if (m_fallback) return m_fallback->Close(handle);
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
}

}  // namespace dv::sim
