/*
 * Drives three small CMOS camera models (74, 76 and 77) over a shared USB2 layer. Selecting a
 * device opens it through OpenForSelection, sends the init command, runs the model's startup
 * program through RunStartupProgram (which receives the model itself), and then sets a default
 * capture window that allocates the frame-buffer ring. Each register access opens its own
 * DeviceHandle, which is closed at scope exit, and reads hold m_ReplyLock while the reply comes
 * back. Model 74 uses 8-bit registers, model 76 uses 16-bit paged registers, and model 77 keeps a
 * local copy of its control word in place of reading it back. Model 76 also turns frames into BGR
 * or packed raw rows, bounded by m_nSlotSize.
 */
#include "camera/usb2/FirstLineSmallCmosModels.h"

#include <windows.h>

#include <algorithm>
#include <cstring>

#include "camera/usb2/FirstLineStartupPrograms.h"

namespace {

// Every AllocFrameBuffers call below asks for a ring of this many buffers.
constexpr int kRingCount = 10;

// Type 74.
constexpr int kWidth74 = 1600, kHeight74 = 1200;
// The exposure of model 74 is split over two registers: the high 8 bits go in 0x10 and the low 3
// bits in 0x04.
constexpr int kReg74Gain = 0x00, kReg74ExposureLow = 0x04, kReg74Exposure = 0x10;
constexpr int kReg74Clock = 0x11, kReg74Mode = 0x12;
// The bit in the mode register that turns on halving (skip 1).
constexpr int kSkipBit74 = 0x40;

// Type 76.
constexpr int kWidth76 = 1600, kHeight76 = 1200, kSensorWidth76 = 1668, kSensorHeight76 = 1248;
// Writing this register selects the page, which is the high byte of a 16-bit address, before each
// model 76 access.
constexpr int kRegPage = 0xF0;
constexpr int kReg76Exposure = 0x09, kReg76ReadMode = 0x20, kReg76Gain = 0x2F;
// The four colour gain registers 0x2B to 0x2E, each holding 7 bits (0..127).
constexpr int kFirstColour76 = 0x2B, kLastColour76 = 0x2E, kColourMax76 = 127;
// An indirect pair: the variable number is written to 0x1C6, and its value is then read and
// written through 0x1C8.
constexpr int kReg76Variable = 0x1C6, kReg76Data = 0x1C8;
constexpr int kAwbVariable = 0xA102, kAwbBit = 0x04;
// Where the YUV pixels lie in a frame: from byte 4252, rows of 2W + 1048 bytes.
constexpr size_t kYuvFirstByte = 4252;
// Example: W = 1600 gives a pitch of 3200 + 1048 = 4248 bytes, so row r starts at 4252 + r * 4248.
constexpr size_t kYuvRowExtra = 1048;

// Type 77.
constexpr int kSize77 = 248;
// Written to register 0 before the startup program, so it also becomes the first cached control
// word.
constexpr int kStartupWord77 = 0x401;
constexpr int kLineTagOffset77 = -9;
constexpr int kBayerStart77 = 3;
constexpr int kColourModeUserAddress = 5;

// Keeps the low 8 bits: 0x1C6 gives 0xC6 and 0x2F5 gives 0xF5.
unsigned char Byte(int value) { return static_cast<unsigned char>(value & 0xFF); }

// The device of one exchange, closed when the exchange ends.
class DeviceHandle {
public:
    // OpenDriver fills m_handle. Because copying is deleted, each open handle is closed exactly
    // once, by its own destructor.
    explicit DeviceHandle(const char* path) { OpenDriver(&m_handle, path); }
    ~DeviceHandle() { CloseDriver(&m_handle); }
    DeviceHandle(const DeviceHandle&) = delete;
    DeviceHandle& operator=(const DeviceHandle&) = delete;
    explicit operator bool() const { return m_handle != nullptr; }
    HANDLE get() const { return m_handle; }

private:
    HANDLE m_handle = nullptr;
};

// In-range values are truncated, not rounded: 254.7 gives 254, 300 gives 255 and -3 gives 0.
unsigned char Clamp255(double value) {
    if (value > 255.0) return 255;
    if (value < 0.0) return 0;
    return static_cast<unsigned char>(static_cast<int>(value));
}

}  // namespace

