/*
 * Fills a vector of device records by searching four sources in a fixed order. Disk-class USB 3.0
 * cameras come from the text entries under the disk enumeration key. USB 2.0 devices come from
 * model rows whose service key has a nonzero Count and whose device files open. DirectShow inputs
 * are listed by friendly name, and T2 cameras come from the FX3 controller. Every find goes
 * through AddDevice, which keeps m_nCount equal to the vector size. Registry, driver I/O and the
 * clock are reached through the current seams.
 */
#include "camera/CameraDeviceList.h"

#include <dshow.h>

#include <cstdio>
#include <cstring>
#include <cwchar>
#include <string>

#include "Clock.h"
#include "DiskEnumRegistry.h"
#include "PhaseMarks.h"
#include "Usb2DriverIo.h"
#include "camera/CameraModelTable.h"
#include "camera/CameraTypes.h"
#include "camera/CaptureDeviceEnum.h"
#include "camera/t2/Pirelda.h"

namespace {

// Each disk text is read into a buffer one byte larger, leaving room for the terminator.
constexpr int kDiskTextBytes = 512;
constexpr int kFirstDiskRow = 2;
constexpr int kLastDiskRow = 43;
constexpr int kPairedDiskRow = 2;  // a camera of this row presents two disks
// In the T2 information block, the product ID is little-endian at bytes 2..3, and the name is up
// to 16 bytes from byte 8, widened into 128 characters.
constexpr int kT2InfoBytes = 64;
constexpr int kT2ProductIdAt = 2;
constexpr int kT2NameAt = 8;
constexpr int kT2NameBytes = 16;
constexpr int kT2NameChars = 128;

// For example, bytes 0x34 and 0x12 give 0x1234.
int ProductIdOf(const uint8_t* info) { return info[kT2ProductIdAt] | (info[kT2ProductIdAt + 1] << 8); }

// A model table column as ASCII (the driver base names, model strings and service keys are).
std::string Ascii(const wchar_t* text) {
    std::string narrow;
    // Each character is masked to 7 bits, so a non-ASCII character turns into some ASCII one
    // rather than being dropped. A null text gives an empty string.
    for (; text && *text; ++text) narrow += static_cast<char>(*text & 0x7F);
    return narrow;
}

// A registry DWORD "Count" of an open key.
bool ReadCount(dv::IDiskEnumRegistry& registry, HKEY key, DWORD* count) {
    DWORD size = sizeof(*count);
    DWORD type = 0;
    // A value of any other length counts as a failure even when the query succeeds.
    return registry.QueryValue(key, "Count", &type, reinterpret_cast<BYTE*>(count), &size) ==
               ERROR_SUCCESS &&
           size == sizeof(*count);
}

bool IsVelmorUsb3Disk(const char* text) {
    // All three conditions must hold; a text containing "DS" is never a USB 3.0 disk camera.
    return std::strstr(text, "VELMOR") && std::strstr(text, "USB3.0") && !std::strstr(text, "DS");
}

// Releases a COM object at the end of a scope.
template <class T>
struct Released {
    T* p = nullptr;
    ~Released() {
        if (p) p->Release();
    }
};

// The "FriendlyName" of one device into a slot, cut to the slot.
void ReadFriendlyName(IMoniker* moniker, wchar_t (&slot)[kDirectShowNameChars]) {
    Released<IPropertyBag> bag;
    // On failure the slot is left untouched; GetDirectShowNames has already emptied it.
    if (FAILED(moniker->BindToStorage(nullptr, nullptr, IID_IPropertyBag,
                                      reinterpret_cast<void**>(&bag.p))))
        return;
    VARIANT value;
    VariantInit(&value);
    value.vt = VT_BSTR;
    if (SUCCEEDED(bag.p->Read(L"FriendlyName", &value, nullptr)) && value.vt == VT_BSTR &&
        value.bstrVal) {
        // wcsncpy leaves no terminator when the name has 127 or more characters, hence the
        // explicit zero.
        std::wcsncpy(slot, value.bstrVal, kDirectShowNameChars - 1);
        slot[kDirectShowNameChars - 1] = 0;
    }
    VariantClear(&value);
}

// COM for the life of a scope (uninitialised only when this call initialised it).
class ScopedCom {
public:
    ScopedCom() : m_hr(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED)) {}
    ~ScopedCom() {
        // S_FALSE counts as success and also needs balancing; a failed call, such as a thread
        // already in another apartment mode, is not undone.
        if (SUCCEEDED(m_hr)) CoUninitialize();
    }
    ScopedCom(const ScopedCom&) = delete;
    ScopedCom& operator=(const ScopedCom&) = delete;

private:
    HRESULT m_hr;
};

}  // namespace

