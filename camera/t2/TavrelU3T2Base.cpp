// The T2 adapter's life: its record, the device list, opening with the head of the product id,
// the camera's initialisation and its release.
#include "camera/t2/TavrelU3T2Base.h"

#include <cstdarg>
#include <cstring>
#include <new>

#include "Clock.h"
#include "WideFormat.h"

using dv::CurrentClock;

namespace {

// Equal to kMaxRingSize, so the per-slot arrays still cover the longer ring.
constexpr int kRingSize32D0 = 8;  // the one head that needs a longer ring
constexpr int kChipTestTimeoutMs = 3000;

// Device information fields.
constexpr int kControllerVersionOffset = 24;
// The device information byte that InitCamera's default case needs at 1 before it waits for the
// FPGA.
constexpr int kBoardFlagOffset = 52;
constexpr uint16_t kReadyControllerVersion = 0x1101;

// The FPGA-ready wait.
constexpr int kReadyReads = 400;
constexpr int kReadyReads32C0 = 40;
constexpr DWORD kReadyPauseMs = 500;
constexpr DWORD kReadyKickMs = 25000;
constexpr uint8_t kReadyKickRegister = 0x81;

// FPGA registers read before the 0x31E0 wait.
constexpr uint8_t kFpgaVersionLow = 0x10;
constexpr uint8_t kFpgaVersionFlags = 0x13;

// The trigger word the 0x3042 head starts with.
constexpr int kTriggerWord3042 = 0x10000;

// Registers cleared when a CCD camera is released.
constexpr uint8_t kCcdReleaseFirst = 37;
// Cleared after register 37, in this order, each after a 1 ms pause.
constexpr uint8_t kCcdReleaseRegisters[] = {36, 31, 35, 34, 32, 33, 224};
constexpr int kCcdHeadStop = 3;

bool IsCcdProductId(int productId) {
    return productId == 0x3090 || productId == 0x30B0 || productId == 0x30C0;
}

// Little-endian, so the bytes 0x01, 0x11 read as 0x1101.
uint16_t ReadLe16(const uint8_t* at) { return static_cast<uint16_t>(at[0] | at[1] << 8); }

}  // namespace

CTavrelU3T2Base::CTavrelU3T2Base() = default;

// Inside the destructor the call reaches this class's Release, whatever a derived class overrides.
CTavrelU3T2Base::~CTavrelU3T2Base() { Release(); }

// Release first drops any earlier controller, head, buffers and handles. The nothrow new yields
// null on a failed allocation, which gives 0.
int CTavrelU3T2Base::CreateController(const GUID* interfaceGuid, void*) {
    Release();
    m_pController = new (std::nothrow) CPirelda(interfaceGuid, DeviceTableName());
    return m_pController ? 1 : 0;
}

// The device list.

int CTavrelU3T2Base::GetDeviceCount(int productId) {
    if (!m_pController) return 0;
    const int entries = m_pController->EnumerateDevices();
    // With product id 0 the raw entry count comes back unchecked. Otherwise only valid entries of
    // that id count, and at most the first 32 entries are looked at.
    if (productId == 0) return entries;
    int count = 0;
    for (int i = 0; i < entries && i < kMaxDeviceCount; ++i)
        if (m_pController->GetDeviceEntry(i).productId == productId &&
            m_pController->IsDeviceIndexValid(i))
            ++count;
    return count;
}

int CTavrelU3T2Base::IsDevicePresent(int index) {
    if (!m_pController || m_nProductId <= 0) return 0;
    // index is the instance number among cameras of the set product id, not a table entry;
    // FindDeviceIndex turns it into one, and a negative entry counts as absent.
    const int entry = m_pController->FindDeviceIndex(m_nProductId, index);
    return entry >= 0 && m_pController->IsDeviceIndexValid(entry) ? 1 : 0;
}

int CTavrelU3T2Base::GetDeviceName(int index, wchar_t* text, size_t capacity) {
    if (!m_pController) return 0;
    return m_pController->GetDeviceDisplayName(index, text, capacity);
}

int CTavrelU3T2Base::SetProductId(int productId) {
    m_nProductId = productId;
    m_nRingSize = productId == 0x32D0 ? kRingSize32D0 : kDefaultRingSize;
    // The read index starts at the ring's last slot: 3 for the default ring of 4, and 7 for
    // 0x32D0.
    m_nReadIndex = m_nRingSize - 1;
    return 1;
}

int CTavrelU3T2Base::GetProductId() { return m_nProductId; }

