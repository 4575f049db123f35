/*
 * Creates and destroys a camera record's adapter and selects its devices. CreateCamera asks the
 * current factory for the adapter of the code's family. The other methods first check for a T2
 * adapter, then switch on CameraFamilyOf(m_Type) to reach the one pointer that family uses,
 * returning a failure value when it is null. For DirectShow, GetDeviceCount fills m_DeviceName,
 * which IsDeviceAvailable then reads, so the count must be taken before probing.
 */
#include "camera/CameraUnit.h"

#include <cstring>

#include "camera/CameraAdapterFactory.h"
#include "camera/t2/TavrelU3T2Base.h"
#include "camera/usb2/QVMSdkLib.h"
#include "camera/usb2/disk/TavrelUSB3Lib.h"

// Guarantees at compile time that no family probes more device indices than
// kMaxCameraDeviceIndices, the bound a record uses for device indices.
static_assert(CTavrelU3T2Base::kMaxDeviceCount == kMaxCameraDeviceIndices &&
                  CQVMSdkLib::kMaxDeviceCount <= kMaxCameraDeviceIndices &&
                  kMaxDirectShowDevices <= kMaxCameraDeviceIndices,
              "a record's device index covers every family's devices");

namespace {
constexpr int kSelectFailed = 1;
constexpr int kNoDeviceIndex = -1;
}  // namespace

CCameraUnit::CCameraUnit() { ClearAdapterState(); }

CCameraUnit::~CCameraUnit() { DestroyAdapter(); }

// Only resets fields; calling it while an adapter exists drops the pointers without deleting them,
// which is why DestroyAdapter deletes first.
CCameraUnit& CCameraUnit::ClearAdapterState() {
    m_Type = kCameraTypeNone;
    m_pCapture = nullptr;
    m_pUsb2Camera = nullptr;
    m_pUsb3Camera = nullptr;
    m_pT2Camera = nullptr;
    std::memset(m_DeviceName, 0, sizeof(m_DeviceName));
    m_DeviceIndex = 0;
    return *this;
}

const wchar_t* CCameraUnit::GetModelInfo() const {
    // Code 0 is excluded too, so a record with no camera gets null rather than row 0.
    if (m_Type < 1 || m_Type >= kCameraTypeCount) return nullptr;
    return CameraModelTable[m_Type].deviceDescription;
}

int CCameraUnit::CreateCamera(int type, double, int) {
    // Codes 103..113 fail here although the table has rows for them. Past this check the old
    // adapter is destroyed, so a later failure leaves the record with no camera.
    if (!IsCreatableTypeCode(type)) return 0;
    // The callers destroy the previous adapter first; doing it here as well means a second creation
    // never leaks an adapter or leaves two families set.
    DestroyAdapter();

    const CameraAdapterFactory& factory = CurrentCameraAdapterFactory();
    switch (CameraFamilyOf(type)) {
    case CameraFamily::DirectShow:
        m_pCapture = factory.newCapture();
        break;
    case CameraFamily::DiskUsb3:
        m_pUsb3Camera = factory.newUsb3Camera(type);
        break;
    case CameraFamily::T2:
        m_pT2Camera = factory.newT2Camera();
        if (m_pT2Camera) {
            // The product id comes from the T2 table, and the three adapter results are not
            // checked; creation succeeds once the adapter object exists.
            const int productId = T2ProductIdOfType(type);
            m_pT2Camera->CreateController(nullptr, nullptr);
            m_pT2Camera->GetDeviceCount(productId);
            m_pT2Camera->SetProductId(productId);
        }
        break;
    case CameraFamily::Nox:
    case CameraFamily::FirstLine:
    case CameraFamily::Dummy:
        m_pUsb2Camera = factory.newUsb2Camera(type);
        // These two sensors start with automatic gain on; the program controls gain itself.
        if (m_pUsb2Camera && (type == 44 || type == 73)) m_pUsb2Camera->SetAutoGain(0);
        break;
    case CameraFamily::Converter:
        m_pUsb2Camera = factory.newConverter(type, kConverterRingCount);
        break;
    default:
        return 0;
    }

    // The factory may return null; m_Type then stays 0 from DestroyAdapter and 0 is returned.
    if (!m_pCapture && !m_pUsb2Camera && !m_pUsb3Camera && !m_pT2Camera) return 0;
    m_Type = type;
    return 1;
}

int CCameraUnit::DestroyAdapter() {
    // Every adapter base has a virtual destructor, so each object is deleted as its own class
    // whatever m_Type says.
    delete m_pCapture;
    delete m_pUsb3Camera;
    delete m_pT2Camera;
    delete m_pUsb2Camera;
    ClearAdapterState();
    return 1;
}