// ---- shared ----------------------------------------------------------------------------------

int CSmallCmosSdk::OpenForSelection(int deviceNumber) {
    // Sets up the device number and path first. The probe open below then checks that the path
    // really opens, and the handle is closed again at once.
    const int opened = OpenDevice(deviceNumber);
    if (opened != USB2_OK) return opened;
    // A device that does not open cannot be set up: the selection fails rather than report a
    // window on nothing.
    DeviceHandle probe(m_szDevicePath);
    return probe ? USB2_OK : USB2_OPEN_FAILED;
}

// The window must be at least 4 x 3 and lie wholly inside the limits. For example, x = 100 with
// width 1500 fits a 1600-wide limit exactly, while width 1501 does not.
bool CSmallCmosSdk::WindowFits(int x, int y, int width, int height, int skip, int maxWidth,
                               int maxHeight, int maxSkip) const {
    return x >= 0 && y >= 0 && width >= 4 && height >= 3 && x + width <= maxWidth &&
           y + height <= maxHeight && skip >= 0 && skip <= maxSkip;
}

void CSmallCmosSdk::StoreWindow(int x, int y, int width, int height, int skip) {
    m_nWindowX = x, m_nWindowY = y, m_nWindowWidth = width, m_nWindowHeight = height;
    m_nSkipMode = skip;
}

// The handle lives in an inner scope, so it is closed before SelectDevice reopens the device. The
// result is 1 whenever the open succeeded, whatever SendPacket returned.
int CSmallCmosSdk::SendClockAndReselect(int selection) {
    int opened = 0;
    {
        DeviceHandle device(m_szDevicePath);
        if (device) {
            opened = 1;
            DriverPacket packet{};
            packet.bytes[0] = USB2_CMD_WRITE_CLOCK;
            packet.bytes[1] = selection ? 1 : 0;
            SendPacket(device.get(), kUsb2PipeCommand, kDriverPacketBytes, packet.bytes);
        }
    }
    SelectDevice(m_nDeviceNumber);
    return opened;
}

// Any nonzero reply byte is reported as 1. If the exchange fails, *selection is left untouched and
// 0 is returned.
int CSmallCmosSdk::ReadClockByte(unsigned char* selection) {
    DriverPacket request{}, reply{};
    request.bytes[0] = USB2_CMD_READ_CLOCK;
    if (!ExchangeCommand(request, reply)) return 0;
    if (selection) *selection = reply.bytes[0] != 0 ? 1 : 0;
    return 1;
}

// ---- 74 ----------------------------------------------------------------------------------------

CModel74Sdk::CModel74Sdk() {
    m_bSecondPair = m_bSyncSecondPair = 1;
    InitModel(74);
}
CModel74Sdk::~CModel74Sdk() = default;

int CModel74Sdk::InitSensor() { return startup::RunStartupProgram(startup::Program74(), *this) ? 1 : 0; }

// The second argument is ignored. Unlike model 76, model 74 reruns the init command and the
// startup program on every selection.
int CModel74Sdk::SelectDevice(int deviceNumber, int) {
    const int opened = OpenForSelection(deviceNumber);
    if (opened != USB2_OK) return opened;
    SendInitCommand();
    InitSensor();
    SetCaptureWindow(0, 0, kWidth74, kHeight74, 0);
    return USB2_OK;
}