int CTavrelU3T2Base::GetDeviceVendorId(int index) {
    if (!m_pController || index < 0 || index >= kMaxDeviceCount) return 0;
    return m_pController->GetDeviceEntry(index).vendorId;
}

int CTavrelU3T2Base::GetDeviceProductId(int index) {
    if (!m_pController || index < 0 || index >= kMaxDeviceCount) return 0;
    return m_pController->GetDeviceEntry(index).productId;
}

int CTavrelU3T2Base::GetDeviceInstance(int index) {
    // Failure answers -1 here, unlike the vendor and product id getters, which answer 0.
    if (!m_pController || index < 0 || index >= kMaxDeviceCount) return -1;
    return m_pController->GetDeviceEntry(index).instance;
}

int CTavrelU3T2Base::GetMaxDeviceCount() { return kMaxDeviceCount; }
int CTavrelU3T2Base::IsPid3042() { return m_nProductId == 0x3042 ? 1 : 0; }

int CTavrelU3T2Base::IsFrameMemoryCamera() {
    return m_nProductId == 0x3310 || m_nProductId == 0x3320 || m_nProductId == 0x3330 ||
                   m_nProductId == 0x3340
               ? 1
               : 0;
}

int CTavrelU3T2Base::GetDeviceIndex() { return m_nDeviceIndex; }
int CTavrelU3T2Base::Halt() { return 0; }

int CTavrelU3T2Base::ReadDeviceInfo(uint8_t* block) {
    if (!block || !m_pController) return 0;
    return m_pController->ReadDeviceInfo(block);
}

int CTavrelU3T2Base::WriteDeviceInfo(uint8_t* block) {
    if (!block || !m_pController) return 0;
    return m_pController->WriteDeviceInfo(block);
}

// Opening.

int CTavrelU3T2Base::SelectDevice(int index) {
    StopCapture(1);
    // Capture is stopped before the switch, and Open's 1 or 0 becomes 0 or kSelectFailed.
    return Open(index) ? 0 : kSelectFailed;
}

void CTavrelU3T2Base::SetOpenError(const wchar_t* format, ...) {
    va_list args;
    va_start(args, format);
    dv::FormatWideV(m_szOpenError, sizeof(m_szOpenError) / sizeof(m_szOpenError[0]), format, args);
    va_end(args);
    // Each open error also goes to the debugger output, followed by a line break.
    OutputDebugStringW(m_szOpenError);
    OutputDebugStringW(L"\r\n");
}

int CTavrelU3T2Base::Open(int index) {
    m_szOpenError[0] = L'\0';
    if (!m_pController || m_nProductId <= 0) return 0;
    if (m_pController->EnumerateDevices() <= 0 || !IsDevicePresent(index)) {
        SetOpenError(L"T2 camera %04X #%d is not connected", m_nProductId, index);
        return 0;
    }
    const int entry = m_pController->FindDeviceIndex(m_nProductId, index);
    // When the controller cannot select the entry, the head and m_nDeviceIndex stay as they were,
    // and InitCamera alone gives the result.
    if (m_pController->SelectDevice(entry)) {
        if (!CreateHeadFor(m_nProductId)) return 0;
        m_nDeviceIndex = index;
    }
    m_bBuffersDirty = 1;
    return InitCamera();
}

CSensorBase* CTavrelU3T2Base::CreateHead(const T2HeadRow& row, CControllerBase* controller) {
    return row.make ? row.make(controller, row.i2cAddress) : nullptr;
}

// Asks the sensor of the chip-test camera which of its two heads it needs.
int CTavrelU3T2Base::ChooseChipTestRow(const T2HeadRow** row) {
    // Writes the two-byte register address 0 to the sensor, then reads two bytes from the address
    // with the low bit set. Only a failed read answers 0; the write's result is not checked. An
    // answer equal to kT2ChipTestAnswer swaps in the alternative row, and any other answer keeps
    // the table's row.
    const uint8_t address[2] = {0x00, 0x00};
    uint8_t answer[2] = {};
    const uint8_t device = (*row)->i2cAddress;
    m_pController->WriteI2c(device, address, sizeof(address), kChipTestTimeoutMs);
    if (!m_pController->ReadI2c(static_cast<uint8_t>(device | 1), answer, sizeof(answer),
                                kChipTestTimeoutMs))
        return 0;
    if (std::memcmp(answer, kT2ChipTestAnswer, sizeof(answer)) == 0) *row = &kT2ChipTestAlternative;
    return 1;
}

