/*
 * Implements the CMOS disk-class models of types 3..6, each described by one row of a model table.
 * Register access takes one of two paths. When the word read at open matches the model's nonzero
 * identification word, reads and writes use the word commands, and writes are checked by read-back
 * while verifying is on. Otherwise the model's other path applies: byte pairs through the base
 * class, or word writes with no reads at all. Calls that touch the sensor first take a
 * RegisterAccess bracket and give up when capture cannot be paused. Models that keep values answer
 * gets from memory, while the others read the sensor. Types 5 and 6 share a base that crops the
 * camera's output rows to the binned window.
 */
#include "camera/usb2/disk/DiskCmosModels.h"

#include <algorithm>
#include <cstring>

#include "Clock.h"
#include "camera/usb2/disk/DiskFrameSlots.h"

namespace {

using P = DiskCmosPath;

constexpr DiskCmosModel kModels[] = {
    {3, 0x1801, 10, P::BytePairs, 0x35, 63, 0, 0x09, {0x2B, 0x2C, 0x2D, 0x2E}, 127, 0, false},
    {4, 0, 0, P::BytePairs, 0x305E, 127, 0x1000, 0x0202, {0x3056, 0x3058, 0x305A, 0x305C}, 127, 0x1000, false},
    {5, 0x2C01, 1, P::WritesOnly, 0x305E, 127, 0x1100, 0x0202, {0x3056, 0x3058, 0x305A, 0x305C}, 127, 0x1000, true},
    {6, 0x2E00, 10, P::WritesOnly, 0x305E, 125, 0x1000, 0x0202, {0x3056, 0x3058, 0x305A, 0x305C}, 125, 0x1000, true},
};

// Up to ten write-and-read-back rounds with 10 ms between them, so a register that never matches
// costs nine pauses (90 ms) plus the exchanges.
constexpr int kVerifyTries = 10;
constexpr DWORD kVerifyPauseMs = 10;
constexpr DWORD kStartSettleMs = 100;
// Mirror bits of the read-mode register: bit 14 is horizontal and bit 15 is vertical.
constexpr int kMirrorHBit = 1 << 14;
constexpr int kMirrorVBit = 1 << 15;

// Read-back values the window writes of types 5 and 6 use when a register cannot be read.
constexpr int kFallback30D4 = 0xB400;
constexpr int kFallback3044 = 0x0594;
constexpr int kFallback301A = 0x10DC;

// Refuses negative origins, windows narrower than 4 or shorter than 3, and any window that reaches
// past the sensor. For example, x 2000 with width 600 on a 2592-wide sensor ends at 2600 and is
// refused.
bool WindowOutside(int x, int y, int w, int h, int sensorW, int sensorH) {
    return x < 0 || y < 0 || w < 4 || h < 3 || x + w > sensorW || y + h > sensorH;
}

// SetBit(0x0200, 1 << 15, 1) gives 0x8200; with on set to 0 the bit is cleared instead.
int SetBit(int value, int bit, int on) { return on ? (value | bit) : (value & ~bit); }

struct Write {
    int address;
    int value;
};

}  // namespace

const DiskCmosModel* FindDiskCmosModel(int type) {
    for (const DiskCmosModel& row : kModels)
        if (row.type == type) return &row;
    return nullptr;
}

// The lookup result is dereferenced, so only types 3..6 can be constructed; m_model refers to the
// static row.
CDiskCmosModelSdk::CDiskCmosModelSdk(int type) : m_model(*FindDiskCmosModel(type)) {}
CDiskCmosModelSdk::~CDiskCmosModelSdk() = default;

bool CDiskCmosModelSdk::Identified() const {
    // A zero identification word never matches, so such a model always takes its other path.
    return m_model.identificationWord != 0 && m_wIdentificationWord == m_model.identificationWord;
}

// ---- access paths ---------------------------------------------------------------------------

int CDiskCmosModelSdk::OpenDevice() {
    // Register 0 is read once here with the word command. A failed read leaves the stored word as
    // it was, and the open still succeeds.
    if (!CTavrelUSB3CMOSLib::OpenDevice()) return 0;
    int word = 0;
    if (m_model.identificationWord && ReadWordCommand(0, &word))
        m_wIdentificationWord = static_cast<uint16_t>(word);
    return 1;
}

