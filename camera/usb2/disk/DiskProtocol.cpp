/*
 * Drives disk-class cameras that show up as physical drives: a command is one sector written at
 * the command offset, and replies and status come from the sector read at the status offset.
 * OpenDiskCamera scans drive numbers for the signature and model id in that status sector, while
 * CountDiskCameras counts matching registry disk-list texts. A frame is read from the image offset
 * either after polling the status ready byte or straight after a start command. The size helpers
 * give binned image sizes and the sector-rounded transfer size.
 */
#include "camera/usb2/disk/DiskProtocol.h"

#include <cstdio>
#include <cstring>

#include "Clock.h"
#include "DiskDriveIo.h"
#include "DiskEnumRegistry.h"
#include "WideFormat.h"

namespace {

// Both null and INVALID_HANDLE_VALUE count as no drive.
bool IsOpen(HANDLE drive) { return drive != INVALID_HANDLE_VALUE && drive != nullptr; }

bool SeekTo(HANDLE drive, LONGLONG offset) {
    return IsOpen(drive) && dv::CurrentDiskDriveIo().Seek(drive, offset);
}

// A command sector: byte 0 the command, bytes 1..3 as given, every other byte 0.
DiskSector CommandSector(unsigned char command, int b1, int b2, int b3) {
    DiskSector sector{};
    sector.bytes[0] = command;
    // The casts keep only the low byte, so 0x1234 becomes 0x34.
    sector.bytes[1] = static_cast<unsigned char>(b1);
    sector.bytes[2] = static_cast<unsigned char>(b2);
    sector.bytes[3] = static_cast<unsigned char>(b3);
    return sector;
}

unsigned char High(int value) { return static_cast<unsigned char>((value >> 8) & 0xFF); }
unsigned char Low(int value) { return static_cast<unsigned char>(value & 0xFF); }

// One disk list value as text, terminated whatever the registry holds.
bool ReadDiskText(dv::IDiskEnumRegistry& registry, HKEY key, DWORD index,
                  char (&text)[kDiskTextBytes + 1]) {
    return dv::ReadDiskListText(registry, key, index, text, kDiskTextBytes);
}

}  // namespace

bool IsDiskCameraText(const char* text, const char* modelString) {
    if (!text || !modelString || !*modelString) return false;  // no model: no camera of it
    return std::strstr(text, "VELMOR") && std::strstr(text, "USB3.0") &&
           std::strstr(text, modelString) && !std::strstr(text, "DS");
}

int CountDiskCameras(const char* modelString) {
    dv::IDiskEnumRegistry& registry = dv::CurrentDiskEnumRegistry();
    HKEY key = nullptr;
    if (registry.OpenKey(HKEY_LOCAL_MACHINE, dv::kDiskEnumKey, KEY_READ, &key) != ERROR_SUCCESS)
        return 0;
    DWORD count = 0, size = sizeof(count);
    if (registry.QueryValue(key, "Count", nullptr, reinterpret_cast<BYTE*>(&count), &size) !=
        ERROR_SUCCESS) {
        registry.CloseKey(key);
        return 0;
    }
    int found = 0;
    char text[kDiskTextBytes + 1];
    for (DWORD index = 0; index < count; ++index)
        if (ReadDiskText(registry, key, index, text) && IsDiskCameraText(text, modelString))
            ++found;
    registry.CloseKey(key);
    return found;
}

bool IsDiskCameraSector(const DiskSector& sector, uint16_t modelId) {
    // Model 0x0250 matches only a status sector with the signature, 0x50 in the low-id byte and
    // 0x02 in the high-id byte.
    return std::memcmp(sector.bytes, kDiskSignature, kDiskSignatureBytes) == 0 &&
           sector.bytes[kDiskStatusModelIdLow] == Low(modelId) &&
           sector.bytes[kDiskStatusModelIdHigh] == High(modelId);
}

HANDLE OpenDiskCamera(uint16_t modelId, int index, int drives) {
    dv::IDiskDriveIo& io = dv::CurrentDiskDriveIo();
    int recognised = 0;
    // Drives are tried from number 0; index counts only recognised drives, so index 1 is the
    // second match. Every drive that is not returned is closed; the returned one stays open for
    // CloseDiskCamera.
    for (int number = 0; number < drives; ++number) {
        wchar_t name[40];
        dv::FormatWide(name, L"\\\\.\\PhysicalDrive%d", number);
        HANDLE drive = io.Open(name);
        if (!IsOpen(drive)) continue;
        DiskSector sector;
        if (ReadDiskStatus(drive, &sector) && IsDiskCameraSector(sector, modelId)) {
            if (recognised == index) return drive;
            ++recognised;
        }
        io.Close(drive);
    }
    return INVALID_HANDLE_VALUE;
}

bool CloseDiskCamera(HANDLE* handle) {
    if (!handle || !IsOpen(*handle)) return false;
    dv::CurrentDiskDriveIo().Close(*handle);
    *handle = INVALID_HANDLE_VALUE;
    return true;
}

bool ReadDiskStatus(HANDLE drive, DiskSector* sector) {
    if (!sector || !SeekTo(drive, kDiskStatusOffset)) return false;
    DWORD done = 0;
    // A short read counts as failure, as does a short write in WriteDiskCommand.
    return dv::CurrentDiskDriveIo().Read(drive, sector->bytes, kDiskSectorBytes, &done) &&
           done == kDiskSectorBytes;
}