// Every entry first takes byte as its default and as its readable and writable flags. Listed
// addresses then override their own entries, and any address outside the table is skipped.
void CModel74Sdk::ProgramFill(int byte, std::span<const startup::AccessDefault> entries) {
    const auto b = static_cast<uint8_t>(byte);
    m_Access.fill({b, b, b});
    for (const startup::AccessDefault& e : entries)
        if (e.address < m_Access.size())
            m_Access[e.address] = {static_cast<uint8_t>(e.defaultValue), e.readable, e.writable};
}

// Only the WriteColorGain operation is handled here. Every other operation returns 0.
int CModel74Sdk::ProgramOperation(startup::Op op, int a, int v) {
    return op == startup::Op::WriteColorGain ? WriteColorGain(a, v) : 0;
}

int CModel74Sdk::ReadRegister(int address, int* value) {
    // The address is masked to 8 bits, so 0x110 reaches register 0x10. An entry not marked
    // readable fails without any USB traffic.
    const int a = address & 0xFF;
    if (!m_Access[a].readable) return 0;
    DeviceHandle device(m_szDevicePath);
    if (!device) return 0;
    unsigned char reply = 0;
    // The lock is taken after the open and held until return, so the packet read and its reply are
    // not interleaved with another reader's.
    std::lock_guard<std::mutex> replies(m_ReplyLock);
    if (ReadRegisterPacket(device.get(), a, &reply, 1) != USB2_OK) {
        if (value) *value = 0;
        return 0;
    }
    if (value) *value = reply;
    return 1;
}

int CModel74Sdk::WriteRegister(int address, int value) {
    const int a = address & 0xFF;
    if (!m_Access[a].writable) return 0;
    DeviceHandle device(m_szDevicePath);
    const unsigned char bytes[2] = {Byte(a), Byte(value)};
    // The short-circuit means no packet is sent when the open failed, and 0 is returned.
    return device && WriteRegisterPacket(device.get(), 2, bytes) == USB2_OK ? 1 : 0;
}

// A failed read and a register that really holds 0 both give 0.
int CModel74Sdk::ReadOr0(int address) {
    int value = 0;
    return ReadRegister(address, &value) ? value : 0;
}

// Subsampling by 2 (skip 1) halves the frame the camera sends; skips 2 and 3 are taken as 0.
// A window whose buffers cannot be allocated is refused with the allocation's code.
int CModel74Sdk::SetCaptureWindow(int x, int y, int width, int height, int skip) {
    if (!WindowFits(x, y, width, height, skip, kWidth74, kHeight74, 3)) return USB2_BAD_WINDOW;
    const bool half = skip == 1;
    // The skip bit is cleared and the other bits are kept. If the read fails, the whole mode is
    // written as 0 or 0x40.
    const int mode = ReadOr0(kReg74Mode) & ~kSkipBit74;
    WriteRegister(kReg74Mode, half ? mode | kSkipBit74 : mode);
    // For halving, the line length is 974, the line offset x + 167, the frame 610 lines, the start
    // line y + 5, and the picture is width/2 by height/2. For example, 1600 x 1200 becomes 800 x
    // 600. Skips 2 and 3 take the full-size branch.
    const int result = half ? AllocFrameBuffers(974, x + 167, width / 2, 610, y + 5, height / 2,
                                                kRingCount)
                            : AllocFrameBuffers(kWidth74, x, width, kHeight74, y, height, kRingCount);
    if (result != USB2_OK) return result;
    StoreWindow(x, y, width, height, skip);
    // The Bayer phase is recomputed for the new window, after StoreWindow has recorded it.
    m_nBayerStart = GetBayerPhase();
    return USB2_OK;
}

// The 11-bit exposure: bits 3-10 in register 0x10, bits 0-2 in bits 0-2 of register 4.
int CModel74Sdk::SetExposure(int value) {
    // Example: value 1003 puts 125 (1003 >> 3) in 0x10 and 3 in the low bits of 0x04. The high
    // part is written first, so a failed read of 0x04 leaves it already changed.
    if (!WriteRegister(kReg74Exposure, (value >> 3) & 0xFF)) return 0;
    int low = 0;
    if (!ReadRegister(kReg74ExposureLow, &low)) return 0;
    return WriteRegister(kReg74ExposureLow, (low & ~7) | (value & 7));
}