int CDiskCmosModelSdk::ReadFrame(void* buffer, DWORD bytes) {
    // Unidentified cameras use the base frame read; identified cameras read the frame straight
    // from the drive.
    if (!Identified()) return CTavrelUSB3CMOSLib::ReadFrame(buffer, bytes);
    return ReadDiskFrameDirect(m_hDrive, buffer, bytes) ? 1 : 0;
}

int CDiskCmosModelSdk::ReadWordCommand(int address, int* value) {
    uint16_t word = 0;
    // Each word read passes the model's read pause; value may be null.
    if (!ReadDiskRegisterWord(m_hDrive, address, m_model.readPauseMs, &word)) return 0;
    if (value) *value = word;
    return 1;
}

int CDiskCmosModelSdk::ReadRegister16(int address, int* value) {
    if (Identified()) return ReadWordCommand(address, value);
    // WritesOnly models have no read path until identified, so their reads fail and ReadOr falls
    // back.
    if (m_model.otherPath == P::BytePairs) return CTavrelUSB3CMOSLib::ReadRegister16(address, value);
    return 0;
}

int CDiskCmosModelSdk::WriteRegister16(int address, int value) {
    if (Identified()) {
        // The window setters and SetReadModeBit hold a Verifying object around their writes;
        // m_bVerify picks the checked write.
        if (m_bVerify) return WriteVerified(address, value);
        return WriteDiskRegisterWord(m_hDrive, address, value) ? 1 : 0;
    }
    if (m_model.otherPath == P::BytePairs) return CTavrelUSB3CMOSLib::WriteRegister16(address, value);
    // WritesOnly models still write with the word command while unidentified.
    return WriteDiskRegisterWord(m_hDrive, address, value) ? 1 : 0;
}

int CDiskCmosModelSdk::WriteVerified(int address, int value) {
    dv::IClock& clock = dv::CurrentClock();
    for (int attempt = 0; attempt < kVerifyTries; ++attempt) {
        // The pause comes only between rounds, never before the first.
        if (attempt) clock.Sleep(kVerifyPauseMs);
        // The write's own result is ignored; only a read-back whose low 16 bits match counts as
        // success.
        WriteDiskRegisterWord(m_hDrive, address, value);
        int back = 0;
        if (ReadWordCommand(address, &back) && (back & 0xFFFF) == (value & 0xFFFF)) return 1;
    }
    return 0;
}

int CDiskCmosModelSdk::ReadOr(int address, int fallback) {
    int value = 0;
    return ReadRegister16(address, &value) ? value : fallback;
}

// ---- the camera record's calls ----------------------------------------------------------------

int CDiskCmosModelSdk::SetGain(int value) {
    RegisterAccess access(*this);
    if (!access.Paused()) return 0;
    // The low 16 bits are capped at the model's gain maximum, and the gain bits are added for the
    // write only. With a cap of 127 and bits 0x1000, 200 is kept as 127 and written as 0x107F.
    const int gain = std::min(value & 0xFFFF, m_model.gainMax);
    // Kept before the write, so GetGain answers with it even if the write fails.
    if (m_model.keepsValues) m_nGain = gain;
    return WriteRegister16(m_model.gainRegister, gain | m_model.gainBits);
}

int CDiskCmosModelSdk::GetGain() {
    // Models that keep values answer from memory without a bracket, giving 0 before any set; the
    // others read the register and return its low seven bits.
    if (m_model.keepsValues) return m_nGain < 0 ? 0 : m_nGain & 0xFFFF;
    RegisterAccess access(*this);
    if (!access.Paused()) return 0;
    int value = 0;
    return ReadRegister16(m_model.gainRegister, &value) ? value & 0x7F : 0;
}

int CDiskCmosModelSdk::SetExposure(int value) {
    RegisterAccess access(*this);
    if (!access.Paused()) return 0;
    // Low 16 bits, but at least 1: both 0 and 0x10000 become 1.
    const int exposure = std::max(value & 0xFFFF, 1);
    if (m_model.keepsValues) m_nExposure = exposure;
    return WriteRegister16(m_model.exposureRegister, exposure);
}

int CDiskCmosModelSdk::GetExposure(int* out) {
    if (m_model.keepsValues) {
        if (m_nExposure < 0) return 0;
        if (out) *out = m_nExposure;
        return 1;
    }
    RegisterAccess access(*this);
    if (!access.Paused()) return 0;
    return ReadRegister16(m_model.exposureRegister, out);
}