bool WriteDiskCommand(HANDLE drive, const DiskSector& sector) {
    if (!SeekTo(drive, kDiskCommandOffset)) return false;
    DWORD done = 0;
    return dv::CurrentDiskDriveIo().Write(drive, sector.bytes, kDiskSectorBytes, &done) &&
           done == kDiskSectorBytes;
}

bool SendDiskStart(HANDLE drive) { return WriteDiskCommand(drive, CommandSector(DISK_CMD_START, 0, 0, 0)); }

bool WaitDiskFrameReady(HANDLE drive, int pollCount) {
    DiskSector sector;
    // A pollCount of 0 or less returns false without reading; polls follow each other with no
    // pause, and a failed status read ends the wait.
    for (int poll = 0; poll < pollCount; ++poll) {
        if (!ReadDiskStatus(drive, &sector)) return false;
        if (sector.bytes[kDiskStatusReady] == 1) return true;
    }
    return false;
}

bool ReadDiskImage(HANDLE drive, void* buffer, DWORD bytes) {
    if (!buffer || !SeekTo(drive, kDiskImageOffset)) return false;
    DWORD done = 0;
    return dv::CurrentDiskDriveIo().Read(drive, buffer, bytes, &done) && done == bytes;
}

bool ReadDiskFramePolled(HANDLE drive, void* buffer, DWORD bytes, int pollCount) {
    return WaitDiskFrameReady(drive, pollCount) && ReadDiskImage(drive, buffer, bytes);
}

bool ReadDiskFrameDirect(HANDLE drive, void* buffer, DWORD bytes) {
    // No ready poll: the image is read as soon as the start sector is written.
    return SendDiskStart(drive) && ReadDiskImage(drive, buffer, bytes);
}

bool WriteDiskRegister8(HANDLE drive, int address, int value) {
    return WriteDiskCommand(
        drive, CommandSector(DISK_CMD_WRITE_REGISTER, High(address), Low(address), Low(value)));
}

bool ReadDiskRegister8(HANDLE drive, int address, unsigned char* value) {
    DiskSector sector;
    if (!WriteDiskCommand(drive,
                          CommandSector(DISK_CMD_READ_REGISTER, High(address), Low(address), 0)) ||
        !ReadDiskStatus(drive, &sector))
        return false;
    // The value pointer may be null, in which case the command is sent and the reply discarded.
    if (value) *value = sector.bytes[kDiskStatusReply8];
    return true;
}

bool WriteDiskRegisterWord(HANDLE drive, int address, int value) {
    // The address goes in a sector with byte 1 set to 0 and the value in one with byte 1 set to 1;
    // the value sector is sent only after the address sector was written.
    return WriteDiskCommand(drive, CommandSector(DISK_CMD_WRITE_REGISTER, 0, High(address),
                                                 Low(address))) &&
           WriteDiskCommand(drive,
                            CommandSector(DISK_CMD_WRITE_REGISTER, 1, High(value), Low(value)));
}

bool ReadDiskRegisterWord(HANDLE drive, int address, DWORD pauseMs, uint16_t* value) {
    if (!WriteDiskCommand(drive,
                          CommandSector(DISK_CMD_READ_REGISTER, 0, High(address), Low(address))))
        return false;
    // The pause falls between the command and the status read; a pause of 0 reads at once.
    if (pauseMs) dv::CurrentClock().Sleep(pauseMs);
    DiskSector sector;
    if (!ReadDiskStatus(drive, &sector)) return false;
    if (value)
        *value = static_cast<uint16_t>(sector.bytes[kDiskStatusReply16Low] |
                                       sector.bytes[kDiskStatusReply16High] << 8);
    return true;
}

int DiskBinnedSize(int size, int mode) {
    // Integer division truncates, so width 1001 in mode 1 gives 500; any unlisted mode, 0
    // included, leaves the size as it is.
    switch (mode) {
    case 1:
    case 17:
        return size / 2;
    case 2:
    case 18:
        return size / 4;
    case 3:
        return size / 8;
    default:
        return size;
    }
}

DWORD DiskRoundUpToSector(DWORD bytes) {
    // An exact multiple of kDiskSectorBytes is unchanged and 0 stays 0; any remainder adds one
    // more sector.
    return (bytes + kDiskSectorBytes - 1) / kDiskSectorBytes * kDiskSectorBytes;
}

DWORD DiskTransferBytes(int width, int height, int mode) {
    // Only modes 1..3 shrink the transfer size; 17 and 18 count here as unbinned, while
    // DiskImageBytes bins them. Sensor 2592 x 1944 in mode 1 gives 1296 x 972 = 1259712 bytes
    // before rounding.
    const int m = mode >= 1 && mode <= 3 ? mode : 0;
    const DWORD w = static_cast<DWORD>(DiskBinnedSize(width, m));
    const DWORD h = static_cast<DWORD>(DiskBinnedSize(height, m));
    return DiskRoundUpToSector(w * h);
}

DWORD DiskImageBytes(int width, int height, int mode) {
    // Unlike the transfer size, the image size is not rounded to sectors.
    return static_cast<DWORD>(DiskBinnedSize(width, mode)) *
           static_cast<DWORD>(DiskBinnedSize(height, mode));
}