int CModel74Sdk::GetExposure() {
    int high = 0, low = 0;
    if (!ReadRegister(kReg74Exposure, &high) || !ReadRegister(kReg74ExposureLow, &low)) return 0;
    // The reverse of SetExposure: 125 * 8 + 3 = 1003.
    return high * 8 + (low & 7);
}

int CModel74Sdk::GetDefaultExposure() {
    return GetRegisterDefault(kReg74Exposure) * 8 + (GetRegisterDefault(kReg74ExposureLow) & 7);
}

// The gain has 6 bits, so 70 is written as 6.
int CModel74Sdk::SetGain(int value) { return WriteRegister(kReg74Gain, value & 63); }
int CModel74Sdk::GetGain() { return ReadOr0(kReg74Gain); }

int CModel74Sdk::SetClock(int selection) {
    // Bit 7 is always set, and bit 0 carries the selection.
    return WriteRegister(kReg74Clock, selection ? 0x81 : 0x80);
}

int CModel74Sdk::GetClock(unsigned char* selection) {
    int value = 0;
    if (!ReadRegister(kReg74Clock, &value)) return 0;
    // Any of the low 6 bits being set reports selection 1.
    if (selection) *selection = (value & 0x3F) != 0 ? 1 : 0;
    return 1;
}

// Handles 10-bit colour gains. Which 0 puts the high 8 bits in register 2 and the low 2 bits in
// bits 0-1 of register 3. Which 1 uses register 1 and bits 2-3. Register 3 is read once, before
// either write.
int CModel74Sdk::WriteColorGain(int which, int value) {
    const int r3 = ReadOr0(3);
    if (which == 0) {
        if (!WriteRegister(2, (value >> 2) & 0xFF)) return 0;
        return WriteRegister(3, (r3 & ~3) | (value & 3));
    }
    if (which == 1) {
        // Example: 0x2F5 writes 0xBD to register 1 and puts 1 * 4 into bits 2-3 of register 3.
        // Both writes are tried even if the first one fails.
        const int high = WriteRegister(1, (value >> 2) & 0xFF);
        const int low = WriteRegister(3, (r3 & ~0x0C) | ((value & 3) * 4));
        return high && low ? 1 : 0;
    }
    return 0;
}

// ---- 76 ----------------------------------------------------------------------------------------

CModel76Sdk::CModel76Sdk() {
    m_bSecondPair = m_bSyncSecondPair = 1;
    // Until a startup program refills it, every register has the default 0x0101 and is both
    // readable and writable.
    m_Access.fill({0x0101, 1, 1});
    m_nScanMode = 3;
    m_bProbeDone = 1;
    InitModel(76);
}
CModel76Sdk::~CModel76Sdk() = default;

int CModel76Sdk::InitSensor() {
    m_Access.fill({0x0101, 1, 1});
    return startup::RunStartupProgram(startup::Program76(), *this) ? 1 : 0;
}

// Accepts 0 through kMaxDeviceCount inclusive and returns the first-use flag set by SelectDevice.
int CModel76Sdk::IsDeviceInitialised(int deviceNumber) const {
    if (deviceNumber < 0 || deviceNumber > kMaxDeviceCount) return 0;
    return m_FirstUse[deviceNumber];
}

// The first-use flags cover every number a path is built for, 8 included.
int CModel76Sdk::SelectDevice(int deviceNumber, int) {
    const int opened = OpenForSelection(deviceNumber);
    if (opened != USB2_OK) return opened;
    // The init command and startup program run only on the first selection of each number. Later
    // selections keep the sensor's registers and only reset the window and the scan mode.
    if (!m_FirstUse[deviceNumber]) {
        SendInitCommand();
        InitSensor();
        m_FirstUse[deviceNumber] = 1;
    }
    SetCaptureWindow(0, 0, kWidth76, kHeight76, 0);
    m_nScanMode = 3;
    return USB2_OK;
}

