/*
 * Drives the two-disk camera of type 2. Each register write is split into an address sector and a
 * value sector, and both go to every drive in m_aDrives. Settings run inside RegisterAccess and
 * return DISK_UNREACHABLE, or 0, when the stream did not pause. The mirror bits, gain and exposure
 * are kept here for the getters.
 */
#include "camera/usb2/disk/Model02Sdk.h"

namespace {

// Bytes 1..3 of the command sector hold the part (0 for the address, 1 for the value), then the
// high byte, then the low byte. For example, address 0x2A gives part 0, 0x00, 0x2A.
DiskSector WriteSector(int part, int high, int low) {
    DiskSector sector{};
    sector.bytes[0] = DISK_CMD_WRITE_REGISTER;
    sector.bytes[1] = static_cast<unsigned char>(part);
    sector.bytes[2] = static_cast<unsigned char>(high & 0xFF);
    sector.bytes[3] = static_cast<unsigned char>(low & 0xFF);
    return sector;
}

constexpr int kRegMirror = 40;
constexpr int kRegExposure = 42;  // 42, 43, 44: bits 0-7, 8-15, 16-23
constexpr int kRegGain = 103;

}  // namespace

CModel02Sdk::CModel02Sdk() { InitModel(2, 2); }
CModel02Sdk::~CModel02Sdk() { CloseDevice(); }

int CModel02Sdk::WriteRegister(int address, int value) {
    // Either disk being closed fails the call before anything is sent.
    if (!IsDiskOpen(0) || !IsDiskOpen(1)) return 0;
    const DiskSector first = WriteSector(0, address >> 8, address);
    const DiskSector second = WriteSector(1, value >> 8, value);
    // Every address sector goes out before any value sector. The first failed write returns 0 at
    // once, and the later writes are not sent.
    for (const DiskSector* sector : {&first, &second})
        for (const Drive& d : m_aDrives)
            if (!WriteDiskCommand(d.handle, *sector)) return 0;
    return 1;
}

int CModel02Sdk::SetCaptureWindow(int, int, int, int, int) {
    RegisterAccess access(*this);
    if (!access.Paused()) return DISK_UNREACHABLE;
    m_nX = 0, m_nY = 0, m_nWidth = 2048, m_nHeight = 1080, m_nBinningMode = 0;
    // Register and value pairs, written in this order; their results are not checked.
    static constexpr int kWindow[][2] = {{1, 58}, {2, 4}, {3, 0}, {4, 0}, {35, 0}, {36, 0}, {37, 0}, {38, 0}};
    for (const auto& write : kWindow) WriteRegister(write[0], write[1]);
    return DISK_OK;
}

int CModel02Sdk::SetMirrorBit(int bit, int on, int* flag) {
    RegisterAccess access(*this);
    if (!access.Paused()) return DISK_UNREACHABLE;
    // With bit 2, on set and m_bMirror at 1, the bits become 3, so both mirrors are on. The write
    // result is ignored, and the flag takes on as given.
    m_bMirror = static_cast<uint8_t>(on ? (m_bMirror | bit) : (m_bMirror & ~bit));
    WriteRegister(kRegMirror, m_bMirror);
    *flag = on;
    return DISK_OK;
}

int CModel02Sdk::SetMirrorH(int on) { return SetMirrorBit(1, on, &m_nMirrorH); }
int CModel02Sdk::SetMirrorV(int on) { return SetMirrorBit(2, on, &m_nMirrorV); }

int CModel02Sdk::GetMirrorH() {
    m_nMirrorH = m_bMirror & 1;
    return m_nMirrorH;
}

int CModel02Sdk::GetMirrorV() {
    m_nMirrorV = (m_bMirror >> 1) & 1;
    return m_nMirrorV;
}

int CModel02Sdk::SetGain(int value) {
    RegisterAccess access(*this);
    if (!access.Paused()) return 0;
    m_nGain = value & 0xFFFF;
    return WriteRegister(kRegGain, m_nGain);
}

// 1 only when all three bytes went out.
int CModel02Sdk::SetExposure(int value) {
    RegisterAccess access(*this);
    if (!access.Paused()) return 0;
    m_nExposure = value;
    int written = 1;
    for (int i = 0; i < 3; ++i)
        written &= WriteRegister(kRegExposure + i, (value >> (8 * i)) & 0xFF);
    return written;
}

int CModel02Sdk::GetExposure(int* out) {
    if (m_nExposure < 0) return 0;
    if (out) *out = m_nExposure;
    return 1;
}