int CDiskCmosModelSdk::ColourIndex(int colourRegister) const {
    // The register's position among the model's four colour registers, or -1 if it is not one of
    // them.
    for (int i = 0; i < 4; ++i)
        if (m_model.colourRegisters[i] == colourRegister) return i;
    return -1;
}

int CDiskCmosModelSdk::SetColorGain(int colourRegister, int value) {
    const int index = ColourIndex(colourRegister);
    // An unknown register is refused before any bracket is taken.
    if (index < 0) return 0;
    RegisterAccess access(*this);
    if (!access.Paused()) return 0;
    // Capped first, then the colour bits are added; the kept value includes those bits.
    const int gain = std::min(value & 0xFFFF, m_model.colourMax) | m_model.colourBits;
    if (m_model.keepsValues) m_aColourGains[index] = gain;
    return WriteRegister16(ColourTarget(colourRegister), gain);
}

int CDiskCmosModelSdk::ReadColorGain(int colourRegister, int* value) {
    const int index = ColourIndex(colourRegister);
    if (index < 0) return 0;
    if (m_model.keepsValues) {
        if (m_aColourGains[index] < 0) return 0;
        // Bit 0x1000 is cleared from the kept value before it is handed back.
        if (value) *value = m_aColourGains[index] & ~0x1000;
        return 1;
    }
    RegisterAccess access(*this);
    if (!access.Paused()) return 0;
    int read = 0;
    if (!ReadRegister16(ColourTarget(colourRegister), &read)) return 0;
    // Read from the camera, only the low seven bits are returned.
    if (value) *value = read & 0x7F;
    return 1;
}

int CDiskCmosModelSdk::ReadRegister(int address, int* value) {
    RegisterAccess access(*this);
    if (!access.Paused()) return 0;
    return ReadRegister16(address, value);
}

int CDiskCmosModelSdk::WriteRegister(int address, int value) {
    RegisterAccess access(*this);
    if (!access.Paused()) return 0;
    return WriteRegister16(address, value);
}

// ---- type 3 -----------------------------------------------------------------------------------

CModel03Sdk::CModel03Sdk() : CDiskCmosModelSdk(3) { InitModel(3); }
CModel03Sdk::~CModel03Sdk() { CloseDevice(); }

// Without its identification word the camera keeps its colour gains at the older addresses.
int CModel03Sdk::ColourTarget(int colourRegister) const {
    // Identified cameras use the register as given; otherwise the fourth colour register, 0x2E,
    // lands on 0x2C.
    if (Identified()) return colourRegister;
    switch (colourRegister) {
    case 0x2B: return 0x26;
    case 0x2C: return 0x28;
    case 0x2D: return 0x2A;
    default: return 0x2C;
    }
}

int CModel03Sdk::SetCaptureWindow(int x, int y, int w, int h, int mode) {
    // A refused request changes nothing; the mode picks one of four binning patterns.
    if (WindowOutside(x, y, w, h, 2592, 1944) || mode < 0 || mode > 3) return DISK_REFUSED;
    RegisterAccess access(*this);
    if (!access.Paused()) return DISK_UNREACHABLE;
    static constexpr int kBinningBits[] = {0, 1, 3, 7};
    // Bits 0..2 and 4..5 are cleared and the pattern is set: 0x0105 in mode 2 becomes 0x0103. An
    // unreadable register is treated as 0.
    const int r22 = (ReadOr(0x22, 0) & 0xFFC8) | kBinningBits[mode];
    const int r23 = (ReadOr(0x23, 0) & 0xFFC8) | kBinningBits[mode];
    // State changes only after both the range check and the bracket have succeeded.
    m_nBinningMode = mode;
    m_nX = x, m_nY = y, m_nWidth = w, m_nHeight = h;
    // Window registers 1..4 get shifted starts and sizes minus one: the full 2592 x 1944 window
    // writes 54, 16, 1943 and 2591.
    m_aWindow[0] = y + 54;
    m_aWindow[1] = x + 16;
    m_aWindow[2] = h - 1;
    m_aWindow[3] = w - 1;
    Verifying verify(*this);
    const Write writes[] = {{1, m_aWindow[0]}, {2, m_aWindow[1]}, {3, m_aWindow[2]}, {4, m_aWindow[3]},
                            {5, 42}, {6, 48}, {0x22, r22}, {0x23, r23}};
    // Failures of single writes are not reported; the call answers DISK_OK.
    for (const Write& write : writes) WriteRegister16(write.address, write.value);
    return DISK_OK;
}

