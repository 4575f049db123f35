/*
 * Implements the dual-tap register set once, as a template over both capture adapters, and adds
 * the capture paths of types 12..17. For types 12..16, each transfer is read into a staging buffer
 * sized at the start and is then rebuilt into a slot; type 17 leaves the joining of frames to its
 * adapter. Both paths send the stored gain and exposure again after a live start. Every register
 * change runs inside Base::RegisterAccess and writes nothing unless that object reports the stream
 * paused.
 */
#include "camera/usb2/disk/DualTapModels.h"

#include <new>

#include "Clock.h"

namespace {
// The pause before each of the two resends after a live start.
constexpr DWORD kStartSettleMs = 100;
}  // namespace

// ---- shared register set --------------------------------------------------------------------

template <class Base>
int CDualTapModel<Base>::WriteRegister(int address, int value) {
    return WriteDiskRegisterWord(this->m_hDrive, address, value) ? 1 : 0;
}

template <class Base>
int CDualTapModel<Base>::SetGain(int value) {
    // The limited gain is stored even when a write then fails. The flag register is always written
    // first; where the row sets gainAfterFlagOnly, a failed flag write skips the gain write and
    // returns 0.
    typename Base::RegisterAccess access(*this);
    if (!access.Paused()) return 0;
    m_nGain = static_cast<int>(LimitDualTapGain(m_limits, value));
    const int flag = WriteRegister(kDualTapRegGainFlag, 1);
    if (m_limits.gainAfterFlagOnly && !flag) return 0;
    return WriteRegister(kDualTapRegGain, m_nGain);
}

template <class Base>
int CDualTapModel<Base>::SetExposure(int value) {
    typename Base::RegisterAccess access(*this);
    if (!access.Paused()) return 0;
    // The stored value keeps every bit the limit allows; only its low 16 bits go to the register.
    m_nExposure = static_cast<int>(LimitDualTapExposure(m_limits, value));
    return WriteRegister(kDualTapRegExposure, m_nExposure & 0xFFFF);
}

template <class Base>
int CDualTapModel<Base>::GetExposure(int* out) {
    if (m_nExposure < 0) return 0;
    if (out) *out = m_nExposure;
    return 1;
}

template <class Base>
int CDualTapModel<Base>::SetCaptureWindow(int, int, int, int, int mode) {
    typename Base::RegisterAccess access(*this);
    if (!access.Paused()) return DISK_UNREACHABLE;
    // A changed mode marks the window dirty even when the mode is out of range, so the registers
    // are written at the next valid call. The mode is stored either way.
    if (mode != this->m_nBinningMode) m_bWindowDirty = 1;
    this->m_nBinningMode = mode;
    int result = DISK_REFUSED;
    if (mode >= 0 && mode <= 3) {
        // The gate goes to 0, the settings are written, then the gate returns to 1, and no result
        // is checked. Modes 1..3 all write binning 1, so this register does not tell them apart.
        if (m_bWindowDirty) {
            WriteRegister(kDualTapRegBinningGate, 0);
            WriteRegister(kDualTapRegReorder, 0);  // rows always come as pairs
            WriteRegister(kDualTapRegBinning, mode >= 1 ? 1 : 0);
            WriteRegister(kDualTapRegBinningGate, 1);
            m_bWindowDirty = 0;
        }
        result = DISK_OK;
    }
    return result;
}

template <class Base>
int CDualTapModel<Base>::OpenDevice() {
    const int opened = Base::OpenDevice();
    // A fresh open forces the next valid SetCaptureWindow to write the binning registers again.
    if (opened) m_bWindowDirty = 1;
    return opened;
}

template <class Base>
void CDualTapModel<Base>::ResendGainAndExposure() {
    dv::IClock& clock = dv::CurrentClock();
    clock.Sleep(kStartSettleMs);
    SetGain(m_nGain & 0xFFFF);
    clock.Sleep(kStartSettleMs);
    SetExposure(m_nExposure);
}

// Explicit instantiations for both adapter bases, because the member definitions exist only in
// this file.
template class CDualTapModel<CTavrelUSB3Lib>;
template class CDualTapModel<CTavrelUSB3KodakLib>;

// ---- types 12..16 -----------------------------------------------------------------------------

CDualTapOnePieceSdk::CDualTapOnePieceSdk(int type) : CDualTapModel<CTavrelUSB3Lib>(type) {}
// The qualified call runs this class's StopCapture, which also frees the staging buffer.
CDualTapOnePieceSdk::~CDualTapOnePieceSdk() { CDualTapOnePieceSdk::StopCapture(); }