int CModel76Sdk::IsDeviceAvailable(int deviceNumber) {
    // Unlike IsDeviceInitialised, this accepts only 0 to kMaxDeviceCount - 1. Probing happens at
    // most once while m_bProbeDone stays clear.
    if (deviceNumber < 0 || deviceNumber >= kMaxDeviceCount) return 0;
    if (!m_bProbeDone) {
        ProbeDevices();
        m_bProbeDone = 1;
    }
    return m_ProbeFlags[deviceNumber];
}

void CModel76Sdk::ProgramFill(int byte, std::span<const startup::AccessDefault> entries) {
    const auto b = static_cast<uint8_t>(byte);
    // The fill byte is repeated in both halves of the 16-bit default, so 0x01 gives 0x0101.
    m_Access.fill({static_cast<uint16_t>(b << 8 | b), b, b});
    for (const startup::AccessDefault& e : entries)
        if (e.address < m_Access.size()) m_Access[e.address] = {e.defaultValue, e.readable, e.writable};
}

int CModel76Sdk::GetRegisterDefault(int address) const {
    // The address is masked to 16 bits. Anything outside the table gives 0.
    const unsigned a = static_cast<unsigned>(address) & 0xFFFF;
    return a < m_Access.size() ? m_Access[a].defaultValue : 0;
}

namespace {
int SelectPage(HANDLE device, int address) {
    // Sends register 0xF0 with high byte 0 and low byte equal to the address's high byte, so 0x1C6
    // selects page 1.
    const unsigned char page[3] = {Byte(kRegPage), 0, Byte(address >> 8)};
    return WriteRegisterPacket(device, 3, page);
}
}  // namespace

int CModel76Sdk::WriteRegister(int address, int value) {
    DeviceHandle device(m_szDevicePath);
    if (!device) return 0;
    // The result of the page write is ignored. Writes on this model check no access flags.
    SelectPage(device.get(), address);
    // The value is sent high byte first, after the low byte of the address.
    const unsigned char bytes[3] = {Byte(address), Byte(value >> 8), Byte(value)};
    return WriteRegisterPacket(device.get(), 3, bytes) == USB2_OK ? 1 : 0;
}

int CModel76Sdk::ReadRegister(int address, int* value) {
    const unsigned a = static_cast<unsigned>(address) & 0xFFFF;
    if (a >= m_Access.size() || !m_Access[a].readable) return 0;
    DeviceHandle device(m_szDevicePath);
    if (!device) return 0;
    SelectPage(device.get(), static_cast<int>(a));
    unsigned char reply[2] = {};
    std::lock_guard<std::mutex> replies(m_ReplyLock);
    if (ReadRegisterPacket(device.get(), static_cast<int>(a & 0xFF), reply, 2) != USB2_OK) {
        if (value) *value = 0;
        return 0;
    }
    // The reply is big-endian: {0x01, 0x02} gives 258.
    if (value) *value = reply[0] * 256 + reply[1];
    return 1;
}

int CModel76Sdk::ReadOr0(int address) {
    int value = 0;
    return ReadRegister(address, &value) ? value : 0;
}

namespace {
// The frame of a subsampling: line length, line offset, frame lines and start line for a
// picture of w x h.
struct Layout76 {
    // lineLength and lineOffset are counted in samples, and frameLines and startLine are counted
    // in lines.
    int lineLength, lineOffset, frameLines, startLine;
};
Layout76 LayoutOf76(int skip, int w, int h) {
    switch (skip) {
    case 1: return {364, 22, h + 2, 2};
    case 2: return {370, -150, h + 3, 3};
    default: return {w + 524, 0, h, 0};
    }
}
}  // namespace