int CModel03Sdk::SetMirrorV(int on) {
    RegisterAccess access(*this);
    if (!access.Paused()) return DISK_UNREACHABLE;
    int value = 0;
    if (!ReadRegister16(0x20, &value)) return DISK_UNREACHABLE;  // never write a guess back
    // The flag follows the request even if the write fails.
    WriteRegister16(0x20, SetBit(value, kMirrorVBit, on));
    m_nMirrorV = on;
    return DISK_OK;
}

int CModel03Sdk::GetMirrorV() {
    RegisterAccess access(*this);
    // Without access the cached flag answers, and a failed read also leaves it as it was.
    if (!access.Paused()) return m_nMirrorV;
    int value = 0;
    if (ReadRegister16(0x20, &value)) m_nMirrorV = value & kMirrorVBit ? 1 : 0;
    return m_nMirrorV;
}

// ---- type 4 -----------------------------------------------------------------------------------

CModel04Sdk::CModel04Sdk() : CDiskCmosModelSdk(4) { InitModel(4); }
CModel04Sdk::~CModel04Sdk() { CloseDevice(); }

int CModel04Sdk::SetCaptureWindow(int x, int y, int w, int h, int mode) {
    // Modes 0..20 pass the check, but only 0, 1, 2, 17 and 18 change the read-mode bits; the other
    // modes keep 0x3040 as read and output the full window.
    if (WindowOutside(x, y, w, h, 3488, 2616) || mode < 0 || mode > 20) return DISK_REFUSED;
    RegisterAccess access(*this);
    if (!access.Paused()) return DISK_UNREACHABLE;
    m_nBinningMode = mode;
    // Read before any write; an unreadable register counts as 0.
    int r = ReadOr(0x3040, 0);
    m_nX = x, m_nY = y, m_nWidth = w, m_nHeight = h;
    // Blanking grows as the window narrows: width 3488 gives 60, and width 1000 gives 720.
    const int blank = std::max(60, 1720 - w);
    int outW = w, outH = h, line = blank + w, fine = 256, timing = 1386;
    // Modes 17 and 18 are the camera's own binning, with their own line length and fine timing.
    const auto ownBinning = [&](int divisor, int floor) {
        outW = w / divisor, outH = h / divisor;
        line = std::max(blank + outW, floor - blank);
        fine = 568;
        // Mode 17 at width 1000 gives blank 720, output 500 and line max(1220, 2440) = 2440.
        // Because the floor side won, timing is 2 * 2440 - 1766 = 3114; when the output side wins,
        // timing is 2842.
        timing = floor - blank > blank + outW ? 2 * line - 1766 : 2842;
    };
    switch (mode) {
    case 0: r = (r & 0xF241) | 0x41; break;
    case 1:
        r = (r & 0xF2C3) | 0xC3, outW = w / 2, outH = h / 2;
        // Mode 1 at width 1000 gives output 500 and line max(1220, 1060) = 1220.
        line = std::max(blank + outW, 1780 - blank);
        break;
    case 2:
        r = (r & 0xF3C7) | 0x1C7, outW = w / 4, outH = h / 4;
        line = std::max(blank + outW, 1780 - blank);
        break;
    case 17: r = (r & 0xF6C3) | 0x4C3, ownBinning(2, 3160); break;
    case 18: r = (r & 0xFFC7) | 0xDC7, ownBinning(4, 2576); break;
    default: break;
    }
    const Write first[] = {{0x0104, 1}, {0x3040, r}, {0x0344, x + 8}, {0x0348, x + w + 7},
                           {0x0346, y + 8}, {0x034A, y + h + 7}, {0x0400, 0}, {0x0404, 16},
                           {0x034C, outW}, {0x034E, outH}, {0x0342, 2 * line}, {0x0340, outH + 145},
                           {0x3010, fine}, {0x3014, timing}, {0x3018, 0}};
    // 0x0104 is set to 1 at the start of this list and back to 0 as the last write. The window
    // spans x + 8 .. x + w + 7, and 0x0342 gets twice the line length.
    for (const Write& write : first) WriteRegister16(write.address, write.value);
    ReadOr(0x30D4, 0);
    const int r3044 = ReadOr(0x3044, 0);
    const int r301A = ReadOr(0x301A, 0);
    // 0x3044 gets bit 2 set and 0x301A gets bit 1 set on top of the read values; an unreadable
    // register is written with only that bit.
    WriteRegister16(0x3044, r3044 | 4);
    WriteRegister16(0x301A, r301A | 2);
    WriteRegister16(0x0104, 0);
    return DISK_OK;
}