CCameraDeviceList::CCameraDeviceList() = default;

int CCameraDeviceList::Enumerate() {
    // Enumerate starts from an empty list each time, so repeated calls do not accumulate entries.
    m_devices.clear();
    m_nCount = 0;
    // A mark as each bus is done: the selection dialog's wait, bus by bus.
    dv::PhaseMark("devices: enumeration started");
    AddDiskCameras();
    dv::PhaseMark("devices: disk list read");
    AddUsb2Cameras();
    dv::PhaseMark("devices: USB 2.0 probed");
    AddDirectShowDevices();
    dv::PhaseMark("devices: DirectShow listed");
    AddT2Cameras();
    dv::PhaseMark("devices: FX3 scanned");
    return m_nCount;
}

int CCameraDeviceList::AddDevice(int kind, int type, const wchar_t* name, int number) {
    CameraDeviceInfo info = {};
    info.nKind = kind;
    // For DirectShow, the position passed as type becomes the device number and the type becomes
    // kCameraTypeDirectShow. For example, (512, 3, name, 0) gives device 3.
    info.nType = kind == DEVKIND_DIRECTSHOW ? kCameraTypeDirectShow : type;
    info.nDevice = kind == DEVKIND_DIRECTSHOW ? type : number;
    // A null name leaves an empty name, and a longer one is cut to 63 characters.
    if (name) std::wcsncpy(info.szName, name, kCameraDeviceNameChars - 1);
    info.szName[kCameraDeviceNameChars - 1] = 0;
    m_devices.push_back(info);
    m_nCount = static_cast<int>(m_devices.size());
    return 1;
}

int CCameraDeviceList::AddDriverDevices(int kind, int row, const wchar_t* name) {
    if (kind == DEVKIND_DIRECTSHOW) return AddDevice(kind, row, name, 0);
    // Kinds other than 256 and 512 add nothing but still report 1.
    if (kind != DEVKIND_USB2_DRIVER) return 1;
    const int found = ProbeDriverDevices(row);
    for (int i = 0; i < found; ++i) AddDevice(kind, row, name, m_nProbed[i]);
    return 1;
}

int CCameraDeviceList::ProbeDriverDevices(int row) {
    // Zeroed first, so the slots past the devices found read 0.
    std::memset(m_nProbed, 0, sizeof(m_nProbed));
    const CameraModelInfo* model = FindCameraModel(row);
    if (!model || !model->shortName[0]) return 0;
    const std::string base = Ascii(model->shortName);
    dv::IUsb2DriverIo& io = dv::CurrentUsb2DriverIo();
    int found = 0;
    for (int n = 0; n < kProbedDevices; ++n) {
        char path[96];
        std::snprintf(path, sizeof(path), "\\\\.\\%s-%d", base.c_str(), n);
        HANDLE handle = io.Probe(path);
        // Both an invalid handle and null mean absent. An opened file is closed at once, since
        // only its presence matters.
        if (handle == INVALID_HANDLE_VALUE || !handle) continue;
        io.Close(handle);
        // Numbers are stored in ascending order. For example, if files 1 and 4 open, m_nProbed
        // starts {1, 4, 0, …} and 2 is returned.
        m_nProbed[found++] = n;
    }
    return found;
}

int CCameraDeviceList::GetDirectShowNames(wchar_t (*names)[kDirectShowNameChars]) {
    for (int i = 0; i < kDirectShowSlots; ++i) names[i][0] = 0;
    // Declared before the COM objects, so their releases run before CoUninitialize.
    ScopedCom com;
    Released<ICreateDevEnum> devices;
    if (FAILED(CreateCaptureDeviceEnum(&devices.p)) || !devices.p) return 0;
    Released<IEnumMoniker> monikers;
    // An empty category answers S_FALSE with no enumerator, which this check also catches.
    if (devices.p->CreateClassEnumerator(CLSID_VideoInputDeviceCategory, &monikers.p, 0) != S_OK ||
        !monikers.p) {
        std::printf("no device\n");
        return 0;
    }
    monikers.p->Reset();
    for (int i = 0; i < kDirectShowSlots; ++i) {
        Released<IMoniker> moniker;
        // Stops at the first missing device, after at most 8.
        if (monikers.p->Next(1, &moniker.p, nullptr) != S_OK || !moniker.p) break;
        ReadFriendlyName(moniker.p, names[i]);
    }
    return 1;
}