int CModel76Sdk::SetCaptureWindow(int x, int y, int width, int height, int skip) {
    if (!WindowFits(x, y, width, height, skip, kSensorWidth76, kSensorHeight76, 2))
        return USB2_BAD_WINDOW;
    // The divisor is 2 for skip 1, 4 for skip 2 and 1 otherwise. For example, width 1600 at skip 2
    // gives w = 400, which is over 370 and so refused, while 1400 gives 350, which fits.
    const int d = skip == 1 ? 2 : skip == 2 ? 4 : 1;
    const int w = width / d, h = height / d;
    const Layout76 layout = LayoutOf76(skip, w, h);
    // A subsampled line holds 364 or 370 samples: a wider picture does not fit.
    if (w > layout.lineLength) return USB2_BAD_WIDTH;
    // 0xFFC3 clears bits 2-5, the skip field. Skip 1 sets 0x0C and skip 2 sets 0x30.
    int mode = ReadOr0(kReg76ReadMode) & 0xFFC3;
    if (skip == 1) mode |= 0x0C;
    if (skip == 2) mode |= 0x30;
    // The mode is written before allocation, so a failed allocation leaves the sensor in the new
    // mode while the stored window stays as it was.
    WriteRegister(kReg76ReadMode, mode);
    const int result = AllocFrameBuffers(layout.lineLength, layout.lineOffset, w,
                                         layout.frameLines, layout.startLine, h, kRingCount);
    if (result != USB2_OK) return result;
    StoreWindow(x, y, width, height, skip);
    return USB2_OK;
}

int CModel76Sdk::SetExposure(int value) { return WriteRegister(kReg76Exposure, value); }
int CModel76Sdk::GetExposure() { return ReadOr0(kReg76Exposure); }
int CModel76Sdk::SetGain(int value) { return WriteRegister(kReg76Gain, value & 0xFF); }
int CModel76Sdk::GetGain() { return ReadOr0(kReg76Gain) & 0xFF; }

namespace {
bool IsColour76(int reg) { return reg >= kFirstColour76 && reg <= kLastColour76; }
// Stores the value only when out is non-null, and always reports success.
int Answer(int* out, int value) {
    if (out) *out = value;
    return 1;
}
}  // namespace

int CModel76Sdk::SetColorGain(int colourRegister, int value) {
    if (!IsColour76(colourRegister)) return 0;
    // The gain is kept to 7 bits, so 200 is written as 72.
    return WriteRegister(colourRegister, value & 0x7F);
}

int CModel76Sdk::ReadColorGain(int colourRegister, int* value) {
    if (!IsColour76(colourRegister)) return 0;
    int read = 0;
    if (!ReadRegister(colourRegister, &read)) return 0;
    return Answer(value, read & 0x7F);
}

int CModel76Sdk::GetColorGainMin(int colourRegister, int* value) {
    return IsColour76(colourRegister) ? Answer(value, 0) : 0;
}

int CModel76Sdk::GetColorGainMax(int colourRegister, int* value) {
    return IsColour76(colourRegister) ? Answer(value, kColourMax76) : 0;
}

int CModel76Sdk::GetDefaultColorGain(int colourRegister, int* value) {
    return IsColour76(colourRegister) ? Answer(value, GetRegisterDefault(colourRegister) & 0x7F) : 0;
}

int CModel76Sdk::SetAutoWhiteBalance(int on) {
    // Selects the white-balance variable, then read-modifies-writes only its enable bit through
    // the data register.
    WriteRegister(kReg76Variable, kAwbVariable);
    const int data = ReadOr0(kReg76Data);
    return WriteRegister(kReg76Data, on ? data | kAwbBit : data & ~kAwbBit);
}