int CModel04Sdk::SetMirrorBit(int bit, int on, int* flag) {
    RegisterAccess access(*this);
    if (!access.Paused()) return DISK_UNREACHABLE;
    int value = 0;
    if (!ReadRegister16(0x3040, &value)) return DISK_UNREACHABLE;  // never write a guess back
    // The flag follows the request even if the write fails.
    WriteRegister16(0x3040, SetBit(value, bit, on));
    *flag = on;
    return DISK_OK;
}

int CModel04Sdk::GetMirrorBit(int bit, int* flag) {
    RegisterAccess access(*this);
    if (!access.Paused()) return *flag;
    int value = 0;
    // Status is read from register 0x0100 and tested with the bit passed in: 1 for horizontal, 2
    // for vertical. Without access or a successful read, the cached flag stands.
    if (ReadRegister16(0x0100, &value)) *flag = value & bit ? 1 : 0;
    return *flag;
}

int CModel04Sdk::SetMirrorH(int on) { return SetMirrorBit(kMirrorHBit, on, &m_nMirrorH); }
int CModel04Sdk::SetMirrorV(int on) { return SetMirrorBit(kMirrorVBit, on, &m_nMirrorV); }
int CModel04Sdk::GetMirrorH() { return GetMirrorBit(1, &m_nMirrorH); }
int CModel04Sdk::GetMirrorV() { return GetMirrorBit(2, &m_nMirrorV); }

int CModel04Sdk::SetClock(int fast) {
    RegisterAccess access(*this);
    if (!access.Paused()) return DISK_UNREACHABLE;
    // Writes 4 for fast and 2 otherwise, and returns the write's own 1 or 0.
    return WriteRegister16(0x0304, fast ? 4 : 2);
}

int CModel04Sdk::GetClock(int* fast) {
    RegisterAccess access(*this);
    if (!access.Paused()) return 0;
    int value = 0;
    if (!ReadRegister16(0x0304, &value)) return 0;
    // Any value other than 2 counts as fast.
    if (fast) *fast = value != 2 ? 1 : 0;
    return 1;
}

// ---- types 5 and 6 ----------------------------------------------------------------------------

CDiskCmosOutputSdk::CDiskCmosOutputSdk(int type) : CDiskCmosModelSdk(type) {}

DWORD CDiskCmosOutputSdk::GetTransferBytes() {
    // One byte per output pixel: 1000 x 750 gives 750000 before rounding up.
    return DiskRoundUpToSector(static_cast<DWORD>(m_nOutWidth) * static_cast<DWORD>(m_nOutHeight));
}

// The caller's picture is the binned window; each of its rows starts a row of what the camera sent.
void CDiskCmosOutputSdk::CopyOutput(int slot, void* buffer) {
    const int sequence = m_aSlots[slot].sequence.load();
    const int width = DiskBinnedSize(m_nWidth, m_nBinningMode);
    const int height = DiskBinnedSize(m_nHeight, m_nBinningMode);
    // The stride is the camera's output row length, at least 1 so the division below is defined.
    const int stride = std::max(m_nOutWidth, 1);
    const int columns = std::min(width, stride);
    const int rows = std::min<long long>(height, m_dwSlotBytes / static_cast<DWORD>(stride));
    auto* out = static_cast<unsigned char*>(buffer);
    const unsigned char* in = m_aSlots[slot].buffer;
    // When camera rows are exactly the picture width, one copy moves everything. Otherwise each
    // row copies its first columns: binned width 500 from stride 502 reads at 0, 502, 1004 and
    // writes at 0, 500, 1000.
    if (columns == stride && columns == width) {
        std::memcpy(out, in, static_cast<size_t>(rows) * width);
    } else {
        for (int k = 0; k < rows; ++k)
            std::memcpy(out + static_cast<size_t>(k) * width, in + static_cast<size_t>(k) * stride,
                        static_cast<size_t>(columns));
    }
    m_nLastDelivered = sequence;
}

