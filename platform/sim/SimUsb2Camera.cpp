/*
 * Emulates one USB 2.0 camera at the level of driver calls: Control decodes each IOCTL by code and
 * pipe, logs it, and dispatches to Send (a command packet), Receive (the next queued reply) or
 * ReadImage (a rendered frame). Command updates the register, FPGA, user, clock, I2C and EEPROM
 * stores and queues each answer as the echoed request followed by a value packet, which Receive
 * pops in order. When the type has a family object, that object sees each command and each render
 * first and may take it over. One mutex guards the stores and logs; fault counters and the frame
 * count are atomics used outside it, and every sleep happens with the lock released.
 */
#include "sim/SimUsb2Camera.h"

#include <algorithm>
#include <cstring>

#include "Clock.h"
#include "sim/SimCodeList.h"
#include "sim/SimUsb2Converter.h"
#include "sim/SimUsb2Nox46.h"
#include "sim/SimUsb2Nox54.h"
#include "sim/SimUsb2NoxCcd.h"
#include "sim/SimUnplugNotice.h"

namespace dv::sim {
namespace {

constexpr DWORD kIoctlSend = 0x222051;       // commands on pipe 0, image reads on pipe 2
constexpr DWORD kIoctlReceive = 0x22204E;    // replies on pipe 1, the frame request on pipe 0
constexpr DWORD kIoctlSendEx = 0x2220A9;     // image reads on pipe 2 (second pair)
constexpr DWORD kIoctlReceiveEx = 0x2220A6;  // replies on pipe 1 (second pair)
// Its input is at least 44 bytes, with the driver timeout in milliseconds at bytes 4 to 7.
constexpr DWORD kIoctlTimeout = 0x2220A0;
// FramePeriodMs divides a frame's bytes by this, so a 2,000,000-byte frame needs at least 50 ms.
constexpr DWORD kBusBytesPerMs = 40000;      // what a USB 2.0 bulk pipe carries, roughly
// On the Paged16 layout a write to this address sets the page instead of a register.
constexpr int kPageRegister = 0xF0;          // the page of a paged register bus

// Little-endian; the top byte is widened before its shift so bit 31 does not pass through a signed
// int.
DWORD ReadU32(const unsigned char* p) {
    return p[0] | p[1] << 8 | p[2] << 16 | static_cast<DWORD>(p[3]) << 24;
}

// Base "cam" and number 3 give "\\.\cam-3", the same form SimUsb2Bus tries when it picks a free
// number.
std::string MakePath(const std::string& baseName, int deviceNumber) {
    return "\\\\.\\" + baseName + "-" + std::to_string(deviceNumber);
}

// The families that answer part of the protocol their own way.
std::unique_ptr<SimUsb2Family> FamilyOf(int type) {
    // Types outside these ranges get no family and are answered only by the generic handling
    // below.
    if (type == 101 || type == 102) return std::make_unique<SimUsb2Converter>();
    if (type == 46) return std::make_unique<SimUsb2Nox46>();
    if (type == 54) return std::make_unique<SimUsb2Nox54>();
    if ((type >= 56 && type <= 61) || (type >= 64 && type <= 66))
        return std::make_unique<SimUsb2NoxCcd>(type);
    return nullptr;
}

}  // namespace

// The EEPROM starts as all 0xFF; the model's default registers are copied in and the read-only
// ones flagged before the family's PowerUp runs, so it sees the defaults.
SimUsb2Camera::SimUsb2Camera(int type, const std::string& baseName, int deviceNumber)
    : m_type(type), m_model(FindSimUsb2Model(type)), m_deviceNumber(deviceNumber),
      m_path(MakePath(baseName, deviceNumber)), m_family(FamilyOf(type)),
      m_eeprom(kEepromBytes, 0xFF),
      m_readout(m_model.readout) {
    for (int i = 0; i < m_model.registerCount; ++i) {
        const SimRegisterValue& r = m_model.registers[i];
        m_registers[r.address] = r.value;
        if (r.readOnly) m_readOnly[r.address] = true;
    }
    if (m_family) m_family->PowerUp(*this);
}

// Decrements a positive counter and reports whether it did, so a counter of 2 fires twice and then
// never; zero or negative never fires. A failed compare reloads n, so a race with another thread
// retries instead of losing a count.
bool SimUsb2Camera::Take(std::atomic<int>& counter) {
    int n = counter.load();
    while (n > 0)
        if (counter.compare_exchange_weak(n, n - 1)) return true;
    return false;
}

// Zeroes the returned byte count and sets the thread's last error, as a failed DeviceIoControl
// does.
BOOL SimUsb2Camera::Fail(DWORD error, DWORD* returned) {
    if (returned) *returned = 0;
    SetLastError(error);
    return FALSE;
}

BOOL SimUsb2Camera::Control(SimUsb2Session& s, DWORD code, void* in, DWORD inSize, void* out,
                            DWORD outSize, DWORD* returned) {
    // While unplugged, and until any replug delay has passed, every call fails.
    if (!Plugged()) return Fail(ERROR_DEVICE_NOT_CONNECTED, returned);
    const auto* input = static_cast<const unsigned char*>(in);
    if (code == kIoctlTimeout) {
        if (!input || inSize < 44) return Fail(ERROR_INVALID_PARAMETER, returned);
        std::lock_guard<std::mutex> hold(m_lock);
        // For this code the call's pipe field holds the timeout and its data the first 44 input
        // bytes.
        SimUsb2Call call{s.id, code, ReadU32(input + 4), inSize, {}};
        std::memcpy(call.data.data(), input, 44);
        Record(call);
        m_timeout = ReadU32(input + 4);
        if (returned) *returned = 0;
        return TRUE;
    }
    // The packet travels in the output buffer for sends as well as receives; the input carries
    // only the pipe number.
    if (!input || inSize < 4 || !out) return Fail(ERROR_INVALID_PARAMETER, returned);
    const DWORD pipe = ReadU32(input);
    auto* data = static_cast<unsigned char*>(out);
    {
        std::lock_guard<std::mutex> hold(m_lock);
        SimUsb2Call call{s.id, code, pipe, outSize, {}};
        // Only pipe 0 packets, the commands, are copied into the log (at most 64 bytes);
        // SentPackets reads them back.
        if (pipe == 0) std::memcpy(call.data.data(), data, std::min<DWORD>(outSize, 64));
        Record(call);
    }
    // A code that does not belong to the pipe falls through to ERROR_INVALID_FUNCTION;
    // kIoctlReceive on pipe 0 is the frame request and is handled as a send.
    switch (pipe) {
    case 0:
        if (code != kIoctlSend && code != kIoctlReceive) break;
        return Send(data, outSize, returned);
    case 1:
        if (code != kIoctlReceive && code != kIoctlReceiveEx) break;
        return Receive(data, outSize, returned);
    case 2:
        if (code != kIoctlSend && code != kIoctlSendEx) break;
        return ReadImage(data, outSize, returned);
    }
    return Fail(ERROR_INVALID_FUNCTION, returned);
}

BOOL SimUsb2Camera::Send(const unsigned char* packet, DWORD size, DWORD* returned) {
    // A failed send returns before the packet is copied, so the command has no effect.
    if (Take(m_faults.failSends)) return Fail(ERROR_GEN_FAILURE, returned);
    SimPacket p{};
    // Longer packets are cut to 64 bytes; shorter ones keep zeros in the rest.
    std::memcpy(p.data(), packet, std::min<DWORD>(size, 64));
    std::lock_guard<std::mutex> hold(m_lock);
    Command(p);
    if (returned) *returned = size;
    return TRUE;
}

BOOL SimUsb2Camera::Receive(unsigned char* out, DWORD size, DWORD* returned) {
    // The failed receive also drops the front reply, so the next receive gets the packet after it.
    if (Take(m_faults.failReceives)) {  // the reply is lost with the failed transfer
        std::lock_guard<std::mutex> hold(m_lock);
        if (!m_replies.empty()) m_replies.pop_front();
        return Fail(ERROR_GEN_FAILURE, returned);
    }
    SimPacket reply;
    DWORD timeout;
    {
        std::lock_guard<std::mutex> hold(m_lock);
        timeout = m_timeout;
        if (!m_replies.empty()) {
            reply = m_replies.front();
            m_replies.pop_front();
            timeout = 0;
        }
    }
    // With an empty queue the call blocks for the driver timeout and then fails, as the driver
    // does.
    if (timeout) {  // nothing to answer: the driver gives up after its timeout
        CurrentClock().Sleep(timeout);
        return Fail(ERROR_SEM_TIMEOUT, returned);
    }
    DWORD n = std::min<DWORD>(size, 64);
    // Takes one byte off the reply, 64 giving 63.
    if (Take(m_faults.shortReceives) && n > 0) --n;
    std::memcpy(out, reply.data(), n);
    if (returned) *returned = n;
    return TRUE;
}

bool SimUsb2Camera::Plugged() const {
    if (m_plugged.load()) return true;
    const int after = m_faults.replugAfterMs.load();
    // Once unplugged the camera comes back replugAfterMs after the unplug; a negative value keeps
    // it away. With 500 and an unplug at 1000, Plugged is false until 1500. The unsigned
    // difference stays right across a tick-count wrap.
    if (after < 0 || CurrentClock().TimeGetTime() - m_unpluggedAt.load() < static_cast<DWORD>(after)) return false;
    m_plugged = true;
    return true;
}

BOOL SimUsb2Camera::ReadImage(unsigned char* out, DWORD size, DWORD* returned) {
    // N > 0 lets N more reads through, 0 unplugs on this read, -1 never does: with 2, two reads
    // succeed and the third unplugs.
    int left = m_faults.unplugAfterImageReads.load();
    if (left == 0) {
        m_faults.unplugAfterImageReads = -1;
        // The time is stored before Unplug so Plugged's replug delay counts from here; storing -1
        // first makes the unplug happen once.
        m_unpluggedAt = CurrentClock().TimeGetTime();
        Unplug();
        AnnounceUnplug();
        return Fail(ERROR_DEVICE_NOT_CONNECTED, returned);
    }
    if (left > 0) m_faults.unplugAfterImageReads = left - 1;
    DWORD wait = 0, timeout;
    bool streaming;
    SimFrameFormat format;
    {
        std::lock_guard<std::mutex> hold(m_lock);
        streaming = m_streaming;
        timeout = m_timeout;
        // The format is taken under the lock so the render below can run without it and still see
        // one consistent state.
        format = {m_readout, m_model.bitDepth, m_model.bayerPhase, m_model.sampleLayout, SixteenLocked(),
                  m_model.twoTap, m_model.yuv, BrightnessLocked()};
        if (streaming) {
            const DWORD period = FramePeriodMs();
            const DWORD now = CurrentClock().TimeGetTime();
            // The schedule restarts at now on the first frame or when a read is more than a period
            // late, so frames do not burst to catch up. With a 40 ms period and the next frame due
            // at 1000, a read at 990 waits 10 and moves the due time to 1040; a read at 1100
            // restarts at 1100 with no wait and next at 1140.
            if (!m_paced || static_cast<int>(now - m_nextFrameTime) > static_cast<int>(period))
                m_nextFrameTime = now, m_paced = true;
            wait = static_cast<int>(m_nextFrameTime - now) > 0 ? m_nextFrameTime - now : 0;
            m_nextFrameTime += period;
        }
    }
    // Without a start command, command 1, each image read blocks for the whole timeout and fails.
    if (!streaming) {  // no start command: no frame comes
        CurrentClock().Sleep(timeout);
        return Fail(ERROR_SEM_TIMEOUT, returned);
    }
    if (wait) CurrentClock().Sleep(wait);
    // exchange(0) makes a stall fire once; it uses ::Sleep rather than CurrentClock(), and
    // stalling is set for its whole length.
    if (const int stall = m_faults.stallNextImageReadMs.exchange(0)) {  // a driver call that hangs
        m_faults.stalling = true;
        ::Sleep(stall);
        m_faults.stalling = false;
    }
    // Checked again because the camera may have been unplugged while this read waited.
    if (!Plugged()) return Fail(ERROR_DEVICE_NOT_CONNECTED, returned);
    if (Take(m_faults.failImageReads)) return Fail(ERROR_GEN_FAILURE, returned);
    // A cut read returns half the buffer and does not advance the frame count, so the next full
    // read carries the same frame number.
    const bool cut = Take(m_faults.shortImageReads);
    const DWORD n = cut ? size / 2 : size;
    const uint32_t frame = cut ? m_framesSent.load() : m_framesSent.fetch_add(1);
    LARGE_INTEGER start, end, frequency;
    QueryPerformanceCounter(&start);
    // The family renders first; if there is none, or it declines, the generic chart renderer draws
    // the frame.
    m_drawer.Run([&] {
        if (!m_family || !m_family->Render(format.sixteenBit, frame, format.brightness, out, n))
            m_chart.Render(format, frame, out, n);
    });
    QueryPerformanceCounter(&end);
    QueryPerformanceFrequency(&frequency);
    // Render time accumulates in microseconds from the performance counter.
    m_renderMicroseconds += static_cast<uint64_t>((end.QuadPart - start.QuadPart) * 1000000 / frequency.QuadPart);
    if (returned) *returned = n;
    return TRUE;
}

void SimUsb2Camera::QueueReply(const SimPacket& request, const SimPacket& value) {
    // dropReplies loses both packets; dropFirstReplies loses only the echo, so the reader finds
    // the value where it expects the acknowledgement.
    if (Take(m_faults.dropReplies)) return;
    if (!Take(m_faults.dropFirstReplies)) m_replies.push_back(request);  // the acknowledgement
    m_replies.push_back(value);
}

namespace {
// A long simulated run keeps only the most recent calls and writes.
constexpr size_t kKeepCalls = 4096;
}  // namespace

void SimUsb2Camera::Record(const SimUsb2Call& call) { KeepRecent(m_calls, call, kKeepCalls); }

void SimUsb2Camera::LogWriteLocked(SimRegisterBank bank, int address, int value) {
    KeepRecent(m_writes, SimRegisterWrite{bank, address, value}, kKeepCalls);
}

// Sensor reads the main registers, Family asks the family object (0 without one), Timing and Long
// use their own maps; an address never written reads 0.
int SimUsb2Camera::BankRegisterLocked(SimRegisterBank bank, int address) const {
    switch (bank) {
    case SimRegisterBank::Sensor:
        return ReadRegisterLocked(address);
    case SimRegisterBank::Family:
        return m_family ? m_family->FamilyRegister(address) : 0;
    default: {
        const std::map<int, int>& bus = bank == SimRegisterBank::Timing ? m_timing : m_long;
        auto it = bus.find(address);
        return it == bus.end() ? 0 : it->second;
    }
    }
}

// Models without a row keep the chart as drawn.
int SimUsb2Camera::BrightnessLocked() const {
    const SimBrightnessRow* row = FindSimBrightnessRow(Type());
    if (!row) return kSimNominalBrightness;
    return SimBrightness(*row, [&](int address) { return BankRegisterLocked(row->bank, address); });
}

int SimUsb2Camera::Brightness() const {
    std::lock_guard<std::mutex> hold(m_lock);
    return BrightnessLocked();
}

std::vector<SimRegisterWrite> SimUsb2Camera::RegisterWrites() const {
    std::vector<SimRegisterWrite> writes;
    {
        std::lock_guard<std::mutex> hold(m_lock);
        writes = m_writes;
    }
    if (m_family) {
        const std::vector<SimRegisterWrite> own = m_family->FamilyWrites();
        writes.insert(writes.end(), own.begin(), own.end());
    }
    return writes;
}

// Registers never written read 0.
int SimUsb2Camera::ReadRegisterLocked(int address) const {
    auto it = m_registers.find(address);
    return it == m_registers.end() ? 0 : it->second;
}

// A register write may change the window the camera sends.
void SimUsb2Camera::WriteRegisterLocked(int address, int value) {
    // The write is logged even when the register is read-only, so the log shows what the program
    // sent; the rule then recomputes the readout from the whole register map unless SetReadout has
    // pinned it.
    LogWriteLocked(SimRegisterBank::Sensor, address, value);
    if (m_readOnly.count(address)) return;
    m_registers[address] = value;
    SimReadout readout;
    if (!m_readoutPinned && m_model.readoutRule && m_model.readoutRule(m_registers, &readout))
        m_readout = readout;
}

// The register buses of the small CMOS and CCD models.
void SimUsb2Camera::WriteModelRegisterLocked(const SimPacket& p) {
    // Paged16 puts the page in the high address byte: page 2, then a write to 0x05 with bytes 0x12
    // 0x34, stores 0x1234 at 0x205. Long takes 0x30 0xFE as a 16-bit address (low byte first) with
    // a 24-bit value, and 0x20 0xFE as one address byte with one value byte; other packets fall
    // back to an 8-bit address with a 16-bit big-endian value. Unlisted layouts ignore the write.
    switch (m_model.registerLayout) {
    case SimRegisterLayout::Addr8Value8:
        WriteRegisterLocked(p[1], p[2]);
        return;
    case SimRegisterLayout::Paged16:
        if (p[1] == kPageRegister) m_page = p[3];
        else WriteRegisterLocked(m_page << 8 | p[1], p[2] << 8 | p[3]);
        return;
    case SimRegisterLayout::Timing:
        // Widths are p[1] - 10 bits: 6, 16 or 22. With p[1] = 16 and word (5 << 10) | 3, timing
        // register 3 gets 5.
        if (p[1] == 16 || p[1] == 26 || p[1] == 32) {
            const DWORD word = ReadU32(&p[2]);
            const int width = p[1] - 10;
            const int address = static_cast<int>(word & 1023);
            m_timing[address] = static_cast<int>((word >> 10) & ((1u << width) - 1));
            LogWriteLocked(SimRegisterBank::Timing, address, m_timing[address]);
            return;
        }
        WriteRegisterLocked(p[1], p[2] << 8 | p[3]);
        return;
    case SimRegisterLayout::Long:
        if (p[1] == 0x30 && p[2] == 0xFE) {
            m_long[p[3] | p[4] << 8] = p[5] | p[6] << 8 | p[7] << 16;
            LogWriteLocked(SimRegisterBank::Long, p[3] | p[4] << 8, p[5] | p[6] << 8 | p[7] << 16);
            return;
        }
        if (p[1] == 0x20 && p[2] == 0xFE) {
            m_long[p[3]] = p[5];
            LogWriteLocked(SimRegisterBank::Long, p[3], p[5]);
            return;
        }
        WriteRegisterLocked(p[1], p[2] << 8 | p[3]);
        return;
    case SimRegisterLayout::LowFirst16:
        WriteRegisterLocked(p[1], p[2] | p[3] << 8);
        return;
    default:
        return;
    }
}

// False for layouts that command 12 reads generically. For LowFirst16 an address from 0x80 reads
// the register 0x80 below it, so 0x85 reads 5.
bool SimUsb2Camera::ReadModelRegisterLocked(const SimPacket& p, SimPacket& value) const {
    switch (m_model.registerLayout) {
    case SimRegisterLayout::Addr8Value8:
        value[0] = static_cast<unsigned char>(ReadRegisterLocked(p[1]));
        return true;
    case SimRegisterLayout::Paged16: {
        const int v = ReadRegisterLocked(m_page << 8 | p[1]);
        value[0] = static_cast<unsigned char>(v >> 8), value[1] = static_cast<unsigned char>(v);
        return true;
    }
    case SimRegisterLayout::LowFirst16: {
        if (m_type == 80 && p[1] == 0) {  // status: gain, then exposure, low bytes first
            const int gain = ReadRegisterLocked(0), exposure = ReadRegisterLocked(1);
            value[0] = static_cast<unsigned char>(gain), value[1] = static_cast<unsigned char>(gain >> 8);
            value[2] = static_cast<unsigned char>(exposure);
            value[3] = static_cast<unsigned char>(exposure >> 8);
            return true;
        }
        const int v = ReadRegisterLocked(p[1] >= 0x80 ? p[1] - 0x80 : p[1]);
        value[0] = static_cast<unsigned char>(v), value[1] = static_cast<unsigned char>(v >> 8);
        return true;
    }
    default:
        return false;
    }
}

void SimUsb2Camera::Command(const SimPacket& p) {
    SimPacket value{};
    bool answers = false;
    // A packet the family claims gets a reply only when the family says it answers.
    if (m_family && m_family->Command(p, value, answers)) {
        if (answers) QueueReply(p, value);
        return;
    }
    switch (p[0]) {
    case 1:
        m_streaming = true;
        ++m_starts;
        break;
    case 2:
        ++m_frameRequests;
        break;
    case 4:
        switch (m_model.registerLayout) {
        case SimRegisterLayout::Addr8Value16:
            WriteRegisterLocked(p[1], p[2] << 8 | p[3]);
            break;
        case SimRegisterLayout::Addr16Value8:
            WriteRegisterLocked(p[1] << 8 | p[2], p[3]);
            break;
        case SimRegisterLayout::Addr16Value16:
            WriteRegisterLocked(p[1] << 8 | p[2], p[3] << 8 | p[4]);
            break;
        default:
            WriteModelRegisterLocked(p);
            break;
        }
        break;
    case 6:
        ++m_inits;
        break;
    case 9:
        // Bytes 1 to 4 are the transfer size, little-endian; the family may derive the readout
        // from it unless it is pinned.
        m_transferBytes = ReadU32(&p[1]);
        if (m_family && !m_readoutPinned) m_family->ReadoutFor(m_transferBytes, &m_readout);
        break;
    case 10:
        // The Nox line ignores this flag; see SixteenLocked.
        m_sixteen = p[1] != 0;
        break;
    case 12: {
        if (ReadModelRegisterLocked(p, value)) {
            QueueReply(p, value);
            break;
        }
        int v;
        bool wide = true;
        // Addr8Value16 reads an 8-bit address and answers two bytes, high first. The other layouts
        // read a 16-bit address; Addr16Value16 answers two bytes unless p[3] is 0x88 and p[4] is
        // not, and every other layout answers one byte.
        if (m_model.registerLayout == SimRegisterLayout::Addr8Value16) {
            v = ReadRegisterLocked(p[1]);
        } else {
            v = ReadRegisterLocked(p[1] << 8 | p[2]);
            wide = m_model.registerLayout == SimRegisterLayout::Addr16Value16 &&
                   !(p[3] == 0x88 && p[4] != 0x88);
        }
        if (wide) {
            value[0] = static_cast<unsigned char>(v >> 8), value[1] = static_cast<unsigned char>(v);
        } else {
            value[0] = static_cast<unsigned char>(v);
        }
        QueueReply(p, value);
        break;
    }
    case 32:
        // Stored under the byte p[1]; UserByte masks its address the same way.
        m_user[p[1]] = p[2];
        break;
    case 33:
        value[0] = m_user[p[1]];
        QueueReply(p, value);
        break;
    case 35:
        m_clock = p[1];
        break;
    case 36:
        value[0] = static_cast<unsigned char>(m_clock);
        QueueReply(p, value);
        break;
    case 37:  // the Nox line's FPGA registers hold one byte
        // Non-Nox values are 16-bit, low byte first, and command 38 answers them in the same
        // order.
        m_fpga[p[1]] = IsNox() ? p[2] : p[2] | p[3] << 8;
        break;
    case 38: {
        auto it = m_fpga.find(p[1]);
        int v = it == m_fpga.end() ? 0 : it->second;
        value[0] = static_cast<unsigned char>(v), value[1] = static_cast<unsigned char>(v >> 8);
        QueueReply(p, value);
        break;
    }
    case 40:
        m_control = p[1];
        break;
    case 41:
        value[0] = static_cast<unsigned char>(m_control);
        QueueReply(p, value);
        break;
    case 0x40: {  // I2C write: [device, n, address high, address low, data ...]
        // The count is capped at 61 so p[3 + i] stays inside the 64-byte packet. For the EEPROM
        // the first two bytes are a big-endian address and the rest are data, wrapping at the
        // EEPROM size: n = 4 at 0x0010 writes p[5] and p[6] to 0x10 and 0x11. Other devices take
        // one address byte and n - 1 data bytes at consecutive 8-bit addresses.
        const int n = std::min<int>(p[2], 61);
        if (p[1] == kEepromDevice && n >= 2) {
            const int address = p[3] << 8 | p[4];
            for (int i = 2; i < n; ++i) m_eeprom[(address + i - 2) % kEepromBytes] = p[3 + i];
        } else if (n >= 1) {  // other devices: one address byte, then data
            for (int i = 1; i < n; ++i) m_i2c[p[1] << 8 | ((p[3] + i - 1) & 0xFF)] = p[3 + i];
        }
        break;
    }
    case 0x41: {  // I2C read: [device, address bytes, data bytes, address ...]
        // Up to 4 address bytes are combined big-endian. The EEPROM wraps at its size, other
        // devices wrap at 8 bits, and bytes never written read 0.
        const int addressBytes = std::min<int>(p[2], 4), count = std::min<int>(p[3], 64);
        int address = 0;
        for (int i = 0; i < addressBytes; ++i) address = address << 8 | p[4 + i];
        for (int i = 0; i < count; ++i) {
            if (p[1] == kEepromDevice) {
                value[i] = m_eeprom[(address + i) % kEepromBytes];
                continue;
            }
            auto it = m_i2c.find(p[1] << 8 | ((address + i) & 0xFF));
            value[i] = it == m_i2c.end() ? 0 : it->second;
        }
        QueueReply(p, value);
        break;
    }
    default:  // model commands (14, 49, 50 ...) are only recorded
        break;
    }
}

// Type codes 44 to 66 form the Nox line.
bool SimUsb2Camera::IsNox() const { return Type() >= 44 && Type() <= 66; }

// The Nox line always sends command 10 with 1; its FPGA register 14 (bit 0) picks the depth.
bool SimUsb2Camera::SixteenLocked() const {
    if (!IsNox()) return m_sixteen;
    auto it = m_fpga.find(14);
    return it != m_fpga.end() && (it->second & 1);
}

void SimUsb2Camera::SetReadOnly(int address, bool readOnly) {
    std::lock_guard<std::mutex> hold(m_lock);
    if (readOnly) m_readOnly[address] = true;
    else m_readOnly.erase(address);
}

int SimUsb2Camera::Register(int address) const {
    std::lock_guard<std::mutex> hold(m_lock);
    return ReadRegisterLocked(address);
}
// Writes the register directly: no read-only check, no log entry and no readout rule.
void SimUsb2Camera::SetRegister(int address, int value) {
    std::lock_guard<std::mutex> hold(m_lock);
    m_registers[address] = value;
}
unsigned char SimUsb2Camera::UserByte(int address) const {
    std::lock_guard<std::mutex> hold(m_lock);
    return m_user[address & 0xFF];
}
void SimUsb2Camera::SetI2cByte(int device, int address, int value) {
    std::lock_guard<std::mutex> hold(m_lock);
    m_i2c[(device & 0xFF) << 8 | (address & 0xFF)] = static_cast<unsigned char>(value);
}

unsigned char SimUsb2Camera::EepromByte(int address) const {
    std::lock_guard<std::mutex> hold(m_lock);
    return m_eeprom[address % kEepromBytes];
}
int SimUsb2Camera::FpgaRegister(int reg) const {
    std::lock_guard<std::mutex> hold(m_lock);
    auto it = m_fpga.find(reg);
    return it == m_fpga.end() ? 0 : it->second;
}
void SimUsb2Camera::SetFpgaRegister(int reg, int value) {
    std::lock_guard<std::mutex> hold(m_lock);
    // Keeps the same one-byte rule for the Nox line as command 37.
    m_fpga[reg] = IsNox() ? value & 0xFF : value;
}
void SimUsb2Camera::SetEepromByte(int address, int value) {
    std::lock_guard<std::mutex> hold(m_lock);
    m_eeprom[address % kEepromBytes] = static_cast<unsigned char>(value);
}
int SimUsb2Camera::TimingRegister(int address) const {
    std::lock_guard<std::mutex> hold(m_lock);
    auto it = m_timing.find(address);
    return it == m_timing.end() ? 0 : it->second;
}
int SimUsb2Camera::LongRegister(int address) const {
    std::lock_guard<std::mutex> hold(m_lock);
    auto it = m_long.find(address);
    return it == m_long.end() ? 0 : it->second;
}
int SimUsb2Camera::ControlByte() const {
    std::lock_guard<std::mutex> hold(m_lock);
    return m_control;
}
int SimUsb2Camera::ClockSetting() const {
    std::lock_guard<std::mutex> hold(m_lock);
    return m_clock;
}
void SimUsb2Camera::SetClockSetting(int value) {
    std::lock_guard<std::mutex> hold(m_lock);
    m_clock = value & 0xFF;
}
DWORD SimUsb2Camera::TransferBytes() const {
    std::lock_guard<std::mutex> hold(m_lock);
    return m_transferBytes;
}
bool SimUsb2Camera::SixteenBit() const {
    std::lock_guard<std::mutex> hold(m_lock);
    return SixteenLocked();
}
DWORD SimUsb2Camera::TimeoutMs() const {
    std::lock_guard<std::mutex> hold(m_lock);
    return m_timeout;
}
int SimUsb2Camera::InitCount() const {
    std::lock_guard<std::mutex> hold(m_lock);
    return m_inits;
}
int SimUsb2Camera::StartCount() const {
    std::lock_guard<std::mutex> hold(m_lock);
    return m_starts;
}
int SimUsb2Camera::FrameRequests() const {
    std::lock_guard<std::mutex> hold(m_lock);
    return m_frameRequests;
}
uint32_t SimUsb2Camera::FramesSent() const { return m_framesSent.load(); }

void SimUsb2Camera::SetReadout(const SimReadout& readout) {
    std::lock_guard<std::mutex> hold(m_lock);
    // Pinning stops later register writes and transfer-size commands from changing the readout.
    m_readout = readout;
    m_readoutPinned = true;
}

SimReadout SimUsb2Camera::Readout() const {
    std::lock_guard<std::mutex> hold(m_lock);
    return m_readout;
}

SimFrameFormat SimUsb2Camera::FrameFormat(bool sixteenBit) const {
    std::lock_guard<std::mutex> hold(m_lock);
    // The depth comes from the caller, not from the camera's state.
    return {m_readout,  m_model.bitDepth, m_model.bayerPhase, m_model.sampleLayout, sixteenBit,
            m_model.twoTap, m_model.yuv, BrightnessLocked()};
}

// Called with the lock held or on a copy: the slower of the sensor and the bus.
DWORD SimUsb2Camera::FramePeriodMs() const {
    // A 2000 x 1000 readout in 16-bit is 4,000,000 bytes, or 100 ms on the bus; at 30 frames per
    // second the sensor needs 33 ms, so the period is 100. A rate of 0 counts as 1 frame per
    // second.
    const DWORD bytes = static_cast<DWORD>(m_readout.lineLength) * m_readout.frameLines *
                        (SixteenLocked() ? 2 : 1);
    const DWORD sensor = 1000 / static_cast<DWORD>(std::max(1, m_model.framesPerSecond));
    return std::max<DWORD>({1, sensor, bytes / kBusBytesPerMs});
}

std::vector<SimUsb2Call> SimUsb2Camera::Calls() const {
    std::lock_guard<std::mutex> hold(m_lock);
    return m_calls;
}

std::vector<SimPacket> SimUsb2Camera::SentPackets() const {
    std::lock_guard<std::mutex> hold(m_lock);
    std::vector<SimPacket> packets;
    for (const SimUsb2Call& c : m_calls)
        if (c.pipe == 0 && c.code != kIoctlTimeout) packets.push_back(c.data);
    return packets;
}

void SimUsb2Camera::ClearCalls() {
    std::lock_guard<std::mutex> hold(m_lock);
    m_calls.clear();
    // Register writes the family keeps itself are not cleared here.
    m_writes.clear();
}

}  // namespace dv::sim
