/*
 * Implements the CCD disk-class models of types 7..11 from one table row per type. The row gives
 * the registers for gain and exposure and how each value is limited. It also says whether a 16-bit
 * write goes as two byte writes or as one word command, and what a capture start sends again.
 * SetGain and SetExposure store the limited value, so StartCapture can resend it after
 * BeginCapture. Type 7 adds its own transfer size and row copy for 672-byte rows, and type 9 adds
 * a trigger switch on registers 0x20 and 0x21.
 */
#include "camera/usb2/disk/DiskCcdModels.h"

#include <algorithm>
#include <cstring>

#include "Clock.h"
#include "camera/usb2/disk/DiskFrameSlots.h"

namespace {

using W = DiskWordWrite;
using R = DiskCcdResend;

// type, gain register, gain mask, gain maximum, exposure register, exposure minimum and maximum,
// exposure mask, write form, resend at start.
constexpr DiskCcdModel kModels[] = {
    {7, 0x0004, 0, 1023, 0x009A, 2, 524, 0xFFF, W::Command, R::Settled},
    {8, 0x305E, 0x3FF, 0, 0x0202, 8, 1068, 0xFFF, W::BytePair, R::None},
    {9, 0x305E, 0x3FF, 0, 0x0202, 1, 1058, 0xFFF, W::BytePair, R::Settled},
    {10, 0x0004, 0, 1023, 0x009A, 2, 1251, 0xFFF, W::Command, R::Settled},
    {11, 0x0004, 0, 1023, 0x009A, 2, 2078, 0, W::Command, R::AtOnce},
};
// The pause of the Settled resend, taken before the gain write and again before the exposure
// write.
constexpr DWORD kSettleMs = 100;

}  // namespace

// Linear search of the five rows; nullptr for a type the table does not list.
const DiskCcdModel* FindDiskCcdModel(int type) {
    for (const DiskCcdModel& row : kModels)
        if (row.type == type) return &row;
    return nullptr;
}

// The lookup result is dereferenced, so the type must be one of 7..11; m_model then refers to the
// static row for the object's whole life.
CDiskCcdModelSdk::CDiskCcdModelSdk(int type) : m_model(*FindDiskCcdModel(type)) {}
CDiskCcdModelSdk::~CDiskCcdModelSdk() = default;

int CDiskCcdModelSdk::WriteWord(int address, int value) {
    // BytePair goes through the base class's two 8-bit writes; Command sends one word write on the
    // drive and turns its bool into 1 or 0.
    if (m_model.write == W::BytePair) return CTavrelUSB3Lib::WriteRegister16(address, value);
    return WriteDiskRegisterWord(m_hDrive, address, value) ? 1 : 0;
}

int CDiskCcdModelSdk::SetGain(int value) {
    RegisterAccess access(*this);
    if (!access.Paused()) return 0;
    const int low = value & 0xFFFF;
    // A nonzero mask keeps only its bits; otherwise the low 16 bits are capped. For example,
    // 0x1500 gives 0x100 under mask 0x3FF (types 8 and 9) and 1023 under the cap of types 7, 10
    // and 11.
    const int gain = m_model.gainMask ? (value & m_model.gainMask) : std::min(low, m_model.gainMax);
    // Stored before the write, so a failed write still leaves the value to be resent at the next
    // start.
    m_nGain = gain;
    return WriteWord(m_model.gainRegister, gain);
}

int CDiskCcdModelSdk::SetExposure(int value) {
    RegisterAccess access(*this);
    if (!access.Paused()) return 0;
    // Compared as unsigned, so a negative input clamps to the maximum: -1 on type 8 gives 1068,
    // 5000 on type 7 gives 524, 0 on type 9 gives 1.
    uint32_t v = std::clamp(static_cast<uint32_t>(value), m_model.exposureMin, m_model.exposureMax);
    // Mask 0xFFF leaves every clamped value unchanged; type 11 has mask 0 and skips this step.
    if (m_model.exposureMask) v &= static_cast<uint32_t>(m_model.exposureMask);
    m_nExposure = static_cast<int>(v);
    return WriteWord(m_model.exposureRegister, m_nExposure);
}

int CDiskCcdModelSdk::GetExposure(int* out) {
    if (m_nExposure < 0) return 0;
    if (out) *out = m_nExposure;
    return 1;
}

int CDiskCcdModelSdk::WriteRegister(int address, int value) {
    RegisterAccess access(*this);
    if (!access.Paused()) return 0;
    return WriteWord(address, value);
}

int CDiskCcdModelSdk::StartCapture() {
    // A failed start returns at once and resends nothing.
    const int result = BeginCapture(DISK_STATE_LIVE, false);
    if (result != DISK_OK) return result;
    dv::IClock& clock = dv::CurrentClock();
    const bool settle = m_model.resend == R::Settled;
    // Type 8 stops here. AtOnce (type 11) skips both pauses, and Settled (types 7, 9 and 10) waits
    // 100 ms before each write.
    if (m_model.resend == R::None) return result;
    if (settle) clock.Sleep(kSettleMs);
    // The resend repeats the limits on values that are already limited, so they stay the same.
    // Each call takes its own RegisterAccess bracket, and neither result changes the returned
    // start result.
    if (m_nGain >= 0) SetGain(m_nGain);
    if (settle) clock.Sleep(kSettleMs);
    if (m_nExposure >= 0) SetExposure(m_nExposure);
    return result;
}