void CCameraDeviceList::AddDiskCameras() {
    dv::IDiskEnumRegistry& registry = dv::CurrentDiskEnumRegistry();
    HKEY key = nullptr;
    if (registry.OpenKey(HKEY_LOCAL_MACHINE, dv::kDiskEnumKey, KEY_READ, &key) != ERROR_SUCCESS)
        return;
    DWORD count = 0;
    if (!ReadCount(registry, key, &count)) {
        registry.CloseKey(key);
        return;
    }
    // Counts entries per row, giving successive disks of one model the numbers 0, 1, 2 and so on.
    int perRow[kCameraTypeCount] = {};
    int pairedHits = 0;
    char text[kDiskTextBytes + 1];
    for (DWORD i = 0; i < count; ++i) {
        if (!dv::ReadDiskListText(registry, key, i, text, kDiskTextBytes) || !IsVelmorUsb3Disk(text)) continue;
        // One text can match several rows, and each match adds an entry.
        for (int row = kFirstDiskRow; row <= kLastDiskRow; ++row) {
            const CameraModelInfo& model = CameraModelTable[row];
            if (!model.shortName[0] || !std::strstr(text, Ascii(model.shortName).c_str())) continue;
            // A row-2 camera shows two disks, so only the first, third, fifth and later
            // odd-numbered hits are listed. For example, four hits give two entries numbered 0 and
            // 1.
            const bool listed = row != kPairedDiskRow || pairedHits % 2 == 0;
            if (row == kPairedDiskRow) ++pairedHits;
            if (listed) AddDevice(DEVKIND_USB3_DISK, row, model.displayName, perRow[row]++);
        }
    }
    registry.CloseKey(key);
}

void CCameraDeviceList::AddUsb2Cameras() {
    dv::IDiskEnumRegistry& registry = dv::CurrentDiskEnumRegistry();
    for (int row = 0; row < kCameraTypeCount; ++row) {
        const CameraModelInfo& model = CameraModelTable[row];
        if (!model.driverServiceKey[0]) continue;
        HKEY key = nullptr;
        if (registry.OpenKey(HKEY_LOCAL_MACHINE, Ascii(model.driverServiceKey).c_str(), KEY_READ,
                             &key) != ERROR_SUCCESS)
            continue;
        DWORD count = 0;
        const bool read = ReadCount(registry, key, &count);
        registry.CloseKey(key);
        // The Count only signals that the driver has devices; the entries come from probing the
        // device files.
        if (read && count != 0) AddDriverDevices(DEVKIND_USB2_DRIVER, row, model.displayName);
    }
}

void CCameraDeviceList::AddDirectShowDevices() {
    wchar_t names[kDirectShowSlots][kDirectShowNameChars];
    if (GetDirectShowNames(names) != 1) return;
    for (int i = 0; i < kDirectShowSlots; ++i)
        if (names[i][0]) AddDriverDevices(DEVKIND_DIRECTSHOW, i, names[i]);
}

void CCameraDeviceList::AddT2Cameras() {
    CPirelda controller(nullptr);
    const int devices = controller.EnumerateDevices();
    std::vector<int> productIds;  // of the devices listed so far
    for (int d = 0; d < devices; ++d) {
        controller.SelectDevice(d);
        uint8_t info[kT2InfoBytes] = {};
        bool answered = false;
        // Up to 10 boot-and-read tries, with a 300 ms pause after each failure, so a silent device
        // costs about 3 s.
        for (int attempt = 0; attempt < kT2InfoTries && !answered; ++attempt) {
            std::memset(info, 0, sizeof(info));
            controller.Boot();
            controller.ReadDeviceInfo(info);
            // An answer needs both a nonzero product ID and a name that is not empty.
            answered = ProductIdOf(info) != 0 && info[kT2NameAt] != 0;
            if (!answered) dv::CurrentClock().Sleep(kT2InfoPauseMs);
        }
        if (!answered) continue;
        wchar_t name[kT2NameChars] = {};
        // The name is bounded to 16 bytes because it need not be terminated. The zeroed buffer,
        // converted into at most 127 characters, keeps its terminator.
        const int nameBytes = static_cast<int>(strnlen(reinterpret_cast<const char*>(info + kT2NameAt), kT2NameBytes));
        MultiByteToWideChar(CP_ACP, MB_PRECOMPOSED, reinterpret_cast<const char*>(info + kT2NameAt),
                            nameBytes, name, kT2NameChars - 1);
        const int productId = ProductIdOf(info);
        const int type = TypeOfT2ProductId(productId);
        // Unknown products are skipped before being recorded, so they do not affect the numbering
        // of later devices.
        if (type == 0) continue;
        int same = 0;
        // The device number is how many earlier listed devices share the product ID; for example,
        // the third device of one product gets 2.
        for (int earlier : productIds) same += earlier == productId;
        productIds.push_back(productId);
        AddDevice(DEVKIND_USB3_T2, type, name, same);
    }
}
