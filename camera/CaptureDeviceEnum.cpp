#include "camera/CaptureDeviceEnum.h"

#include <uuids.h>

#include <atomic>

namespace {

HRESULT CreateSystemDeviceEnum(ICreateDevEnum** out) {
    return CoCreateInstance(CLSID_SystemDeviceEnum, nullptr, CLSCTX_INPROC_SERVER, IID_ICreateDevEnum,
                            reinterpret_cast<void**>(out));
}

std::atomic<CreateDeviceEnumFn>& Current() {
    static std::atomic<CreateDeviceEnumFn> current{CreateSystemDeviceEnum};
    return current;
}

}  // namespace

HRESULT CreateCaptureDeviceEnum(ICreateDevEnum** out) {
    if (!out) return E_POINTER;
    *out = nullptr;
    return Current().load()(out);
}

ScopedCaptureDeviceEnum::ScopedCaptureDeviceEnum(CreateDeviceEnumFn create)
    : m_previous(Current().exchange(create ? create : CreateSystemDeviceEnum)) {}

ScopedCaptureDeviceEnum::~ScopedCaptureDeviceEnum() { Current().store(m_previous); }