int CDiskCcdModelSdk::StartSnapshot() { return BeginCapture(DISK_STATE_SINGLE, false); }

// ---- type 7 -------------------------------------------------------------------------------------

CModel07Sdk::CModel07Sdk() : CDiskCcdModelSdk(7) { InitModel(7); }
CModel07Sdk::~CModel07Sdk() { CloseDevice(); }

DWORD CModel07Sdk::GetTransferBytes() {
    // Binning modes 1, 2 and 3 divide both the height and the 672-byte row by 2, 4 and 8; any
    // other mode divides by 1. Example: height 494 in mode 1 gives 247 * 336 = 82992 bytes before
    // rounding up.
    const int f = m_nBinningMode == 1 ? 2 : m_nBinningMode == 2 ? 4 : m_nBinningMode == 3 ? 8 : 1;
    return DiskRoundUpToSector(static_cast<DWORD>(m_nHeight / f) * static_cast<DWORD>(kRowBytes / f));
}

// Only the rows the slot holds are copied, each from its 672-byte row.
void CModel07Sdk::CopyRows(int slot, void* buffer) {
    // Read before the copy and recorded as the last delivered sequence after it.
    const int sequence = m_aSlots[slot].sequence.load();
    const int width = std::min(m_nWidth, kRowBytes);
    // Output rows start at the width rounded up to a multiple of 4: width 650 gives stride 652,
    // and 656 stays 656.
    const int stride = (m_nWidth + 3) / 4 * 4;
    // At most 494 rows, and never more whole 672-byte rows than the slot holds.
    const int rows = std::min<int>(kRows, static_cast<int>(m_dwSlotBytes / kRowBytes));
    auto* out = static_cast<unsigned char*>(buffer);
    for (int k = 0; k < rows; ++k)
        std::memcpy(out + static_cast<size_t>(k) * stride, m_aSlots[slot].buffer + static_cast<size_t>(k) * kRowBytes,
                    static_cast<size_t>(width));
    m_nLastDelivered = sequence;
}

int CModel07Sdk::GetImage(void* buffer, int, int, int) {
    if (!buffer || !m_aSlots[0].buffer) return DISK_NO_FRAME;
    // A sequence of 0 from the hold means no frame is available; the hold stays in scope until the
    // copy is done.
    const dv::disk::SlotHold hold = HoldNewest(m_aSlots, m_nHeldSlot);
    if (!hold.Sequence()) return DISK_NO_FRAME;
    NotifyFrameCopy(0, m_aSlots[hold.Slot()].buffer, m_dwSlotBytes);
    CopyRows(hold.Slot(), buffer);
    return DISK_OK;
}

int CModel07Sdk::GetSnapshot(void* buffer, int, int, int) {
    // Stops the polling thread and marks the state idle, then copies slot 0. DISK_OK is returned
    // even when nothing was copied.
    EndThread(static_cast<DWORD>(m_nPollCount.load()));
    m_nCaptureState = DISK_STATE_IDLE;
    if (buffer && m_aSlots[0].buffer) CopyRows(0, buffer);
    return DISK_OK;
}

// ---- types 8..11 ----------------------------------------------------------------------------------

CModel08Sdk::CModel08Sdk() : CDiskCcdModelSdk(8) { InitModel(8); }
CModel08Sdk::~CModel08Sdk() { CloseDevice(); }
CModel10Sdk::CModel10Sdk() : CDiskCcdModelSdk(10) { InitModel(10); }
CModel10Sdk::~CModel10Sdk() { CloseDevice(); }
CModel11Sdk::CModel11Sdk() : CDiskCcdModelSdk(11) { InitModel(11); }
CModel11Sdk::~CModel11Sdk() { CloseDevice(); }

CModel09Sdk::CModel09Sdk() : CDiskCcdModelSdk(9) { InitModel(9); }
CModel09Sdk::~CModel09Sdk() { CloseDevice(); }

// Inside the register access bracket (the switch shares the drive with the capture thread), and
// 1 only when both writes went through.
int CModel09Sdk::SetTriggerMode(int on) {
    RegisterAccess access(*this);
    if (!access.Paused()) return 0;
    int r20 = 0, r21 = 0;
    CTavrelUSB3Lib::ReadRegister16(0x20, &r20);
    CTavrelUSB3Lib::ReadRegister16(0x21, &r21);
    // The low nibble is replaced and the upper twelve bits kept: 0x1235 becomes 0x123E when on and
    // 0x1231 when off. A failed read leaves 0, so the write then carries only the nibble.
    const int new21 = (r21 & 0xFFF0) + (on ? 14 : 1);
    const int new20 = on ? (r20 & ~0x10) : (r20 | 0x10);
    // Both writes are attempted even when the first one fails.
    const int wrote20 = CTavrelUSB3Lib::WriteRegister16(0x20, new20);
    const int wrote21 = CTavrelUSB3Lib::WriteRegister16(0x21, new21);
    return wrote20 && wrote21 ? 1 : 0;
}