// Frees any earlier buffer, sizes the staging buffer to the transfer size rather than the binned
// image size, and fixes the geometry that CaptureLoop uses for the whole run.
bool CDualTapOnePieceSdk::PrepareStaging() {
    m_pStaging.reset();
    m_nFrameWidth = DiskBinnedSize(m_nWidth, m_nBinningMode);
    m_nFrameHeight = DiskBinnedSize(m_nHeight, m_nBinningMode);
    m_nHalfWidth = m_nFrameWidth / 2;
    m_dwStagingBytes = GetTransferBytes();
    m_pStaging.reset(new (std::nothrow) unsigned char[m_dwStagingBytes]);
    return m_pStaging != nullptr;
}

int CDualTapOnePieceSdk::StartCapture() {
    // Staging is allocated before the base starts the thread, which reads into it right away.
    if (!PrepareStaging()) return DISK_REFUSED;
    const int result = CTavrelUSB3Lib::StartCapture();
    // The resends run after the thread has started, and their results do not change the returned
    // start result.
    ResendGainAndExposure();
    return result;
}

int CDualTapOnePieceSdk::StartSnapshot() {
    if (!PrepareStaging()) return DISK_REFUSED;
    return CTavrelUSB3Lib::StartSnapshot();
}

int CDualTapOnePieceSdk::StopCapture() {
    const int result = CTavrelUSB3Lib::StopCapture();
    m_pStaging.reset();
    m_dwStagingBytes = 0;
    return result;
}

// Unlike the base loop, a failed read is retried. Only kDualTapMaxFailedReads failures in a row
// end the thread in the error state.
void CDualTapOnePieceSdk::CaptureLoop() {
    dv::IClock& clock = dv::CurrentClock();
    m_nFrameCounter = 0;
    DWORD startTime = clock.TimeGetTime();
    int counted = 0, failedReads = 0;
    for (;;) {
        const int state = m_nCaptureState.load();
        if (state == DISK_STATE_STOP) break;
        if (state == DISK_STATE_LIVE || state == DISK_STATE_SINGLE) {
            const int slot = state == DISK_STATE_SINGLE ? 0 : TakeSlotToWrite();
            // Sequence 0 while the slot is written keeps GetFrameStatus from counting it as new.
            m_aSlots[slot].sequence = 0;
            if (!ReadFrame(m_pStaging.get(), m_dwStagingBytes)) {
                // The slot stays empty and is chosen again; a run of failures is an error.
                if (++failedReads >= kDualTapMaxFailedReads) {
                    m_nCaptureState = DISK_STATE_ERROR;
                    break;
                }
                continue;
            }
            failedReads = 0;
            RebuildDualTapRows(m_pStaging.get(), m_aSlots[slot].buffer, m_nHalfWidth, m_nFrameHeight);
            m_aSlots[slot].sequence = ++m_nFrameCounter;
            SignalFrame();
            // The compare-exchange turns a single shot into stop only if nothing else changed the
            // state in the meantime.
            if (state == DISK_STATE_SINGLE) {
                int single = DISK_STATE_SINGLE;
                m_nCaptureState.compare_exchange_strong(single, DISK_STATE_STOP);
            }
            CountFrame(&startTime, &counted);
        }
        // This wakes an armed WaitFrame after every pass that did not end in a failed read.
        if (m_bFrameArmed.load()) SetEvent(m_hFrameEvent);
        if (m_nCaptureState.load() == DISK_STATE_PAUSED) clock.Sleep(kPausedSleepMs);
    }
    SignalFrame();
    SetEvent(m_hEndEvent);
}

// Defines one one-piece model's constructor and destructor. InitModel opens the type's first
// camera, after the base constructor has already set the limits row.
#define DRAVION_DUAL_TAP_MODEL(T)                        \
    CModel##T##Sdk::CModel##T##Sdk() : CDualTapOnePieceSdk(T) { InitModel(T); } \
    CModel##T##Sdk::~CModel##T##Sdk() { CloseDevice(); }
DRAVION_DUAL_TAP_MODEL(12)
DRAVION_DUAL_TAP_MODEL(13)
DRAVION_DUAL_TAP_MODEL(14)
DRAVION_DUAL_TAP_MODEL(15)
DRAVION_DUAL_TAP_MODEL(16)
#undef DRAVION_DUAL_TAP_MODEL

// ---- type 17 ----------------------------------------------------------------------------------

CModel17Sdk::CModel17Sdk() : CDualTapModel<CTavrelUSB3KodakLib>(17) {
    // Set to 0 while InitModel runs, then set from the sensor width that InitModel loaded.
    m_nHalfWidth = 0;
    InitModel(17);
    m_nHalfWidth = m_nWidth / 2;
}
CModel17Sdk::~CModel17Sdk() { CloseDevice(); }

int CModel17Sdk::StartCapture() {
    // Type 17 keeps its adapter's start and only adds the resend after it.
    const int result = CTavrelUSB3KodakLib::StartCapture();
    ResendGainAndExposure();
    return result;
}