// Replaces the head by the one of the product id.
int CTavrelU3T2Base::CreateHeadFor(int productId) {
    // The old head is deleted before the lookup, so every failure below leaves m_pSensor null.
    delete m_pSensor;
    m_pSensor = nullptr;
    const T2HeadChoice choice = FindT2Head(productId);
    if (!choice.row) {
        SetOpenError(L"T2 camera %04X has no sensor head", productId);
        return 0;
    }
    const T2HeadRow* row = choice.row;
    if (productId == kT2ChipTestProductId && !ChooseChipTestRow(&row)) {
        SetOpenError(L"T2 camera %04X: the sensor does not answer", productId);
        return 0;
    }
    m_pSensor = CreateHead(*row, m_pController);
    if (!m_pSensor) {
        SetOpenError(L"T2 camera %04X: the sensor head %hs is not available", productId,
                     row->headClass);
        return 0;
    }
    // The variant comes from the table choice, so a 0x3020 camera gets none even when the
    // alternative row was taken.
    if (choice.modelVariant != 0) m_pSensor->SetModelVariant(choice.modelVariant);
    return 1;
}

// Initialisation.

// A fresh device information read that succeeds with a controller version of at least 0x1101.
int CTavrelU3T2Base::IsControllerReady() {
    uint8_t info[kDeviceInfoBytes] = {};
    if (!m_pController->ReadDeviceInfo(info)) return 0;
    // Bytes 24 and 25 hold the version, low byte first.
    return ReadLe16(info + kControllerVersionOffset) >= kReadyControllerVersion ? 1 : 0;
}

// A camera that no longer opens was unplugged: its waits end at once.
bool CTavrelU3T2Base::DeviceGone() {
    return !m_pController->IsDeviceIndexValid(m_pController->SelectedIndex());
}

// Reads the FPGA-ready flag up to 400 times, 500 ms apart; every 25 s without it the FPGA is
// kicked (register 0x81, or the head's reset pulse).
int CTavrelU3T2Base::WaitForFpgaReady(bool pulseHead) {
    // Kicks are timed from entry: the first comes after 25 s, about 50 reads in. About 8 fit into
    // the 400 reads of 500 ms, which last about 200 s. A flag other than 1, or a failed read while
    // the device is still there, keeps the wait going.
    dv::IClock& clock = CurrentClock();
    DWORD lastKick = clock.TickCount();
    for (int read = 0; read < kReadyReads; ++read) {
        uint8_t flag = 0;
        if (m_pController->GetFpgaReadyFlag(&flag)) {
            if (flag == 1) return 1;
        } else if (DeviceGone()) {
            return 0;
        }
        clock.Sleep(kReadyPauseMs);
        // Unsigned tick subtraction keeps the 25 s test right across a counter wrap.
        if (clock.TickCount() - lastKick < kReadyKickMs) continue;
        if (pulseHead)
            m_pSensor->PulseFpgaReset();
        else
            m_pController->WriteFpgaRegister(kReadyKickRegister, 1);
        lastKick = clock.TickCount();
    }
    return 0;
}

// 0x31E0 waits only with an FPGA new enough for it (or one whose version cannot be read).
int CTavrelU3T2Base::QualifiesPid31E0() {
    // With unreadable registers the wait runs. Flags 0 needs version 26 or more, and flags with
    // bit 0x10 need 27 or more. Flags 0x10 with version 26, or flags 0x01 with any version, give
    // 0.
    uint8_t version = 0, flags = 0;
    if (!m_pController->ReadFpgaRegister(kFpgaVersionLow, &version) ||
        !m_pController->ReadFpgaRegister(kFpgaVersionFlags, &flags))
        return 1;
    if (flags == 0 && version >= 26) return 1;
    return (flags & 0x10) && version >= 27 ? 1 : 0;
}

// 0x32C0 and 0x33B0: a short wait that resets the head instead of failing.
int CTavrelU3T2Base::WaitReadyPid32C0() {
    uint8_t flags = 0;
    const bool fpgaReady =
        m_pController->ReadFpgaRegister(kFpgaVersionFlags, &flags) && flags >= 9;
    // The wait is skipped only when the controller is not ready and the flags register is
    // unreadable or below 9.
    if (!IsControllerReady() && !fpgaReady) return 1;
    // At most 40 reads 500 ms apart, about 20 s. Running out resets the head and still answers 1,
    // so only a vanished device fails.
    for (int read = 0; read < kReadyReads32C0; ++read) {
        uint8_t flag = 0;
        if (m_pController->GetFpgaReadyFlag(&flag)) {
            if (flag == 1) {
                m_pSensor->WriteRegister(0, 4);
                return 1;
            }
        } else if (DeviceGone()) {
            return 0;
        }
        CurrentClock().Sleep(kReadyPauseMs);
    }
    m_pSensor->ResetHead();
    return 1;
}

