/*
 * Simulates one disk-class camera, or a plain disk, as the sectors a drive handle reads and
 * writes. Writes at the command offset go to Command, which logs them and applies starts, byte or
 * word register writes, and register reads. Status reads report the signature, model id, a
 * frame-ready flag and the last register replies. Image reads pace the caller, then render one
 * frame per call through m_chart in the type's layout. m_lock guards registers, pacing and logs;
 * fault counters are consumed outside it, and every sleep happens after the lock is released.
 */
#include "sim/SimDiskCamera.h"

#include <algorithm>
#include <cstring>

#include "Clock.h"
#include "camera/usb2/disk/DiskModelTable.h"
#include "sim/SimCodeList.h"
#include "sim/SimScene.h"

namespace dv::sim {
namespace {

// The text a camera's status sector begins with until SetSignature replaces it.
constexpr char kSignature[] = "VELMOR USB 3.0 Camera V1.0";
// Each status poll that finds no frame ready sleeps this long on the current clock.
constexpr DWORD kPollMs = 1;      // what one status read costs the caller
// The command log is cut back to the newest 4096 once it reaches 8192 entries.
constexpr size_t kKeepCommands = 4096;

// What the simulation needs of each type beyond its model id and sensor size. The colour
// mosaics, frame rates and identification words are placeholders for the camera line's data;
// the write forms, layouts and which types stream without a start command follow the adapters.
struct SimDiskModel {
    int type;
    SimDiskWriteForm writeForm;
    SimDiskLayout layout;
    int rowBytes;     // PaddedRows only
    int bayerPhase;   // -1 monochrome
    int framesPerSecond;
    bool needsStart;  // false: the camera streams from power-up
    bool numbered;    // frame number in the first byte
    uint16_t directWord;  // register 0: the word that selects the direct frame protocol
    int mirrorRegister;   // the register whose bits mirror the readout (0: none)
    uint16_t mirrorVBit;  // reads the rows in the other order
    uint16_t mirrorHBit;  // reads the columns right to left
    bool bottomUp;        // the sensor sends its last row first (the order of a bottom-up bitmap)
};

using F = SimDiskWriteForm;
using L = SimDiskLayout;
// Holds one row per simulated disk-class type; a type with a disk model but no row here is built
// as a plain disk.
constexpr SimDiskModel kSimDiskModels[] = {
    {2, F::Words, L::Rows, 0, 0, 30, true, true, 0, 40, 0x0002, 0x0001, true},
    {3, F::WordsWhenIdentified, L::Rows, 0, 2, 15, true, false, 0x1801, 0x20, 0x8000, 0x4000, false},
    {4, F::Bytes, L::Rows, 0, 2, 10, true, false, 0, 0x3040, 0x8000, 0x4000, false},
    {5, F::Words, L::Rows, 0, 2, 10, true, false, 0x2C01, 0x3040, 0x8000, 0x4000, false},
    {6, F::Words, L::Rows, 0, 2, 8, true, false, 0x2E00, 0x3040, 0x8000, 0x4000, false},
    {7, F::Words, L::PaddedRows, 672, -1, 60, false, false, 0, 0, 0, 0, false},
    {8, F::Bytes, L::Rows, 0, -1, 20, false, false, 0, 0, 0, 0, false},
    {9, F::Bytes, L::Rows, 0, -1, 20, false, false, 0, 0, 0, 0, false},
    {10, F::Words, L::Rows, 0, -1, 15, false, false, 0, 0, 0, 0, false},
    {11, F::Words, L::Rows, 0, -1, 10, false, false, 0, 0, 0, 0, false},
    {12, F::Words, L::DualTap, 0, -1, 15, true, false, 0, 0, 0, 0, false},
    {13, F::Words, L::DualTap, 0, -1, 10, true, false, 0, 0, 0, 0, false},
    {14, F::Words, L::DualTap, 0, -1, 8, true, false, 0, 0, 0, 0, false},
    {15, F::Words, L::DualTap, 0, -1, 5, true, false, 0, 0, 0, 0, false},
    {16, F::Words, L::DualTap, 0, -1, 3, true, false, 0, 0, 0, 0, false},
    {17, F::Words, L::DualTapHalves, 0, -1, 2, true, false, 0, 0, 0, 0, false},
};

const SimDiskModel* FindSimDiskModel(int type) {
    for (const SimDiskModel& row : kSimDiskModels)
        if (row.type == type) return &row;
    return nullptr;
}

// Both the offset and the length must be whole sectors, and negative offsets are refused.
bool Aligned(LONGLONG offset, DWORD bytes) {
    return offset >= 0 && offset % kSimDiskSectorBytes == 0 && bytes % kSimDiskSectorBytes == 0;
}

}  // namespace

SimDiskCamera::SimDiskCamera(int type, int drive, int part)
    : m_type(type), m_drive(drive), m_part(part) {
    const DiskModelInfo* info = FindDiskModel(type);
    const SimDiskModel* sim = FindSimDiskModel(type);
    if (!info || !sim) {  // a plain disk
        // The plain disk's text ends with its drive number, so drive 0 ends in "\0&0".
        m_diskText = "SCSI\\Disk&Ven_Simulated&Prod_System_Disk\\" + std::to_string(drive) + "&0";
        return;
    }
    std::memcpy(m_signature.data(), kSignature, m_signature.size());
    m_modelId = info->modelId;
    m_width = info->width, m_height = info->height;
    m_writeForm = sim->writeForm;
    m_layout = sim->layout;
    m_rowBytes = sim->rowBytes;
    m_bayerPhase = sim->bayerPhase;
    m_mirrorRegister = sim->mirrorRegister;
    m_mirrorVBit = sim->mirrorVBit;
    m_mirrorHBit = sim->mirrorHBit;
    m_bottomUp = sim->bottomUp;
    // The period is in whole milliseconds: 30 frames per second gives 33, 15 gives 66, and 2 gives
    // 500.
    m_periodMs = 1000 / sim->framesPerSecond;
    // Types that need no start command stream from construction, so their first status read
    // already starts the pace.
    m_streaming = !sim->needsStart;
    m_numbered = sim->numbered;
    m_directWord = sim->directWord;
    // Registers 0 and 1 hold the direct word high byte first, so WordLocked(0) reads it back
    // whole: 0x1801 puts 0x18 at 0 and 0x01 at 1.
    m_registers[0] = static_cast<unsigned char>(sim->directWord >> 8);
    m_registers[1] = static_cast<unsigned char>(sim->directWord & 0xFF);
    // The text includes the drive and part, so the two disks of a type-2 camera have different
    // entries.
    m_diskText = "USBSTOR\\Disk&Ven_VELMOR&Prod_USB3.0_" + DiskModelString(type) +
                 "&Rev_1.00\\SIM" + std::to_string(drive) + "&" + std::to_string(part);
}

bool SimDiskCamera::TakeSeekFault() { return TakeFault(m_faults.failSeeks); }

// The shared failure exit: it reports zero bytes done and leaves the error for GetLastError.
BOOL SimDiskCamera::Fail(DWORD error, DWORD* done) {
    if (done) *done = 0;
    SetLastError(error);
    return FALSE;
}

std::string SimDiskCamera::DiskText() const {
    std::lock_guard<std::mutex> hold(m_lock);
    return m_diskText;
}

BOOL SimDiskCamera::Read(LONGLONG offset, void* buffer, DWORD bytes, DWORD* done) {
    if (!Plugged()) return Fail(ERROR_DEVICE_NOT_CONNECTED, done);
    if (!buffer || !Aligned(offset, bytes)) return Fail(ERROR_INVALID_PARAMETER, done);
    auto* out = static_cast<unsigned char*>(buffer);
    // The whole buffer is cleared before the status is filled, so bytes the status does not set
    // read as 0.
    if (IsCamera() && offset == kSimDiskStatusOffset && bytes >= kSimDiskSectorBytes) {
        std::memset(out, 0, bytes);
        return ReadStatus(out, bytes, done);
    }
    // Image reads have no minimum size; ReadImage renders whatever length was asked for.
    if (IsCamera() && offset == kSimDiskImageOffset) return ReadImage(out, bytes, done);
    std::memset(out, 0, bytes);  // every other sector reads as empty
    if (done) *done = bytes;
    return TRUE;
}

BOOL SimDiskCamera::ReadStatus(unsigned char* out, DWORD bytes, DWORD* done) {
    // A planned status fault fails before any state changes, so it neither starts pacing nor
    // counts as a status read.
    if (TakeFault(m_faults.failStatusReads)) return Fail(ERROR_CRC, done);
    bool waiting;
    {
        std::lock_guard<std::mutex> hold(m_lock);
        const DWORD now = CurrentClock().TimeGetTime();
        // The first status read while streaming starts the pace, with the first frame due one
        // period later.
        if (m_streaming && !m_paced) m_nextFrameTime = now + m_periodMs, m_paced = true;
        // The signed difference keeps the due-time check right across the 32-bit millisecond wrap:
        // due 0xFFFFFFF0 and now 0x10 gives 32, so the frame counts as ready.
        const bool ready = m_streaming && !m_faults.neverReady && m_faults.framesLeft != 0 &&
                           static_cast<int>(now - m_nextFrameTime) >= 0;
        FillStatusLocked(out, ready);
        ++m_statusReads;
        // Only a streaming camera with no frame ready makes the caller sleep; an idle camera
        // answers at once.
        waiting = m_streaming && !ready;
    }
    if (waiting) CurrentClock().Sleep(kPollMs);
    if (done) *done = bytes;
    return TRUE;
}

// Fills the status sector: signature first, model id little-endian at 26 and 27, ready flag at
// 256, the 8-bit reply at 257, and the 16-bit reply little-endian at 258 and 259.
void SimDiskCamera::FillStatusLocked(unsigned char* out, bool ready) const {
    std::memcpy(out, m_signature.data(), m_signature.size());
    out[26] = static_cast<unsigned char>(m_modelId & 0xFF);
    out[27] = static_cast<unsigned char>(m_modelId >> 8);
    out[256] = ready ? 1 : 0;
    out[257] = m_reply8;
    out[258] = static_cast<unsigned char>(m_reply16 & 0xFF);
    out[259] = static_cast<unsigned char>(m_reply16 >> 8);
}

// One frame per read: a read before the frame is due waits for it (the direct protocol reads
// without polling); a caller that fell more than a period behind starts a new pace.
BOOL SimDiskCamera::ReadImage(unsigned char* out, DWORD bytes, DWORD* done) {
    DWORD wait = 0;
    {
        std::lock_guard<std::mutex> hold(m_lock);
        if (!m_streaming) {  // nothing captured: the area reads as empty
            std::memset(out, 0, bytes);
            if (done) *done = bytes;
            return TRUE;
        }
        const DWORD now = CurrentClock().TimeGetTime();
        // The first image read starts the pace, just as a first status read would.
        if (!m_paced) m_nextFrameTime = now + m_periodMs, m_paced = true;
        // With period 33 and frame due at 100: at now 90 the read waits 10 and the next is due at
        // 133. At now 120 it does not wait and the next is due at 133. At now 150, more than a
        // period late, the pace restarts and the next is due at 183.
        const int ahead = static_cast<int>(m_nextFrameTime - now);
        if (ahead > 0) wait = static_cast<DWORD>(ahead);
        if (-ahead > static_cast<int>(m_periodMs)) m_nextFrameTime = now;
        m_nextFrameTime += m_periodMs;
    }
    if (wait) CurrentClock().Sleep(wait);
    // The stall uses the real Sleep, not the clock's, and stalling reads true for its whole
    // length.
    if (const int stall = m_faults.stallNextImageReadMs.exchange(0)) {  // a transfer that hangs
        m_faults.stalling = true;
        ::Sleep(stall);
        m_faults.stalling = false;
    }
    // The image fault is checked after the wait, so a failed read uses up its pacing slot but
    // neither a frame nor a frame number.
    if (TakeFault(m_faults.failImageReads)) return Fail(ERROR_CRC, done);
    // Only a positive framesLeft counts down; when it reaches 0, status reads stop reporting
    // ready.
    if (m_faults.framesLeft > 0) --m_faults.framesLeft;
    const bool cut = TakeFault(m_faults.shortImageReads);
    // A short read renders and reports half the asked bytes, for example 2048 of 4096, and still
    // advances the frame number.
    const DWORD n = cut ? bytes / 2 : bytes;
    std::lock_guard<std::mutex> hold(m_lock);
    RenderLocked(m_framesSent++, out, n);
    if (done) *done = n;
    return TRUE;
}

BOOL SimDiskCamera::Write(LONGLONG offset, const void* buffer, DWORD bytes, DWORD* done) {
    if (!Plugged()) return Fail(ERROR_DEVICE_NOT_CONNECTED, done);
    if (!buffer || !Aligned(offset, bytes)) return Fail(ERROR_INVALID_PARAMETER, done);
    // Only a write of at least one sector at the command offset is a command; its first sector is
    // decoded and any further sectors are ignored.
    if (IsCamera() && offset == kSimDiskCommandOffset && bytes >= kSimDiskSectorBytes) {
        // A write fault fails before the command is logged or applied.
        if (TakeFault(m_faults.failWrites)) return Fail(ERROR_CRC, done);
        SimDiskSector sector;
        std::memcpy(sector.data(), buffer, sector.size());
        std::lock_guard<std::mutex> hold(m_lock);
        Command(sector);
    }
    if (done) *done = bytes;  // other sectors take the data and keep nothing
    return TRUE;
}

// WordsWhenIdentified uses word writes only while registers 0 and 1 hold the type's direct word. A
// type whose direct word is 0 always writes bytes.
bool SimDiskCamera::WordsFormLocked() const {
    switch (m_writeForm) {
    case SimDiskWriteForm::Bytes:
        return false;
    case SimDiskWriteForm::Words:
        return true;
    default:
        return m_directWord != 0 && WordLocked(0) == m_directWord;
    }
}

// Registers never written read 0, and addresses wrap to 16 bits.
int SimDiskCamera::ByteLocked(int address) const {
    auto it = m_registers.find(address & 0xFFFF);
    return it == m_registers.end() ? 0 : it->second;
}

// A word written as a word takes precedence; otherwise the bytes at address and address+1 combine
// high byte first, so 0x18 and 0x01 give 0x1801.
int SimDiskCamera::WordLocked(int address) const {
    auto it = m_words.find(address & 0xFFFF);
    if (it != m_words.end()) return it->second;
    return ByteLocked(address) << 8 | ByteLocked(address + 1);
}

// A byte written hides the words that cover it.
void SimDiskCamera::SetByteLocked(int address, int value) {
    m_registers[address & 0xFFFF] = static_cast<unsigned char>(value);
    // Drops the word that starts at this byte and the word that ends on it, so later word reads
    // see the new byte.
    m_words.erase(address & 0xFFFF);
    m_words.erase((address - 1) & 0xFFFF);
}

void SimDiskCamera::Command(const SimDiskSector& s) {
    // Keeps the log bounded in a long run: once it holds twice kKeepCommands, only the newest
    // kKeepCommands stay.
    if (m_commands.size() >= 2 * kKeepCommands)
        m_commands.erase(m_commands.begin(), m_commands.end() - kKeepCommands);
    m_commands.push_back(s);
    switch (s[0]) {
    case 16:  // start capture
        ++m_starts;
        // A start while already streaming is counted but keeps the current pace.
        if (!m_streaming) m_streaming = true, m_paced = false;
        return;
    case 32:  // register write
        // Byte form: bytes 1 and 2 are the address and byte 3 is the value. Word form takes two
        // commands: selector 0 stores the address from bytes 2 and 3, then selector 1 writes bytes
        // 2 and 3 to it. A selector-1 command with no pending address is dropped.
        if (!WordsFormLocked()) {
            SetByteLocked(s[1] << 8 | s[2], s[3]);
        } else if (s[1] == 0) {
            m_pendingWordAddress = s[2] << 8 | s[3];
        } else if (s[1] == 1 && m_pendingWordAddress >= 0) {
            m_words[m_pendingWordAddress] = static_cast<uint16_t>(s[2] << 8 | s[3]);
            FollowWindowLocked(m_pendingWordAddress);
            m_pendingWordAddress = -1;
        }
        return;
    case 33: {  // register read: both reply forms at once
        // The 8-bit reply takes its address from bytes 1 and 2, the 16-bit reply from bytes 2 and
        // 3, so one command fills both status fields whatever the write form.
        m_reply8 = static_cast<unsigned char>(ByteLocked(s[1] << 8 | s[2]));
        const int address = s[2] << 8 | s[3];
        m_reply16 = static_cast<uint16_t>(WordLocked(address));
        return;
    }
    default:
        return;
    }
}

void SimDiskCamera::RenderLocked(uint32_t frame, unsigned char* out, DWORD bytes) {
    switch (m_layout) {
    case SimDiskLayout::PaddedRows:
        // The type's row length is the stride, leaving padding after each picture row.
        RenderRows(frame, out, bytes, m_rowBytes);
        break;
    case SimDiskLayout::DualTap:
        RenderDualTap(frame, out, bytes, 0);
        break;
    case SimDiskLayout::DualTapHalves: {
        // Halves alternate, first then second; both halves of a frame carry the frame's tag.
        const bool second = frame % 2 == 1;
        const size_t half = static_cast<size_t>(m_width) * m_height / 2;
        RenderDualTap(frame / 2, out, bytes, second ? half : 0);
        // Frame 5 is the second half of picture 2, so it is tagged (2 % 16) << 4 | 15 = 0x2F.
        if (bytes > 0) out[0] = static_cast<unsigned char>((frame / 2 % 16) << 4 | (second ? 15 : 0));
        break;
    }
    default:
        RenderRows(frame, out, bytes, m_width);
        break;
    }
    // The two disks of a type-2 camera number the camera's frames alternately, first disk even;
    // the count wraps at a multiple of 7, so the number modulo 7 runs on without a jump.
    if (m_numbered && bytes > 0) out[0] = static_cast<unsigned char>((frame * 2 + m_part) % 252);
}

void SimDiskCamera::RenderRows(uint32_t frame, unsigned char* out, size_t bytes, int stride) const {
    SimFrameFormat format{};
    format.readout.lineLength = stride;
    format.readout.pictureWidth = m_width;
    format.readout.frameLines = m_height;
    format.readout.lines = m_height;
    format.bitDepth = 8;
    format.bayerPhase = m_bayerPhase;
    // Mirror bits come from the type's mirror register, read as a word; types whose register is 0
    // never mirror.
    const int mirrors = m_mirrorRegister != 0 ? WordLocked(m_mirrorRegister) : 0;
    // A bottom-up sensor renders mirrored vertically by default, and its vertical bit turns that
    // back, so type 2 with bit 0x0002 set renders top-down.
    format.readout.mirrorV = m_bottomUp != ((mirrors & m_mirrorVBit) != 0);
    format.readout.mirrorH = (mirrors & m_mirrorHBit) != 0;
    format.sampleLayout = SimSampleLayout::Plain;
    format.brightness = BrightnessLocked();
    m_chart.Render(format, frame, out, bytes);
    // Padding after the picture reads as 0 (the chart's check sample is not the camera's).
    if (stride <= m_width) return;
    // Clears each row's padding up to the bytes asked for, with the last row possibly cut short:
    // width 640 with stride 672 clears the 32 bytes after each 640.
    for (size_t start = 0; start + m_width < bytes; start += stride) {
        const size_t from = start + m_width;
        std::memset(out + from, 0, std::min<size_t>(stride - m_width, bytes - from));
    }
}

// Byte i of the dual-tap frame: pair j of row r holds the pixel j from the left and the pixel j
// from the right edge.
void SimDiskCamera::RenderDualTap(uint32_t frame, unsigned char* out, size_t bytes, size_t skip) {
    // Renders the plain picture into m_scratch, then reorders it: for width 8, each row's bytes
    // take pixels 0, 7, 1, 6, 2, 5, 3, 4.
    const size_t picture = static_cast<size_t>(m_width) * m_height;
    m_scratch.resize(picture);
    RenderRows(frame, m_scratch.data(), picture, m_width);
    for (size_t i = 0; i < bytes; ++i) {
        // skip starts the reordering partway into the picture, as the second half of a
        // DualTapHalves frame needs.
        const size_t at = skip + i;
        // Bytes past the end of the picture read 0.
        if (at >= picture) {
            out[i] = 0;
            continue;
        }
        const size_t row = at / m_width, column = at % m_width, pair = column / 2;
        const size_t x = column % 2 == 0 ? pair : m_width - 1 - pair;
        out[i] = m_scratch[row * m_width + x];
    }
}

void SimDiskCamera::SetSignature(const std::string& text) {
    std::lock_guard<std::mutex> hold(m_lock);
    m_signature.fill(0);
    // The array is cleared first, so a shorter text leaves zeros after it; a longer one is cut to
    // the array's size.
    std::memcpy(m_signature.data(), text.data(), std::min(text.size(), m_signature.size()));
}

void SimDiskCamera::SetModelId(uint16_t id) {
    std::lock_guard<std::mutex> hold(m_lock);
    m_modelId = id;
}

void SimDiskCamera::SetIdentificationWord(uint16_t word) {
    std::lock_guard<std::mutex> hold(m_lock);
    // Written as bytes, so any word at address 0 is dropped and WordLocked(0) returns this value,
    // the one WordsWhenIdentified compares with the direct word.
    SetByteLocked(0, word >> 8);
    SetByteLocked(1, word & 0xFF);
}

void SimDiskCamera::SetWriteForm(SimDiskWriteForm form) {
    std::lock_guard<std::mutex> hold(m_lock);
    m_writeForm = form;
}

void SimDiskCamera::SetDiskText(const std::string& text) {
    std::lock_guard<std::mutex> hold(m_lock);
    m_diskText = text;
}

void SimDiskCamera::SetPicture(int width, int height) {
    std::lock_guard<std::mutex> hold(m_lock);
    m_width = width, m_height = height;
    // The padded stride grows to at least the new width, so each picture row still fits in its
    // row.
    if (m_layout == SimDiskLayout::PaddedRows) m_rowBytes = std::max(m_rowBytes, width);
}

int SimDiskCamera::RegisterByte(int address) const {
    std::lock_guard<std::mutex> hold(m_lock);
    return ByteLocked(address);
}

int SimDiskCamera::RegisterWord(int address) const {
    std::lock_guard<std::mutex> hold(m_lock);
    return WordLocked(address);
}

void SimDiskCamera::SetRegisterByte(int address, int value) {
    std::lock_guard<std::mutex> hold(m_lock);
    SetByteLocked(address, value);
}

std::vector<SimDiskSector> SimDiskCamera::Commands() const {
    std::lock_guard<std::mutex> hold(m_lock);
    return m_commands;
}

void SimDiskCamera::ClearCommands() {
    std::lock_guard<std::mutex> hold(m_lock);
    m_commands.clear();
}

bool SimDiskCamera::Streaming() const {
    std::lock_guard<std::mutex> hold(m_lock);
    return m_streaming;
}

int SimDiskCamera::Starts() const {
    std::lock_guard<std::mutex> hold(m_lock);
    return m_starts;
}

int SimDiskCamera::StatusReads() const {
    std::lock_guard<std::mutex> hold(m_lock);
    return m_statusReads;
}

uint32_t SimDiskCamera::FramesSent() const {
    std::lock_guard<std::mutex> hold(m_lock);
    return m_framesSent;
}

DWORD SimDiskCamera::FramePeriodMs() const {
    std::lock_guard<std::mutex> hold(m_lock);
    return m_periodMs;
}

std::vector<unsigned char> SimDiskCamera::Picture(uint32_t frame) const {
    std::lock_guard<std::mutex> hold(m_lock);
    std::vector<unsigned char> picture(static_cast<size_t>(m_width) * m_height);
    // Renders the plain row picture for a frame, without dual-tap reordering or frame-number
    // bytes, to compare with what was read.
    RenderRows(frame, picture.data(), picture.size(), m_width);
    return picture;
}

}  // namespace dv::sim