int CModel76Sdk::SetMirrorBit(int bit, int on) {
    const int mode = ReadOr0(kReg76ReadMode);
    // Only on == 1 sets the bit, and any other value clears it. The result is always 0, whatever
    // the writes returned.
    WriteRegister(kReg76ReadMode, on == 1 ? mode | bit : mode & ~bit);
    return 0;
}

int CModel76Sdk::SetMirrorH(int on) {
    m_bMirrorH = on;
    return SetMirrorBit(0x02, on);
}

int CModel76Sdk::SetMirrorV(int on) {
    m_bMirrorV = on;
    return SetMirrorBit(0x01, on);
}

// The mode is only stored, and the second argument is ignored. No register is written.
int CModel76Sdk::SetTriggerMode(int mode, int) {
    m_nTriggerMode = mode;
    return 1;
}

int CModel76Sdk::SetBitMode16(int on) {
    m_bBitMode16 = on ? 1 : 0;
    return 1;
}

int CModel76Sdk::DeinterlaceFullToRgb(void* destination, const unsigned char* frame, int colour,
                                      int) {
    return ConvertYuvToRgb(destination, frame, colour);
}

int CModel76Sdk::DeinterlaceRaw(void* destination, const unsigned char* frame) {
    return CopyRawWindow(destination, frame);
}

// YUV 4:2:2, two bytes a pixel (chroma, then luma), one layout in every skip mode. Rows that
// lie past the end of the frame slot come out black: nothing is read outside the slot.
int CModel76Sdk::ConvertYuvToRgb(void* destination, const unsigned char* frame, int colour) {
    if (!destination || !frame) return USB2_NO_BUFFER;
    const int w = m_nPictureWidth, lines = m_nPictureLines;
    const size_t rowBytes = static_cast<size_t>(w) * 2;
    const size_t pitch = rowBytes + kYuvRowExtra;
    // A negative slot size counts as 0, which makes every row black.
    const size_t slot = static_cast<size_t>(std::max(m_nSlotSize, 0));
    auto* out = static_cast<unsigned char*>(destination);
    for (int r = 0; r < lines; ++r, out += static_cast<size_t>(w) * 3) {
        const size_t start = kYuvFirstByte + static_cast<size_t>(r) * pitch;
        if (start + rowBytes > slot) {
            std::memset(out, 0, static_cast<size_t>(w) * 3);
            continue;
        }
        const unsigned char* p = frame + start;
        for (int c = 0; c < w; ++c) {
            // Odd bytes hold luma and even bytes hold chroma.
            const int y = p[2 * c + 1];
            unsigned char* bgr = out + 3 * c;
            if (!colour) {
                bgr[0] = bgr[1] = bgr[2] = static_cast<unsigned char>(y);
                continue;
            }
            // Each even/odd pixel pair shares its chroma: u comes from the even pixel's byte and v
            // from the next pixel's. When w is odd, the last pixel has no partner and takes v = 0.
            const int pair = c & ~1;
            const double u = p[2 * pair] - 128;
            const double v = pair + 1 < w ? p[2 * pair + 2] - 128 : 0;
            // The output is in BGR order, three bytes a pixel, so red goes to index 2.
            bgr[2] = Clamp255(y + 1.14 * v);
            bgr[1] = Clamp255(y - 0.395 * u - 0.581 * v);
            bgr[0] = Clamp255(y + 2.032 * u);
        }
    }
    return USB2_OK;
}

// The picture samples of each line, rows packed; lines that would reach past the slot stay 0.
int CModel76Sdk::CopyRawWindow(void* destination, const unsigned char* frame) {
    if (!destination || !frame) return USB2_NO_BUFFER;
    // Each sample is 2 bytes in 16-bit mode and 1 byte otherwise.
    const size_t bps = m_bBitMode16 ? 2 : 1;
    const size_t rowBytes = static_cast<size_t>(m_nPictureWidth) * bps;
    const size_t slot = static_cast<size_t>(std::max(m_nSlotSize, 0));
    auto* out = static_cast<unsigned char*>(destination);
    for (int i = 0; i < m_nPictureLines; ++i, out += rowBytes) {
        const long long sample = static_cast<long long>(m_nFirstLine + i) * m_nLineLength +
                                 m_nLineOffset;
        const long long start = sample * static_cast<long long>(bps);
        // A negative offset such as -150 can give a negative start. Such rows are zeroed, just
        // like rows that run past the slot.
        if (start < 0 || static_cast<size_t>(start) + rowBytes > slot) {
            std::memset(out, 0, rowBytes);
            continue;
        }
        std::memcpy(out, frame + start, rowBytes);
    }
    return USB2_OK;
}