int CDiskCmosOutputSdk::GetImage(void* buffer, int, int, int) {
    if (!buffer || !m_aSlots[0].buffer) return DISK_NO_FRAME;
    const dv::disk::SlotHold hold = HoldNewest(m_aSlots, m_nHeldSlot);
    if (!hold.Sequence()) return DISK_NO_FRAME;
    NotifyFrameCopy(0, m_aSlots[hold.Slot()].buffer, m_dwSlotBytes);
    CopyOutput(hold.Slot(), buffer);
    return DISK_OK;
}

int CDiskCmosOutputSdk::GetSnapshot(void* buffer, int, int, int) {
    // Same stop-and-copy as the live path, but from slot 0.
    EndThread(static_cast<DWORD>(m_nPollCount.load()));
    m_nCaptureState = DISK_STATE_IDLE;
    if (buffer && m_aSlots[0].buffer) CopyOutput(0, buffer);
    return DISK_OK;
}

// Fixed values stand for the registers that cannot be read.
void CDiskCmosOutputSdk::EndWindowWrites() {
    // Reads use fixed fallbacks; 0x301A gets bit 1 on top of its read or fallback value. Then
    // 0x0104 returns to 0, closing the list that began with 0x0104 = 1.
    ReadOr(0x30D4, kFallback30D4);
    ReadOr(0x3044, kFallback3044);
    WriteRegister16(0x301A, ReadOr(0x301A, kFallback301A) | 2);
    WriteRegister16(0x0104, 0);
}

int CDiskCmosOutputSdk::SetReadModeBit(int bit, int on, int* flag) {
    RegisterAccess access(*this);
    if (!access.Paused()) return DISK_UNREACHABLE;
    // The cached read mode is changed rather than a fresh read of 0x3040, so the last window's
    // pattern is kept.
    m_nReadMode = SetBit(m_nReadMode, bit, on);
    {
        Verifying verify(*this);
        // Written through the checked path; the result is not reported, and the flag follows the
        // request.
        WriteRegister16(0x3040, m_nReadMode);
    }
    *flag = on;
    return DISK_OK;
}

int CDiskCmosOutputSdk::SetMirrorV(int on) { return SetReadModeBit(kMirrorVBit, on, &m_nMirrorV); }

int CDiskCmosOutputSdk::GetMirrorV() {
    // Answered from the cached read mode without touching the camera.
    m_nMirrorV = m_nReadMode & kMirrorVBit ? 1 : 0;
    return m_nMirrorV;
}

CModel05Sdk::CModel05Sdk() : CDiskCmosOutputSdk(5) {
    InitModel(5);
    // The output size starts as the window size InitModel left.
    m_nOutWidth = m_nWidth, m_nOutHeight = m_nHeight;
}
CModel05Sdk::~CModel05Sdk() { CloseDevice(); }

int CModel05Sdk::SetMirrorH(int on) { return SetReadModeBit(kMirrorHBit, on, &m_nMirrorH); }

int CModel05Sdk::GetMirrorH() {
    m_nMirrorH = m_nReadMode & kMirrorHBit ? 1 : 0;
    return m_nMirrorH;
}

