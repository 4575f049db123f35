#include "sim/SimFx3Bus.h"

#include <algorithm>
#include <cstddef>
#include <cstdlib>
#include <cstring>

#include "Clock.h"
#include "camera/CameraTypes.h"

namespace dv::sim {
namespace {

// A sleep of the simulation's waits: short, so that an abort from another thread is seen soon
// under the system clock.
constexpr DWORD kWaitStepMs = 10;

}  // namespace

SimFx3Bus::SimFx3Bus() = default;
SimFx3Bus::~SimFx3Bus() = default;

std::shared_ptr<SimFx3Camera> SimFx3Bus::AddCamera(int type) {
    const int productId = T2ProductIdOfType(type);
    if (productId <= 0) return nullptr;
    std::lock_guard<std::mutex> hold(m_lock);
    auto camera = std::make_shared<SimFx3Camera>(type, static_cast<uint16_t>(productId),
                                                 m_nextSerial++);
    m_cameras.push_back(camera);
    return camera;
}

std::shared_ptr<SimFx3Camera> SimFx3Bus::AddCameraWithProductId(uint16_t productId) {
    std::lock_guard<std::mutex> hold(m_lock);
    auto camera =
        std::make_shared<SimFx3Camera>(TypeOfT2ProductId(productId), productId, m_nextSerial++);
    m_cameras.push_back(camera);
    return camera;
}

int SimFx3Bus::AddCamerasFromList(const char* list) {
    int added = 0;
    for (const char* p = list; p && *p;) {
        char* end = nullptr;
        const long code = std::strtol(p, &end, 10);
        if (end == p) {  // not a number: skip one character (separators, spaces)
            ++p;
            continue;
        }
        p = end;
        if (!IsT2TypeCode(static_cast<int>(code))) continue;
        if (AddCamera(static_cast<int>(code))) ++added;
    }
    return added;
}

void SimFx3Bus::RemoveCamera(const std::wstring& path) {
    std::shared_ptr<SimFx3Camera> gone = Find(path);
    if (!gone) return;
    gone->Unplug();
    std::lock_guard<std::mutex> hold(m_lock);
    m_cameras.erase(std::remove(m_cameras.begin(), m_cameras.end(), gone), m_cameras.end());
}

std::shared_ptr<SimFx3Camera> SimFx3Bus::Find(const std::wstring& path) const {
    std::lock_guard<std::mutex> hold(m_lock);
    for (const auto& camera : m_cameras)
        if (camera->Path() == path) return camera;
    return nullptr;
}

std::vector<std::shared_ptr<SimFx3Camera>> SimFx3Bus::Cameras() const {
    std::lock_guard<std::mutex> hold(m_lock);
    return m_cameras;
}

int SimFx3Bus::OpenHandles() const {
    std::lock_guard<std::mutex> hold(m_lock);
    return static_cast<int>(m_handles.size());
}

// The present interfaces of the driver's class: the cameras plugged in now.
HDEVINFO SimFx3Bus::GetInterfaceList(const GUID& guid) {
    auto list = std::make_shared<List>();
    std::lock_guard<std::mutex> hold(m_lock);
    if (IsEqualGUID(guid, kFx3DriverInterfaceGuid))
        for (const auto& camera : m_cameras)
            if (camera->Plugged()) list->paths.push_back(camera->Path());
    HDEVINFO value = list.get();
    m_lists[value] = std::move(list);
    return value;
}

std::shared_ptr<SimFx3Bus::List> SimFx3Bus::FindList(HDEVINFO list) const {
    std::lock_guard<std::mutex> hold(m_lock);
    auto it = m_lists.find(list);
    return it == m_lists.end() ? nullptr : it->second;
}

BOOL SimFx3Bus::EnumInterface(HDEVINFO list, const GUID& guid, DWORD index,
                              SP_DEVICE_INTERFACE_DATA* data) {
    std::shared_ptr<List> l = FindList(list);
    if (!l || !data || data->cbSize != sizeof(SP_DEVICE_INTERFACE_DATA)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    if (index >= l->paths.size()) {
        SetLastError(ERROR_NO_MORE_ITEMS);
        return FALSE;
    }
    data->InterfaceClassGuid = guid;
    data->Flags = SPINT_ACTIVE;
    data->Reserved = index;
    return TRUE;
}

BOOL SimFx3Bus::InterfaceDetail(HDEVINFO list, SP_DEVICE_INTERFACE_DATA* data,
                                SP_DEVICE_INTERFACE_DETAIL_DATA_W* detail, DWORD size,
                                DWORD* required) {
    std::shared_ptr<List> l = FindList(list);
    if (!l || !data || data->Reserved >= l->paths.size()) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    const std::wstring& path = l->paths[data->Reserved];
    const DWORD needed = static_cast<DWORD>(offsetof(SP_DEVICE_INTERFACE_DETAIL_DATA_W, DevicePath) +
                                            (path.size() + 1) * sizeof(wchar_t));
    if (required) *required = needed;
    if (!detail || size < needed) {
        SetLastError(ERROR_INSUFFICIENT_BUFFER);
        return FALSE;
    }
    if (detail->cbSize != sizeof(SP_DEVICE_INTERFACE_DETAIL_DATA_W)) {
        SetLastError(ERROR_INVALID_USER_BUFFER);
        return FALSE;
    }
    int n = failDetails.load();
    while (n > 0)
        if (failDetails.compare_exchange_weak(n, n - 1)) {
            SetLastError(ERROR_GEN_FAILURE);
            return FALSE;
        }
    std::memcpy(detail->DevicePath, path.c_str(), (path.size() + 1) * sizeof(wchar_t));
    return TRUE;
}

BOOL SimFx3Bus::DestroyInterfaceList(HDEVINFO list) {
    std::lock_guard<std::mutex> hold(m_lock);
    if (m_lists.erase(list)) return TRUE;
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
}

HANDLE SimFx3Bus::Open(const wchar_t* path, bool overlapped) {
    m_openCalls.fetch_add(1);
    std::shared_ptr<SimFx3Camera> camera = path ? Find(path) : nullptr;
    if (!camera || !camera->Plugged() || camera->TakeOpenFault()) {
        SetLastError(ERROR_FILE_NOT_FOUND);
        return INVALID_HANDLE_VALUE;
    }
    auto handle = std::make_shared<Handle>();
    handle->camera = camera;
    handle->overlapped = overlapped;
    HANDLE value = handle.get();
    std::lock_guard<std::mutex> hold(m_lock);
    handle->session = m_nextSession++;
    m_handles[value] = std::move(handle);
    return value;
}

std::shared_ptr<SimFx3Bus::Handle> SimFx3Bus::FindHandle(HANDLE handle) const {
    std::lock_guard<std::mutex> hold(m_lock);
    auto it = m_handles.find(handle);
    return it == m_handles.end() ? nullptr : it->second;
}

// A handle opened without overlapped I/O runs every operation to its end before returning.
BOOL SimFx3Bus::Control(HANDLE handle, DWORD code, void* in, DWORD inSize, void* out,
                        DWORD outSize, DWORD* returned, OVERLAPPED* overlapped) {
    std::shared_ptr<Handle> h = FindHandle(handle);
    if (!h) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    // As the system does, the record's event is reset when an operation starts.
    if (overlapped && overlapped->hEvent) ResetEvent(overlapped->hEvent);
    if (h->overlapped)
        return h->camera->Control(h->session, code, in, inSize, out, outSize, returned, overlapped);
    DWORD moved = 0;
    const BOOL ok =
        h->camera->Control(h->session, code, in, inSize, out, outSize, &moved, nullptr);
    if (returned) *returned = moved;
    if (ok && overlapped) {  // done already: the record tells so, as the system's does
        overlapped->Internal = 0;
        overlapped->InternalHigh = moved;
        if (overlapped->hEvent) SetEvent(overlapped->hEvent);
    }
    return ok;
}

BOOL SimFx3Bus::OverlappedResult(HANDLE handle, OVERLAPPED* overlapped, DWORD* returned,
                                 BOOL wait) {
    std::shared_ptr<Handle> h = FindHandle(handle);
    if (!h || !overlapped) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    while (h->camera->IsPending(overlapped)) {
        if (!wait) {
            SetLastError(ERROR_IO_INCOMPLETE);
            return FALSE;
        }
        const DWORD due = CompleteDue();
        if (!h->camera->IsPending(overlapped)) break;
        const DWORD now = CurrentClock().TimeGetTime();
        const DWORD untilDue = due ? std::max<DWORD>(1, due - now) : kWaitStepMs;
        CurrentClock().Sleep(std::min(untilDue, kWaitStepMs));
    }
    if (returned) *returned = static_cast<DWORD>(overlapped->InternalHigh);
    if (overlapped->Internal != 0) {
        SetLastError(static_cast<DWORD>(overlapped->Internal));
        return FALSE;
    }
    return TRUE;
}

DWORD SimFx3Bus::CompleteDue() {
    DWORD earliest = 0;
    const DWORD now = CurrentClock().TimeGetTime();
    for (const auto& camera : Cameras()) {
        const DWORD due = camera->CompleteDue();
        if (due && (!earliest || static_cast<LONG>(due - now) < static_cast<LONG>(earliest - now)))
            earliest = due;
    }
    return earliest;
}

// Waits on the clock: transfers complete as their frames come due, and an abort or a transfer
// completed by another thread ends the wait.
DWORD SimFx3Bus::WaitEvent(HANDLE event, DWORD milliseconds) {
    IClock& clock = CurrentClock();
    const DWORD start = clock.TimeGetTime();
    for (;;) {
        const DWORD due = CompleteDue();
        if (WaitForSingleObject(event, 0) == WAIT_OBJECT_0) return WAIT_OBJECT_0;
        const DWORD now = clock.TimeGetTime();
        const DWORD elapsed = now - start;
        if (elapsed >= milliseconds) return WAIT_TIMEOUT;
        DWORD step = std::min(milliseconds - elapsed, kWaitStepMs);
        if (due && static_cast<LONG>(due - now) > 0) step = std::min(step, due - now);
        step = std::max<DWORD>(1, step);
        // Under the system clock the step is a wait on the event itself, so a waiter wakes as soon
        // as another thread sets it (a frame the adapter published, a transfer completed by another
        // waiter) rather than at the end of the step; a test's clock moves only by its sleeps.
        if (dynamic_cast<SystemClock*>(&clock)) {
            if (WaitForSingleObject(event, step) == WAIT_OBJECT_0) return WAIT_OBJECT_0;
            continue;
        }
        // With nothing due on the devices, only another thread can set the event (a capture thread
        // that ends, publishes a frame or completes its transfer): the step is waited in real time
        // too, so a bound on a test's clock is never shorter than the same bound in real time. A
        // clock that ran ahead on its own would time out a thread a busy machine had not yet run.
        if (!due && WaitForSingleObject(event, step) == WAIT_OBJECT_0) return WAIT_OBJECT_0;
        clock.Sleep(step);
    }
}

BOOL SimFx3Bus::Close(HANDLE handle) {
    std::shared_ptr<Handle> h;
    {
        std::lock_guard<std::mutex> hold(m_lock);
        auto it = m_handles.find(handle);
        if (it == m_handles.end()) {
            SetLastError(ERROR_INVALID_HANDLE);
            return FALSE;
        }
        h = it->second;
        m_handles.erase(it);
    }
    h->camera->AbortSession(h->session);
    return TRUE;
}

}  // namespace dv::sim