int CTavrelU3T2Base::InitCamera() {
    // Boot must succeed first. The device information is then read again into m_DeviceInfo, whose
    // byte 52 the default case below tests.
    if (!m_pController || !m_pController->Boot()) return 0;
    m_pController->ReadDeviceInfo(m_DeviceInfo);
    if (!m_pSensor) return 0;
    // The trigger word is set before any wait and before the head's Init.
    if (m_nProductId == 0x3042) m_pSensor->SetTriggerModeValue(kTriggerWord3042);
    int waited = 1;
    switch (m_nProductId) {
    case 0x3140:
        // Written in this order: 0x38 to 0, 0x3E to 3, then 0x38 back to 1.
        m_pController->WriteFpgaRegister(0x38, 0);
        m_pController->WriteFpgaRegister(0x3E, 3);
        m_pController->WriteFpgaRegister(0x38, 1);
        break;
    case 0x3180:
        if (!m_pSensor->IsReady()) m_pSensor->Handshake();
        break;
    case 0x31E0:
        if (IsControllerReady() && QualifiesPid31E0()) waited = WaitForFpgaReady(false);
        break;
    case 0x32C0:
    case 0x33B0: waited = WaitReadyPid32C0(); break;
    // These two ids skip any ready wait.
    case 0x3310:
    case 0x33E0: break;
    default:
        if (IsControllerReady() && m_DeviceInfo[kBoardFlagOffset] == 1)
            waited = WaitForFpgaReady(true);
        break;
    }
    // A failed wait, or a head that is not ready, ends the open without Init.
    if (!waited || !m_pSensor->IsReady()) return 0;
    return m_pSensor->Init();
}

// Release.

void CTavrelU3T2Base::FreeBuffers() {
    delete[] m_pFrameBuffer;
    m_pFrameBuffer = nullptr;
    m_nFrameBufferSize = 0;
    // All 8 slots are reset whatever the ring size: counters go to -1 and header words to 0xFFFF.
    for (int i = 0; i < kMaxRingSize; ++i) {
        delete[] m_pRing[i];
        m_pRing[i] = nullptr;
        m_nRingCounter[i] = -1;
        m_nRingWord28[i] = m_nRingWord32[i] = m_nRingWord40[i] = m_nRingWord44[i] = 0xFFFF;
    }
    m_nFrameSize = 0;
}

void CTavrelU3T2Base::CloseHandles() {
    // Each handle is nulled after closing, so a second Release closes nothing twice.
    for (HANDLE* handle : {&m_hFrameEvent, &m_hThreadEnd, &m_hThread}) {
        if (*handle) CloseHandle(*handle);
        *handle = nullptr;
    }
}

int CTavrelU3T2Base::Release() {
    // Capture stops before the CCD registers are written and before the buffers and handles are
    // freed.
    StopCapture(1);
    if (IsCcdProductId(m_nProductId)) {
        if (m_pSensor) {
            // CCD heads (0x3090, 0x30B0, 0x30C0) get the stop value at head registers 0x0000 and
            // 0x8000 before the FPGA registers are cleared.
            m_pSensor->WriteRegister(0x0000, kCcdHeadStop);
            m_pSensor->WriteRegister(0x8000, kCcdHeadStop);
        }
        if (m_pController) {
            m_pController->WriteFpgaRegister(kCcdReleaseFirst, 0);
            for (uint8_t reg : kCcdReleaseRegisters) {
                CurrentClock().Sleep(1);
                m_pController->WriteFpgaRegister(reg, 0);
            }
        }
    }
    // The head holds the controller: it goes first.
    delete m_pSensor;
    m_pSensor = nullptr;
    // The controller is closed before it is deleted, and both steps pass over a null controller.
    if (m_pController) m_pController->Close();
    delete m_pController;
    m_pController = nullptr;
    std::memset(m_DeviceInfo, 0, sizeof(m_DeviceInfo));
    m_nCaptureMode = 0;
    FreeBuffers();
    CloseHandles();
    m_bCaptureError = 0;
    return 1;
}

CTavrelUSB3T2SimpleSdk::CTavrelUSB3T2SimpleSdk() = default;
CTavrelUSB3T2SimpleSdk::~CTavrelUSB3T2SimpleSdk() = default;