// ---- 77 ----------------------------------------------------------------------------------------

CModel77Sdk::CModel77Sdk() {
    m_bSecondPair = m_bSyncSecondPair = 0;
    m_nLineTagOffset = kLineTagOffset77;
    InitModel(77);
}
CModel77Sdk::~CModel77Sdk() = default;

int CModel77Sdk::InitSensor() { return startup::RunStartupProgram(startup::Program77(), *this) ? 1 : 0; }

int CModel77Sdk::SelectDevice(int deviceNumber, int) {
    const int opened = OpenForSelection(deviceNumber);
    if (opened != USB2_OK) return opened;
    SendInitCommand();
    // Seeds the control word before the startup program runs.
    WriteRegister(0, kStartupWord77);
    InitSensor();
    SetCaptureWindow(0, 0, kSize77, kSize77, 0);
    // The mirror flags are cleared on every selection.
    m_bMirrorH = m_bMirrorV = 0;
    return USB2_OK;
}

int CModel77Sdk::SetCaptureWindow(int x, int y, int width, int height, int skip) {
    if (!WindowFits(x, y, width, height, skip, kSize77, kSize77, 3)) return USB2_BAD_WINDOW;
    const int result = AllocFrameBuffers(506, 251, width, 251, 1, height, kRingCount);
    if (result != USB2_OK) return result;
    StoreWindow(x, y, width, height, skip);
    m_nBayerStart = kBayerStart77;
    return USB2_OK;
}

int CModel77Sdk::WriteRegister(int address, int value) {
    // The cached word is updated before the open, so it changes even when the write fails.
    m_nControlWord = value & 0xFFFF;
    DeviceHandle device(m_szDevicePath);
    const unsigned char bytes[3] = {Byte(address), Byte(value >> 8), Byte(value)};
    return device && WriteRegisterPacket(device.get(), 3, bytes) == USB2_OK ? 1 : 0;
}

// Whatever the address, this returns the last value written to any register.
int CModel77Sdk::ReadRegister(int, int* value) {
    if (value) *value = m_nControlWord;
    return 1;
}

int CModel77Sdk::SetExposure(int value) {
    // Replaces the low 8 bits: a word of 0x401 with exposure 0x80 becomes 0x480.
    return WriteRegister(0, (m_nControlWord & ~0xFF) | (value & 0xFF));
}

int CModel77Sdk::SetGain(int value) {
    // The gain lives in bits 8-9: a word of 0x401 with gain 2 becomes 0x201.
    return WriteRegister(0, (m_nControlWord & ~0x300) | ((value & 3) << 8));
}

int CModel77Sdk::SetMirrorH(int on) {
    m_bMirrorH = on;
    // The flag is only stored and 0 is returned. The device is not touched.
    return 0;
}

int CModel77Sdk::SetMirrorV(int on) {
    m_bMirrorV = on;
    return 0;
}

int CModel77Sdk::SetColorMode(int mode) {
    if (mode != 0 && mode != 1) return 0;
    // The stored value is the inverse (mode 0 writes 1, mode 1 writes 0). m_nColorMode changes
    // only after the write succeeds.
    if (!WriteUserData(kColourModeUserAddress, mode == 0 ? 1 : 0)) return 0;
    m_nColorMode = mode;
    return 1;
}
