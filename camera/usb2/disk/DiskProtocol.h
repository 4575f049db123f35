// The protocol of the disk-class USB 3.0 cameras (types 2..17): a camera presents itself as a
// disk and is driven by whole 512-byte sectors at three byte offsets of the raw disk. The
// signature and status sector (0x20000) tells what the drive is, whether a frame is ready and
// the replies of register reads; the command sector (0x20200) takes the start and register
// commands; the image area (0x20400) holds the frame. The cameras of a type are counted from the
// system's disk list, and a camera's drive is found by a scan of the physical drives.
//
// Every step goes through the drive and registry seams (platform/DiskDriveIo.h,
// platform/DiskEnumRegistry.h) and returns whether it succeeded; a handle that is not open fails
// every step at once. One handle carries every step; a step must not interleave with another on
// the same handle (the adapters pause their capture thread around register access); the protocol
// takes no lock.
#pragma once
#include <windows.h>

#include <cstddef>
#include <cstdint>

constexpr LONGLONG kDiskStatusOffset = 0x20000;
constexpr LONGLONG kDiskCommandOffset = 0x20200;
constexpr LONGLONG kDiskImageOffset = 0x20400;
constexpr DWORD kDiskSectorBytes = 512;

// The start of the signature text ("VELMOR USB 3.0 Camera V1.0" on the camera): only these 21
// bytes are compared.
constexpr char kDiskSignature[] = "VELMOR USB 3.0 Camera";
constexpr size_t kDiskSignatureBytes = sizeof(kDiskSignature) - 1;
static_assert(kDiskSignatureBytes == 21, "the signature compares 21 bytes");

// Bytes of the status sector.
constexpr int kDiskStatusModelIdLow = 26;
constexpr int kDiskStatusModelIdHigh = 27;
constexpr int kDiskStatusReady = 256;       // 1: a frame is ready in the image area
constexpr int kDiskStatusReply8 = 257;      // reply of an 8-bit register read
constexpr int kDiskStatusReply16Low = 258;  // reply of a 16-bit register read
constexpr int kDiskStatusReply16High = 259;

// Byte 0 of a command sector.
enum DiskCommand : unsigned char {
    DISK_CMD_START = 16,
    DISK_CMD_WRITE_REGISTER = 32,
    DISK_CMD_READ_REGISTER = 33,
};

// One sector as it goes to or comes from the disk.
struct DiskSector {
    unsigned char bytes[kDiskSectorBytes];
};
static_assert(sizeof(DiskSector) == 512, "a disk sector is 512 bytes");

constexpr int kDiskDefaultPollCount = 3000;
constexpr int kDiskMaxPollCount = 10000;
constexpr int kDiskScanDrives = 16;      // drives 0..15 (type 2 scans 32)
constexpr DWORD kDiskTextBytes = 256;    // a disk list text is read into this many bytes

// The cameras of a type in the disk list: entries whose text holds "VELMOR", "USB3.0" and the
// model string and not "DS". 0 when the list or its "Count" is missing.
int CountDiskCameras(const char* modelString);
// Whether a disk list text belongs to a camera with this model string.
bool IsDiskCameraText(const char* text, const char* modelString);

// Whether a status sector is that of a camera with this model id (21 signature bytes, id bytes).
bool IsDiskCameraSector(const DiskSector& sector, uint16_t modelId);
// The drive scan: opens "\\.\PhysicalDrive0" .. (drives - 1) in turn and keeps the handle of the
// recognised drive whose count among the recognised drives equals index; every other drive is
// closed again. INVALID_HANDLE_VALUE when no drive qualifies.
HANDLE OpenDiskCamera(uint16_t modelId, int index, int drives = kDiskScanDrives);
// Closes an open handle and marks it INVALID_HANDLE_VALUE; false when none was open.
bool CloseDiskCamera(HANDLE* handle);

bool ReadDiskStatus(HANDLE drive, DiskSector* sector);
bool WriteDiskCommand(HANDLE drive, const DiskSector& sector);
bool SendDiskStart(HANDLE drive);
// Polls the status sector up to pollCount times, back to back, for the ready flag.
bool WaitDiskFrameReady(HANDLE drive, int pollCount);
// One read of `bytes` at the image area; succeeds only when the whole size arrived.
bool ReadDiskImage(HANDLE drive, void* buffer, DWORD bytes);
// Polled frame read: the ready flag, then the image.
bool ReadDiskFramePolled(HANDLE drive, void* buffer, DWORD bytes, int pollCount);
// Direct frame read: the start command, then the image at once.
bool ReadDiskFrameDirect(HANDLE drive, void* buffer, DWORD bytes);

// Register commands. The 8-bit ones carry a 16-bit address; the 16-bit read command waits
// pauseMs between its command and the status read.
bool WriteDiskRegister8(HANDLE drive, int address, int value);
bool ReadDiskRegister8(HANDLE drive, int address, unsigned char* value);
bool WriteDiskRegisterWord(HANDLE drive, int address, int value);
bool ReadDiskRegisterWord(HANDLE drive, int address, DWORD pauseMs, uint16_t* value);

// Frame sizes. Binning modes: 1 and 17 halve width and height, 2 and 18 quarter them, 3 divides
// by 8; the transfer only shrinks in modes 1..3.
int DiskBinnedSize(int size, int mode);
DWORD DiskRoundUpToSector(DWORD bytes);
DWORD DiskTransferBytes(int width, int height, int mode);
DWORD DiskImageBytes(int width, int height, int mode);  // binned width x binned height