int CModel05Sdk::SetCaptureWindow(int x, int y, int w, int h, int mode) {
    if (WindowOutside(x, y, w, h, 3856, 2764) || mode < 0 || mode > 20) return DISK_REFUSED;
    RegisterAccess access(*this);
    if (!access.Paused()) return DISK_UNREACHABLE;
    m_nBinningMode = mode;
    int r = 0x200;
    m_nReadMode = 0x200;
    // Only an identified camera can read 0x3040; otherwise the base value is 0x200.
    if (Identified()) r = ReadOr(0x3040, r);
    int outW = w, outH = h;
    if (mode == 1) {
        // w / 2 + 1 is rounded down to an even number: 1001 gives 500 and 1002 gives 502. Mode 2
        // rounds w / 4 + 3 down to a multiple of four: 1000 gives 252.
        r = (r & 0xF2C3) | 0xC3, outW = (w / 2 + 1) & ~1, outH = (h / 2 + 1) & ~1;
    } else if (mode == 2) {
        r = (r & 0xF3C7) | 0x1C7, outW = (w / 4 + 3) & ~3, outH = (h / 4 + 3) & ~3;
    } else {
        // Every other mode, including 3..20, takes the unbinned pattern. From the 0x200 base the
        // three patterns give 0x241, 0x2C3 and 0x3C7.
        r = (r & 0xF241) | 0x41;
    }
    // Line length is at least 1336: a 3856-wide output gives 4110, and a 500-wide output gives
    // 1336.
    const int line = std::max(outW + 254, 1336);
    m_nX = x, m_nY = y, m_nWidth = w, m_nHeight = h;
    m_nOutWidth = outW, m_nOutHeight = outH;
    Verifying verify(*this);
    const Write first[] = {{0x0104, 1}, {0x3040, r}, {0x0344, x + 32}, {0x0348, x + w + 31},
                           {0x0346, y + 10}, {0x034A, y + h + 9}, {0x0400, 0}, {0x0404, 16},
                           {0x034C, outW}, {0x034E, outH}, {0x0342, line}, {0x0340, outH + 485},
                           {0x3010, 256}, {0x3014, 1386}, {0x3018, 0}};
    for (const Write& write : first) WriteRegister16(write.address, write.value);
    EndWindowWrites();
    // From the 0x200 base both mirror bits of the cached read mode are clear afterwards, so both
    // getters then answer 0.
    m_nReadMode = r;
    return DISK_OK;
}

CModel06Sdk::CModel06Sdk() : CDiskCmosOutputSdk(6) {
    InitModel(6);
    m_nOutWidth = m_nWidth, m_nOutHeight = m_nHeight;
}
CModel06Sdk::~CModel06Sdk() { CloseDevice(); }

int CModel06Sdk::SetCaptureWindow(int x, int y, int w, int h, int mode) {
    if (WindowOutside(x, y, w, h, 4384, 3288) || mode < 0 || mode > 20) return DISK_REFUSED;
    RegisterAccess access(*this);
    if (!access.Paused()) return DISK_UNREACHABLE;
    m_nBinningMode = mode;
    m_nX = x, m_nY = y, m_nWidth = w, m_nHeight = h;
    // Unbinned, the line is max(w, 1224) + 312 and is written doubled: width 4384 gives 4696,
    // written as 9392.
    int outW = w, outH = h, line = std::max(w, 1224) + 312, r = 0x41, xEnd = x + w + 23, yEnd = y + h - 1;
    if (mode == 1 || mode == 2) {
        const int divisor = mode == 1 ? 2 : 4;
        outW = (w + 1) / divisor, outH = (h + 1) / divisor;
        line = std::max(outW, 1224) + (mode == 1 ? 156 : 78);
        r = mode == 1 ? 0xC3 : 0x1C7;
        xEnd = x + w + 24, yEnd = y + h;
    }
    m_nOutWidth = outW, m_nOutHeight = outH;
    Verifying verify(*this);
    const Write first[] = {{0x0104, 1}, {0x3040, r}, {0x0340, outH + 143}, {0x0342, 2 * line},
                           {0x0344, x + 24}, {0x0346, y}, {0x0348, xEnd}, {0x034A, yEnd},
                           {0x034C, outW}, {0x034E, outH}, {0x0400, 0}, {0x0404, 16},
                           {0x3018, 0}, {0x3010, 148}, {0x3014, 1020}};
    for (const Write& write : first) WriteRegister16(write.address, write.value);
    EndWindowWrites();
    m_nReadMode = r;  // without the vertical flip: SetMirrorV follows
    return DISK_OK;
}

// Values never set are not sent (the camera record sets gain and exposure before a start).
int CModel06Sdk::StartCapture() {
    // Failed starts and identified cameras return here; only unidentified cameras get the resend.
    const int result = CDiskCmosOutputSdk::StartCapture();
    if (result != DISK_OK || Identified()) return result;
    dv::IClock& clock = dv::CurrentClock();
    // The resend writes gain, waits 100 ms, writes exposure and waits again. Then the vertical
    // flip is put back into the read mode the last window wrote without it; none of these results
    // are returned.
    if (m_nGain >= 0) SetGain(m_nGain & 0xFFFF);
    clock.Sleep(kStartSettleMs);
    if (m_nExposure >= 0) SetExposure(m_nExposure);
    clock.Sleep(kStartSettleMs);
    SetMirrorV(m_nMirrorV);
    return result;
}