int CCameraUnit::IsCreated() const {
    const bool any = m_pCapture || m_pUsb2Camera || m_pUsb3Camera || m_pT2Camera;
    return any && m_Type != -1 ? 1 : 0;
}

int CCameraUnit::SelectDevice(int index, int option) {
    // The T2 path does not record m_DeviceIndex; every other family records index even when the
    // selection then fails.
    if (IsT2Present()) return m_pT2Camera->SelectDevice(index);

    m_DeviceIndex = index;
    switch (CameraFamilyOf(m_Type)) {
    case CameraFamily::DirectShow:
        if (!m_pCapture) return kSelectFailed;
        // A non-zero answer from the capture adapter is mapped to this method's 0 on success, and
        // zero to kSelectFailed.
        return m_pCapture->SetDeviceIndex(index) ? 0 : kSelectFailed;
    case CameraFamily::DiskUsb3:
        if (!m_pUsb3Camera) return kSelectFailed;
        return m_pUsb3Camera->SetDeviceIndex(index);
    case CameraFamily::Nox:
    case CameraFamily::FirstLine:
        if (!m_pUsb2Camera) return kSelectFailed;
        // The Nox and first-line adapters always get option 0; only the converters receive the
        // caller's video standard.
        return m_pUsb2Camera->SelectDevice(index, 0);
    case CameraFamily::Dummy:
        // Any index succeeds without calling the dummy adapter.
        return 0;
    case CameraFamily::Converter:
        if (!m_pUsb2Camera) return kSelectFailed;
        return m_pUsb2Camera->SelectDevice(index, option);
    default:
        return kSelectFailed;
    }
}

int CCameraUnit::GetDeviceIndex() {
    if (IsT2Present()) return m_pT2Camera->GetDeviceIndex();
    switch (CameraFamilyOf(m_Type)) {
    case CameraFamily::DirectShow:
        return m_pCapture ? m_pCapture->GetDeviceNumber() : kNoDeviceIndex;
    case CameraFamily::DiskUsb3:
        return m_pUsb3Camera ? m_pUsb3Camera->GetDeviceIndex() : kNoDeviceIndex;
    case CameraFamily::Nox:
    case CameraFamily::FirstLine:
    case CameraFamily::Dummy:
    case CameraFamily::Converter:
        return m_pUsb2Camera ? m_pUsb2Camera->GetDeviceNumber() : kNoDeviceIndex;
    default:
        return kNoDeviceIndex;
    }
}

int CCameraUnit::GetDeviceCount() {
    if (IsT2Present()) return m_pT2Camera->GetMaxDeviceCount();
    switch (CameraFamilyOf(m_Type)) {
    case CameraFamily::DirectShow: {
        // Names are cleared before enumeration, so a device gone since the last count reads as
        // empty and IsDeviceAvailable reports it absent.
        std::memset(m_DeviceName, 0, sizeof(m_DeviceName));
        if (!m_pCapture) return 0;
        return m_pCapture->EnumDeviceNames(m_DeviceName);
    }
    case CameraFamily::DiskUsb3:
        return m_pUsb3Camera ? m_pUsb3Camera->GetDeviceCount() : 0;
    case CameraFamily::Nox:
    case CameraFamily::FirstLine:
    case CameraFamily::Dummy:
    case CameraFamily::Converter:
        // A fixed maximum, not a probe: the caller tries each index with IsDeviceAvailable.
        return CQVMSdkLib::kMaxDeviceCount;
    default:
        return 0;
    }
}

int CCameraUnit::IsDeviceAvailable(int index) {
    if (IsT2Present()) return m_pT2Camera->IsDevicePresent(index);
    switch (CameraFamilyOf(m_Type)) {
    case CameraFamily::DirectShow:
        // Indices outside the name table, such as -1, answer 0 without reading it.
        if (index < 0 || index >= kMaxDirectShowDevices) return 0;
        return m_DeviceName[index][0] != 0 ? 1 : 0;
    case CameraFamily::DiskUsb3:
        return m_pUsb3Camera ? m_pUsb3Camera->IsValidDevice(index) : 0;
    case CameraFamily::Nox:
    case CameraFamily::FirstLine:
    case CameraFamily::Dummy:
    case CameraFamily::Converter:
        // Type 76 probes with its own routine; the class overrides the probe.
        return m_pUsb2Camera ? m_pUsb2Camera->IsDeviceAvailable(index) : 0;
    default:
        return 0;
    }
}
