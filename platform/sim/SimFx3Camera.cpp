/*
 * Simulates one FX3-bridged camera for the bus: Control logs each device control and routes it to
 * vendor control transfers (device info, FPGA ready, I2C to the FPGA, EEPROMs, sensors and other
 * devices, register banks), endpoint transfers, pipe resets or the query word. Several FPGA and
 * register writes feed back into the frame window, trigger counter or command banks. Endpoint
 * reads take paced frames drawn from a cached chart plus moving shapes. An overlapped read that
 * cannot be served yet is parked until CompleteDue, AbortEndpoint, AbortSession or Unplug ends it.
 * One mutex guards the state, and methods named Locked expect it held.
 */
#include "sim/SimFx3Camera.h"

#include <algorithm>
#include <cstring>

#include "Clock.h"
#include "WideFormat.h"
#include "camera/CameraModelTable.h"
#include "sim/SimCodeList.h"
#include "sim/SimFx3Readout.h"
#include "sim/SimUnplugNotice.h"
#include "sim/SimScene.h"

namespace dv::sim {
namespace {

// The request and I2C logs keep a long run's most recent entries only (tests read a few frames).
constexpr size_t kKeepLog = 32768;

// Placeholders: the simulated cameras' default window, depth and device information values.
constexpr int kDefaultWidth = 1280;
constexpr int kDefaultHeight = 960;
constexpr int kDefaultBits = 8;
constexpr uint16_t kControllerVersion = 0x1200;
constexpr uint16_t kReleaseYear = 2024;
constexpr uint8_t kReleaseMonth = 6, kReleaseDay = 15;
// VendorRequest refuses I2C requests whose byte count, taken from the setup value field, exceeds
// this or the data stage sent.
constexpr int kMaxI2cBytes = 64;
constexpr uint8_t kFillerByte = 0xA5;  // what follows a frame shorter than its announced count
// SetFpgaBusyReads ORs m_busyBits into the value read from this register, for that many reads.
constexpr uint8_t kFpgaStatusRegister = 2;  // bit 1: busy with an I2C transfer
// A write with bit 0 set latches m_timingRestarted, and every later write to the register then
// sets bit 1 again; nothing here clears it.
constexpr uint8_t kFpgaRestartRegister = 129;  // bit 0 starts a timing restart, bit 1 reports it
constexpr uint8_t kFpgaInterfaceWidthRegister = 22;
// Set only for product id 0x3120, at construction, so the adapter reads this width before it
// programs anything.
constexpr uint8_t kImx159InterfaceWidth = 8;  // the width of its modes 0 to 2
constexpr uint16_t kImx159ProductId = 0x3120;
constexpr uint16_t kImx535ProductId = 0x33E0;  // streams once its frame counter has left 0
// The short-wave infrared heads: a firmware word per variant (cooled models with in-camera defect
// correction, reading their temperature from the FPGA) and 25.0 degrees in both temperature words.
struct SwirFirmware {
    uint16_t productId, word;
};
// Looked up by product id in the constructor: the word goes little-endian into FPGA registers 0x10
// and 0x11, and kTemperatureWord25 into the temperature registers.
constexpr SwirFirmware kSwirFirmware[] = {{0x3260, 0x0120}, {0x3270, 0x8125}, {0x3280, 0x0120}, {0x3290, 0x8125},
                                          {0x3370, 0x0120}, {0x3380, 0x8125}, {0x33C0, 0x0120}, {0x33D0, 0x8125}};
constexpr uint8_t kFpgaVersionRegister = 0x10, kFpgaTemperatureRegister = 229;
constexpr uint32_t kSensorTemperatureRegister = 0x690;
constexpr uint8_t kTemperatureWord25 = 0xC8;
// Read through the FPGA pointer; a read with the pointer here first runs CountTriggersLocked, so
// the count follows the clock.
constexpr uint8_t kFpgaFrameCounter = 8;      // counts triggers in trigger mode
constexpr uint8_t kFpgaTriggerRegister = 36;  // non-zero: trigger mode
constexpr uint8_t kFpgaBusyBit = 0x02;

// The sensor register file each camera starts with: the head's I2C address and the widths of its
// register addresses and values, by product id. Heads programmed through the FPGA have none.
struct SensorDefault {
    uint16_t productId;
    uint8_t address;
    uint8_t addressBytes, valueBytes;
};
// Each matching row adds one register file at that address in the constructor; product ids with an
// IMX chip id get a SimImxSensor instead and skip this table.
constexpr SensorDefault kSensorDefaults[] = {
    {0x3020, 0x20, 2, 2}, {0x3040, 0x20, 2, 2}, {0x3042, 0x20, 2, 2}, {0x3030, 0x90, 1, 2},
    {0x30F0, 0x48, 2, 1}, {0x3100, 0x48, 2, 1}, {0x3110, 0x48, 2, 1}, {0x3120, 0x48, 2, 1},
    {0x3180, 0x48, 2, 1}, {0x31B0, 0x48, 2, 1}, {0x31B4, 0x48, 2, 1}, {0x31C0, 0x48, 2, 1},
    {0x31C4, 0x48, 2, 1}, {0x31F0, 0x48, 2, 1}, {0x3200, 0x48, 2, 1}, {0x3260, 0x48, 2, 1},
    {0x3270, 0x48, 2, 1}, {0x3280, 0x48, 2, 1}, {0x3290, 0x48, 2, 1}, {0x32A0, 0x48, 2, 1},
    {0x32B0, 0x48, 2, 1}, {0x32C0, 0x48, 2, 1}, {0x32E0, 0x48, 2, 1}, {0x32F0, 0x48, 2, 1},
    {0x3300, 0x48, 2, 1}, {0x3360, 0x48, 2, 1}, {0x3370, 0x48, 2, 1}, {0x3380, 0x48, 2, 1},
    {0x33A0, 0x48, 2, 1}, {0x33B0, 0x48, 2, 1}, {0x33C0, 0x48, 2, 1}, {0x33D0, 0x48, 2, 1},
    {0x33E0, 0x48, 2, 1},
    {0x3140, 0x6C, 2, 2},
};

// Bit 15 of a bank address: request 0xD0 takes it from the setup value field and the rest from the
// index, so value 0x8000 with index 0x0012 stores under 0x8012.
constexpr uint32_t kBankBit = 0x8000;

// The chip ids the Aptina sensors report in register 0 (0x3020: the second generation, with the
// image-data bridge), and the version detail register 0xFD of the 0x3030 sensor.
struct AptinaChip {
    uint16_t productId;
    uint16_t chipId;
};
// The chip id is written into register 0 of each sensor file of that product id, and for 0x3042
// also into register 0 of the 16-bit 0x3E map.
constexpr AptinaChip kAptinaChips[] = {{0x3020, 0x2E01}, {0x3030, 0x1801}, {0x3040, 0x2C01}, {0x3042, 0x2C01}};
constexpr uint16_t kPid3042 = 0x3042;
constexpr uint32_t kVersionDetailRegister = 0xFD;
constexpr uint32_t kVersionDetail3030 = 0x00E0;
// 0x3042 sends on endpoint 0x83 the output size its sensor is set to (registers 0x034C/0x034E).
constexpr uint16_t kOutputWidthRegister = 0x034C, kOutputHeightRegister = 0x034E;
// The four-output CCD cameras always send their full frame; their FPGA register 64 has another
// use there, so they do not follow the image size registers.
struct FullFrame {
    uint16_t productId;
    int width, height;
};
// Matching rows fix the window at construction and set m_fullFrameOnly, which makes
// FollowFpgaWindowLocked ignore every window register write.
constexpr FullFrame kFullFrames[] = {{0x3090, 2336, 1752}, {0x30B0, 4896, 3264}, {0x30C0, 6576, 4384},
                                     {0x32D0, 2048, 2048}};
// Reads of device 2 with its pointer at this register get kBridgeBusyBit ORed into the first byte
// for m_device2BusyReads reads.
constexpr uint8_t kBridgeStatusRegister = 10;
// The FPGA-register area heads report their head ready in FPGA register 22.
constexpr uint16_t kHeadReadyProductIds[] = {0x3150, 0x3170, 0x3220};
// Starts at 1 for the ids above, before the adapter reads it.
constexpr uint8_t kHeadReadyRegister = 22;
constexpr uint8_t kBridgeBusyBit = 0x80;
// The sensor registers the 0x32B0 and 0x32C0/0x33B0 heads read at start-up: 0x32B0's line length
// minus 1 (562), exposure offset (8) and frame length (1420); 0x32C0's frame length (1054), line
// length (1344), short exposure and alternative mode off and a temperature word of 25 degrees.
struct SensorStartValue {
    uint16_t productId;
    uint16_t reg;
    uint8_t value;
};
// Each value is one byte written into every sensor file of the product id; 0x33B0 takes the 0x32C0
// rows through startId. Example: 0x700=0x02 and 0x701=0x32 read together as 0x0232, and
// 0x202/0x203 as 0x058C = 1420.
constexpr SensorStartValue kSensorStartValues[] = {
    {0x32B0, 0x700, 0x02}, {0x32B0, 0x701, 0x32}, {0x32B0, 0x604, 8}, {0x32B0, 0x202, 0x05}, {0x32B0, 0x203, 0x8C},
    {0x32C0, 5, 0x1E},     {0x32C0, 6, 0x04},     {0x32C0, 9, 0x40},  {0x32C0, 10, 0x05},   {0x32C0, 0x5A, 255},
    {0x32C0, 0x5B, 255},   {0x32C0, 0x5C, 255},   {0x32C0, 0x4E, 255}, {0x32C0, 0x52, 6},   {0x32C0, 0x188, 0xCB},
    {0x32C0, 0x189, 0x03},
};
// The 0x32C0 head reports itself up in FPGA registers 19 (above 8) and 33 (3); a head reset (bit 1
// of register 164) brings it up again.
constexpr uint8_t kPid32C0StateRegister = 19, kPid32C0StateUp = 9;
constexpr uint8_t kPid32C0HeadUpRegister = 33, kPid32C0HeadUp = 3;
constexpr uint8_t kPid32C0ResetRegister = 164, kPid32C0ResetBit = 0x02;
constexpr uint8_t kPid32C0TriggerTimerRegister = 88;
// 0x33B0 is handled as 0x32C0 everywhere in this file: start values, the up registers, the reset
// bit and the trigger timer.
bool IsPid32C0(uint16_t productId) { return productId == 0x32C0 || productId == 0x33B0; }

// The serial becomes the six-digit instance part, so each camera the bus adds has a path of its
// own, which the bus matches whole in Find.
std::wstring PathOf(uint16_t productId, int serial) {
    wchar_t path[160];
    FormatWide(path, L"\\\\?\\usb#vid_%04x&pid_%04x#sim%06d#{328184c5-93e6-49b7-94b8-2ada13aabb39}",
               SimFx3Camera::kVendorId, productId, serial);
    return path;
}

// Least significant byte first: 0x1200 with 2 bytes gives 0x00 then 0x12.
void PutLe(uint8_t* at, uint32_t value, int bytes) {
    for (int i = 0; i < bytes; ++i) at[i] = static_cast<uint8_t>(value >> (8 * i));
}

// Completes a record the way the system does: status in Internal, byte count in InternalHigh, then
// the event; a null record, as on synchronous calls, is left alone.
void CompleteOverlapped(OVERLAPPED* overlapped, DWORD error, DWORD moved) {
    if (!overlapped) return;
    overlapped->Internal = error;
    overlapped->InternalHigh = moved;
    if (overlapped->hEvent) SetEvent(overlapped->hEvent);
}

}  // namespace

// Builds the state a freshly powered camera reports, by product id. The sensor files must exist
// before the chip id, version detail and start-value steps below, since those write into them; the
// EEPROM starts all 0xFF and the window at the default size until a full-frame row replaces it.
SimFx3Camera::SimFx3Camera(int type, uint16_t productId, int serial)
    : m_type(type),
      m_productId(productId),
      m_path(PathOf(productId, serial)),
      m_readout(SimFx3ReadoutOf(type)),
      m_eeprom(kEepromBytes, 0xFF),
      m_width(kDefaultWidth),
      m_height(kDefaultHeight),
      m_bits(kDefaultBits) {
    // A product id with an IMX chip id gets that sensor model and no generic register files.
    if (const uint16_t chipId = SimImxChipIdOf(productId)) {
        m_imx = std::make_unique<SimImxSensor>(chipId);
    } else {
        for (const SensorDefault& d : kSensorDefaults)
            if (d.productId == productId) m_sensors.emplace_back(d.address, d.addressBytes, d.valueBytes);
    }
    if (productId == kImx159ProductId) m_fpga[kFpgaInterfaceWidthRegister] = kImx159InterfaceWidth;
    for (const AptinaChip& chip : kAptinaChips) {
        if (chip.productId != productId) continue;
        if (productId == kPid3042) m_registers3E[0] = chip.chipId;
        for (SimI2cRegisterFile& sensor : m_sensors) sensor.SetRegister(0, chip.chipId);
    }
    if (productId == 0x3030)
        for (SimI2cRegisterFile& sensor : m_sensors) sensor.SetRegister(kVersionDetailRegister, kVersionDetail3030);
    for (uint16_t id : kHeadReadyProductIds)
        if (id == productId) m_fpga[kHeadReadyRegister] = 1;
    for (const FullFrame& frame : kFullFrames) {
        if (frame.productId != productId) continue;
        m_width = frame.width;
        m_height = frame.height;
        m_fullFrameOnly = true;
    }
    // Puts the frame counter at 1 so the 0x33E0 head streams without waiting for a counted frame.
    if (productId == kImx535ProductId) m_fpga[kFpgaFrameCounter] = 1;  // a frame counted since power-up
    const uint16_t startId = IsPid32C0(productId) ? 0x32C0 : productId;
    for (const SensorStartValue& v : kSensorStartValues)
        if (v.productId == startId)
            for (SimI2cRegisterFile& sensor : m_sensors) sensor.SetRegister(v.reg, v.value);
    if (IsPid32C0(productId)) {
        m_fpga[kPid32C0StateRegister] = kPid32C0StateUp;
        m_fpga[kPid32C0HeadUpRegister] = kPid32C0HeadUp;
    }
    // IMX-based SWIR heads also get the temperature word in their sensor's register 0x690.
    for (const SwirFirmware& f : kSwirFirmware) {
        if (f.productId != productId) continue;
        m_fpga[kFpgaVersionRegister] = static_cast<uint8_t>(f.word);
        m_fpga[kFpgaVersionRegister + 1] = static_cast<uint8_t>(f.word >> 8);
        m_fpga[kFpgaTemperatureRegister] = kTemperatureWord25;
        if (m_imx) m_imx->SetRegister(kSensorTemperatureRegister, kTemperatureWord25);
    }
    InitFrameMemoryLocked();
}

// Consumes one unit of a fault counter: the compare-exchange loop decrements only while the value
// is positive, so concurrent callers never take more than the count, and zero or negative counters
// never fire.
bool SimFx3Camera::Take(std::atomic<int>& counter) {
    int n = counter.load();
    while (n > 0)
        if (counter.compare_exchange_weak(n, n - 1)) return true;
    return false;
}

BOOL SimFx3Camera::Fail(DWORD error) {
    SetLastError(error);
    return FALSE;
}

// The caller holds m_lock. Copies the fixed-size header when one is given and the data bytes, then
// keeps only the most recent kKeepLog requests.
void SimFx3Camera::Log(int session, DWORD code, const void* header, const void* data,
                       DWORD dataBytes, DWORD outSize) {
    SimFx3Request r;
    r.session = session;
    r.code = code;
    if (header) std::memcpy(r.header.data(), header, r.header.size());
    if (data && dataBytes) {
        const auto* bytes = static_cast<const uint8_t*>(data);
        r.data.assign(bytes, bytes + dataBytes);
    }
    r.outSize = outSize;
    KeepRecent(m_requests, std::move(r), kKeepLog);
}

BOOL SimFx3Camera::Control(int session, DWORD code, void* in, DWORD inSize, void* out,
                           DWORD outSize, DWORD* returned, OVERLAPPED* overlapped) {
    // Cleared first so every failure path reports 0 bytes; an unplugged camera fails every code
    // with ERROR_DEVICE_NOT_CONNECTED.
    if (returned) *returned = 0;
    if (!Plugged()) return Fail(ERROR_DEVICE_NOT_CONNECTED);
    const Io io{session, static_cast<uint8_t*>(in), inSize, static_cast<uint8_t*>(out), outSize,
                returned, overlapped};
    switch (code) {
    case kFx3IoctlControlTransfer: return ControlIoctl(io);
    case kFx3IoctlBufferedTransfer: return BufferedIoctl(io);
    case kFx3IoctlDirectTransfer: return DirectIoctl(io);
    case kFx3IoctlResetPipe:
    case kFx3IoctlAbortPipe:
    case kFx3IoctlResetPort: return PipeIoctl(code, io);
    case kFx3IoctlQuery: return QueryIoctl(io);
    default: return Fail(ERROR_INVALID_FUNCTION);
    }
}

// The logged data stage is clipped to what the input holds past dataOffset, and an offset outside
// the buffer logs none. Example: offset kFx3HeaderBytes, dataLength 100, inSize header+64 logs 64
// bytes.
BOOL SimFx3Camera::ControlIoctl(const Io& io) {
    if (!io.in || !io.out || io.inSize < kFx3HeaderBytes || io.outSize < io.inSize)
        return Fail(ERROR_INVALID_PARAMETER);
    {
        std::lock_guard<std::mutex> hold(m_lock);
        const auto* h = reinterpret_cast<const Fx3TransferHeader*>(io.in);
        const DWORD sent = h->dataOffset >= kFx3HeaderBytes && h->dataOffset <= io.inSize
                               ? std::min<DWORD>(h->dataLength, io.inSize - h->dataOffset)
                               : 0;
        Log(io.session, kFx3IoctlControlTransfer, io.in, io.in + (sent ? h->dataOffset : 0), sent,
            io.outSize);
    }
    // The transfer runs in place in the output buffer, so the request is copied there first unless
    // one buffer serves both ways.
    if (io.out != io.in) std::memcpy(io.out, io.in, io.inSize);
    DWORD moved = 0;
    // On failure the overlapped record is not completed; FALSE returns with the error
    // ControlTransfer set.
    if (!ControlTransfer(io.out, io.outSize, &moved)) return FALSE;
    if (io.returned) *io.returned = moved;
    CompleteOverlapped(io.overlapped, 0, moved);
    return TRUE;
}

// Header and data in one buffer; the byte count includes the header.
BOOL SimFx3Camera::BufferedIoctl(const Io& io) {
    if (!io.in || !io.out || io.inSize < kFx3HeaderBytes || io.outSize < kFx3HeaderBytes)
        return Fail(ERROR_INVALID_PARAMETER);
    // The header is read from the output copy, so dataLength and endpoint are the ones the
    // transfer will answer in.
    if (io.out != io.in) std::memcpy(io.out, io.in, std::min(io.inSize, io.outSize));
    auto* header = reinterpret_cast<Fx3TransferHeader*>(io.out);
    {
        std::lock_guard<std::mutex> hold(m_lock);
        // Only OUT transfers log data, at most 64 bytes; an IN transfer's buffer holds nothing
        // meaningful yet.
        const DWORD sent = std::min<DWORD>(header->dataLength, io.inSize - kFx3HeaderBytes);
        Log(io.session, kFx3IoctlBufferedTransfer, io.in, io.in + kFx3HeaderBytes,
            header->endpoint & 0x80 ? 0 : std::min<DWORD>(sent, 64), io.outSize);
    }
    // The data size is the smaller of the header's length and the room after the header;
    // dataOffset is the header size, so the completion count includes the header.
    Pending p{io.session, io.overlapped, header, io.out,
              std::min<DWORD>(header->dataLength, io.outSize - kFx3HeaderBytes), kFx3HeaderBytes,
              header->endpoint, false};
    return EndpointTransfer(io.session, p, io.returned);
}

// The header in, the caller's buffer out; the byte count is the data alone.
BOOL SimFx3Camera::DirectIoctl(const Io& io) {
    if (!io.in || io.inSize < kFx3HeaderBytes || (!io.out && io.outSize))
        return Fail(ERROR_INVALID_PARAMETER);
    auto* header = reinterpret_cast<Fx3TransferHeader*>(io.in);
    // Bit 7 of the endpoint byte marks a transfer to the host; only the other direction logs the
    // outgoing bytes.
    const bool toHost = header->endpoint & 0x80;
    {
        std::lock_guard<std::mutex> hold(m_lock);
        Log(io.session, kFx3IoctlDirectTransfer, io.in, toHost ? nullptr : io.out,
            toHost ? 0 : std::min<DWORD>(io.outSize, 64), io.outSize);
    }
    // Data starts at the caller's buffer, so dataOffset 0 and the completion counts the data
    // alone.
    Pending p{io.session, io.overlapped, header, io.out, io.outSize, 0, header->endpoint, false};
    return EndpointTransfer(io.session, p, io.returned);
}

// Pipe reset and abort take the endpoint byte; a port reset takes nothing. Each drops a frame
// that was on its way.
BOOL SimFx3Camera::PipeIoctl(DWORD code, const Io& io) {
    const bool withEndpoint = code != kFx3IoctlResetPort;
    if (withEndpoint && (!io.in || io.inSize < 1)) return Fail(ERROR_INVALID_PARAMETER);
    // A port reset carries no endpoint and acts as one on 0x81.
    const uint8_t endpoint = withEndpoint ? io.in[0] : 0x81;
    {
        std::lock_guard<std::mutex> hold(m_lock);
        Log(io.session, code, nullptr, withEndpoint ? io.in : nullptr, withEndpoint ? 1 : 0,
            io.outSize);
        // 0x81 drops the frame in progress; 0x83 or a port reset drops the rest of the headerless
        // stream, and a port reset also unpaces the frame clock, so the next read starts a frame
        // at once.
        if (endpoint == 0x81) DropPartialFrameLocked();
        if (endpoint == 0x83 || code == kFx3IoctlResetPort) m_streamRemaining = 0;
        if (code == kFx3IoctlResetPort) m_paced = false;
    }
    // Runs after the lock is released, since AbortEndpoint takes the same non-recursive mutex
    // itself.
    if (code == kFx3IoctlAbortPipe) AbortEndpoint(endpoint);
    CompleteOverlapped(io.overlapped, 0, 0);
    return TRUE;
}

BOOL SimFx3Camera::QueryIoctl(const Io& io) {
    if (!io.out || io.outSize < 4) return Fail(ERROR_INVALID_PARAMETER);
    std::lock_guard<std::mutex> hold(m_lock);
    Log(io.session, kFx3IoctlQuery, nullptr, io.in, io.in ? std::min<DWORD>(io.inSize, 4) : 0,
        io.outSize);
    // The word set by SetQueryWord, little-endian in the first four bytes; the call always reports
    // 4 bytes.
    PutLe(io.out, m_queryWord, 4);
    if (io.returned) *io.returned = 4;
    CompleteOverlapped(io.overlapped, 0, 4);
    return TRUE;
}

// A control transfer in place: the header and the data stage; the byte count includes the header.
BOOL SimFx3Camera::ControlTransfer(uint8_t* buffer, DWORD size, DWORD* returned) {
    // failControls fails before anything is parsed; silentReplies then answers with the header
    // alone, leaving its status fields as the caller sent them.
    if (Take(m_faults.failControls)) return Fail(ERROR_GEN_FAILURE);
    auto* header = reinterpret_cast<Fx3TransferHeader*>(buffer);
    if (Take(m_faults.silentReplies)) {
        *returned = kFx3HeaderBytes;
        return TRUE;
    }
    if (header->dataOffset != kFx3HeaderBytes) return Fail(ERROR_INVALID_PARAMETER);
    // Clipped to the room after the header: a dataLength of 200 in a buffer of header+64 gives 64.
    const DWORD capacity = std::min<DWORD>(header->dataLength, size - kFx3HeaderBytes);
    DWORD dataBytes = 0;
    bool ok;
    {
        std::lock_guard<std::mutex> hold(m_lock);
        // Runs under m_lock because vendor requests read and write the shared register state.
        ok = VendorRequest(*header, buffer + kFx3HeaderBytes, capacity, &dataBytes);
    }
    if (!ok) {
        header->status = kStatusNotReady;
        header->usbStatus = kStatusNotReady;
        return Fail(ERROR_GEN_FAILURE);
    }
    header->status = 0;
    header->usbStatus = 0;
    // shortReplies takes one byte off IN data stages only; OUT stages always report their full
    // length.
    if (dataBytes > 0 && (header->requestType & 0x80) && Take(m_faults.shortReplies)) --dataBytes;
    *returned = kFx3HeaderBytes + dataBytes;
    return TRUE;
}

bool SimFx3Camera::VendorRequest(const Fx3TransferHeader& setup, uint8_t* data, DWORD capacity,
                                 DWORD* dataBytes) {
    const bool in = setup.requestType == 0xC0;
    *dataBytes = in ? 0 : capacity;  // what goes out is the whole data stage as sent
    switch (setup.request) {
    case 0xB0:
    case 0xB1: {
        // 0xB0 and 0xB1 both answer the same 64-byte device information; a smaller stage fails the
        // request.
        if (!in || capacity < 64) return false;
        const std::array<uint8_t, 64> info = DeviceInfo();
        std::memcpy(data, info.data(), info.size());
        *dataBytes = 64;
        return true;
    }
    // Request 0xC0 is accepted only as an OUT request; it drops any partial frame and ends the
    // frame memory's active frame.
    case 0xC0:
        if (setup.requestType != 0x40) return false;
        DropPartialFrameLocked();
        m_memoryFrameActive = false;
        return true;
    case 0xC2:
    case 0xCC:
        // Accepted with no effect, and only with requestType 0x42.
        return setup.requestType == 0x42;
    case 0xC3:
        if (!in || capacity < 64) return false;
        std::memset(data, 0, 64);
        m_readyReads.fetch_add(1);
        // The ready byte is 1 only when the FPGA is ready and the delay from
        // SetFpgaReadyAfterReads has run down, one per read. Example: delay 2 reads 0, 0, then 1.
        data[0] = m_fpgaReady && m_readyDelay == 0 ? 1 : 0;
        if (m_readyDelay > 0) --m_readyDelay;
        *dataBytes = 64;
        return true;
    case 0x30:
        if (setup.requestType != 0x40 || setup.value < 1 || setup.value > kMaxI2cBytes ||
            setup.value > capacity)
            return false;
        // 0x30 writes `value` bytes to the I2C device whose address is in the low byte of index;
        // 0x31 reads that many from it.
        return I2cWrite(static_cast<uint8_t>(setup.index), data, setup.value);
    case 0x31:
        if (!in || setup.value < 1 || setup.value > kMaxI2cBytes || setup.value > capacity)
            return false;
        if (!I2cRead(static_cast<uint8_t>(setup.index), data, setup.value)) return false;
        *dataBytes = setup.value;
        return true;
    default:
        return RegisterRequest(setup, data, capacity, dataBytes);
    }
}

// The register requests: 0xD0 writes a 32-bit value (bank bit 15 in the value field, the address
// in the index), 0xD1 reads one back (the address with its bank bit in the index), 0x3C/0x3D a
// byte, 0x3E writes a 16-bit register (address and value high byte first), 0x3F reads it.
bool SimFx3Camera::RegisterRequest(const Fx3TransferHeader& setup, uint8_t* data, DWORD capacity,
                                   DWORD* dataBytes) {
    const bool in = setup.requestType == 0xC0;
    const bool out = setup.requestType == 0x40;
    switch (setup.request) {
    case 0xD0:
        if (!out || capacity < 4) return false;
        m_banks[(setup.value & kBankBit) | (setup.index & ~kBankBit)] =
            data[0] | data[1] << 8 | data[2] << 16 | static_cast<uint32_t>(data[3]) << 24;
        return true;
    case 0xD1: {
        // Answered as a 64-byte stage: the value in bytes 0..3, zeros after, 0 for an address
        // never written. The index is looked up as given, bank bit included.
        if (!in || capacity < 64) return false;
        auto it = m_banks.find(setup.index);
        std::memset(data, 0, 64);
        PutLe(data, it == m_banks.end() ? 0 : it->second, 4);
        *dataBytes = 64;
        return true;
    }
    case 0x3C:
        if (!out || capacity < 1) return false;
        m_value3C = data[0];
        return true;
    case 0x3D:
        if (!in || capacity < 1) return false;
        data[0] = m_value3C;
        *dataBytes = 1;
        return true;
    case 0x3E:
        if (!out || capacity < 4) return false;
        // Address and value high byte first: data 03 4C 05 00 stores 0x0500 at 0x034C.
        m_registers3E[static_cast<uint16_t>(data[0] << 8 | data[1])] =
            static_cast<uint16_t>(data[2] << 8 | data[3]);
        // Only 0x3042 follows its output size registers into the frame window.
        if (m_productId == kPid3042) FollowSensorWindowLocked();
        return true;
    case 0x3F: {
        if (!in || capacity < 2) return false;
        auto it = m_registers3E.find(setup.value);
        // The read address comes from the setup value field and the reply is least significant
        // byte first, the opposite order from the write.
        PutLe(data, it == m_registers3E.end() ? 0 : it->second, 2);
        *dataBytes = 2;
        return true;
    }
    default:
        return false;
    }
}

SimI2cRegisterFile* SimFx3Camera::FindSensorLocked(uint8_t address) {
    // Matches on the address with bit 0 cleared, so a device's write address and its read address
    // (bit 0 set) find the same file.
    for (SimI2cRegisterFile& sensor : m_sensors)
        if (sensor.Address() == (address & 0xFE)) return &sensor;
    return nullptr;
}

const SimI2cRegisterFile* SimFx3Camera::FindSensorLocked(uint8_t address) const {
    for (const SimI2cRegisterFile& sensor : m_sensors)
        if (sensor.Address() == (address & 0xFE)) return &sensor;
    return nullptr;
}

// I2C writes: the FPGA takes "register, 0, value" (one byte: the register to read next), the
// EEPROM two address bytes then values, the status device a register then values.
bool SimFx3Camera::I2cWrite(uint8_t address, const uint8_t* bytes, int count) {
    switch (address) {
    case kFpgaDevice:
        // Every FPGA write moves the read pointer; only writes of three or more bytes store
        // bytes[2] at register bytes[0], and bytes[1] is ignored.
        m_fpgaPointer = bytes[0];
        if (count >= 3) {
            // The old value goes to FollowFrameMemoryLocked so it can compare it with the new one.
            const uint8_t before = m_fpga[bytes[0]];
            m_fpga[bytes[0]] = bytes[2];
            FollowFpgaWindowLocked(bytes[0]);
            FollowFrameMemoryLocked(bytes[0], before);
            FollowCommandBankLocked(bytes[0]);
        }
        if (count >= 3 && bytes[0] == kPid32C0ResetRegister && IsPid32C0(m_productId) &&
            (bytes[2] & kPid32C0ResetBit)) {
            // The reset bit is cleared again at once and head-up restored, so a head reset reads
            // as finished immediately.
            m_fpga[kPid32C0ResetRegister] = static_cast<uint8_t>(bytes[2] & ~kPid32C0ResetBit);
            m_fpga[kPid32C0HeadUpRegister] = kPid32C0HeadUp;
        }
        if (count >= 3 && bytes[0] == kFpgaRestartRegister) {
            // Once latched, every later write to this register sets bit 1 again, whatever bit 0 of
            // that write holds.
            m_timingRestarted = m_timingRestarted || (bytes[2] & 1);
            if (m_timingRestarted) m_fpga[kFpgaRestartRegister] |= 0x02;
        }
        break;
    case kHeadEepromDevice:
        if (count < 1) return false;
        // The first byte is the address; the remaining bytes are stored from it on, advancing the
        // pointer each byte.
        m_headEepromPointer = bytes[0];
        for (int i = 1; i < count; ++i) m_headEeprom[m_headEepromPointer++] = bytes[i];
        break;
    case kEepromDevice:
        if (count < 2) return false;
        // Two address bytes, high byte first; data bytes follow and wrap at kEepromBytes, so a
        // write at the last address continues at 0.
        m_eepromPointer = bytes[0] << 8 | bytes[1];
        for (int i = 2; i < count; ++i) {
            m_eeprom[m_eepromPointer] = bytes[i];
            m_eepromPointer = (m_eepromPointer + 1) % kEepromBytes;
        }
        break;
    case kStatusDevice:
        m_statusPointer = bytes[0];
        // Status register pointer+i-1 gets byte i, wrapping at 256.
        for (int i = 1; i < count; ++i) m_status[(m_statusPointer + i - 1) & 0xFF] = bytes[i];
        break;
    case kDevice2:
        if (!m_device2.Write(bytes, count)) return false;
        if (count >= 1) m_device2Pointer = bytes[0];
        break;
    default: {
        if (IsConverterLocked(address)) {
            if (!ConverterWriteLocked(bytes, count)) return false;
            break;
        }
        if (IsTextHeadLocked(address)) {
            TextHeadWriteLocked(bytes, count);
            break;
        }
        if (m_imx && address == m_imx->Address()) {
            m_imx->Write(bytes, count);
            break;
        }
        // An odd address is a read address, so a write there finds no sensor and fails.
        SimI2cRegisterFile* sensor = (address & 1) ? nullptr : FindSensorLocked(address);
        if (!sensor || !sensor->Write(bytes, count)) return false;  // nobody answers there
    }
    }
    // Only transfers some device accepted are logged, with the device address and every byte.
    KeepRecent(m_i2c, SimFx3I2c{address, std::vector<uint8_t>(bytes, bytes + count)}, kKeepLog);
    return true;
}

// I2C reads: the FPGA gives the register address, then its value; the EEPROM reads on from its
// address; the status device gives its registers from the one last written.
bool SimFx3Camera::I2cRead(uint8_t address, uint8_t* bytes, int count) {
    switch (address) {
    case kFpgaDevice | 1:
        // Reading the frame counter first counts any triggers due by now, so the value read
        // follows the clock.
        if (m_fpgaPointer == kFpgaFrameCounter) CountTriggersLocked(CurrentClock().TimeGetTime());
        // The first byte echoes the pointer, and register values follow from it: a 3-byte read at
        // pointer 8 gives 8, fpga[8], fpga[9].
        bytes[0] = m_fpgaPointer;
        for (int i = 1; i < count; ++i) bytes[i] = m_fpga[(m_fpgaPointer + i - 1) & 0xFF];
        // The busy bits only go into reads that actually reach the status value (count above 1),
        // and each such read uses one up.
        if (m_fpgaPointer == kFpgaStatusRegister && count > 1 && m_busyReads > 0) {
            bytes[1] |= m_busyBits;
            --m_busyReads;
        }
        break;
    case kEepromDevice | 1:
        for (int i = 0; i < count; ++i) {
            bytes[i] = m_eeprom[m_eepromPointer];
            m_eepromPointer = (m_eepromPointer + 1) % kEepromBytes;
        }
        break;
    case kStatusDevice | 1:
        // Unlike the FPGA there is no pointer echo: bytes start at the register last written as
        // the pointer.
        for (int i = 0; i < count; ++i) bytes[i] = m_status[(m_statusPointer + i) & 0xFF];
        break;
    case kDevice2 | 1:
        m_device2.Read(bytes, count);
        if (m_device2Pointer == kBridgeStatusRegister && count >= 1 && m_device2BusyReads > 0) {
            bytes[0] |= kBridgeBusyBit;
            --m_device2BusyReads;
        }
        break;
    case kHeadEepromDevice | 1:
        for (int i = 0; i < count; ++i) bytes[i] = m_headEeprom[m_headEepromPointer++];
        break;
    default: {
        if (IsConverterLocked(address)) {
            ConverterReadLocked(bytes, count);
            break;
        }
        if (IsTextHeadLocked(address)) {
            TextHeadReadLocked(bytes, count);
            break;
        }
        if (m_imx && address == (m_imx->Address() | 1)) {
            m_imx->Read(bytes, count);
            break;
        }
        SimI2cRegisterFile* sensor = FindSensorLocked(address);
        // A sensor answers reads only at its odd address; an even address fails the request.
        if (!sensor || !(address & 1)) return false;
        sensor->Read(bytes, count);
    }
    }
    KeepRecent(m_i2c, SimFx3I2c{address, std::vector<uint8_t>(bytes, bytes + count)}, kKeepLog);
    return true;
}

// Transfers on endpoints: 0x01 takes what it is given, 0x81 gives the frame stream.
BOOL SimFx3Camera::EndpointTransfer(int session, Pending p, DWORD* returned) {
    // Endpoints other than 0x01, 0x81 and 0x83 fail at once with ERROR_INVALID_PARAMETER.
    if (p.endpoint != 0x01 && p.endpoint != 0x81 && p.endpoint != 0x83)
        return Fail(ERROR_INVALID_PARAMETER);
    // A transfer marked stuck is never served: overlapped ones stay parked, synchronous ones end
    // in ERROR_SEM_TIMEOUT.
    p.stuck = Take(m_faults.stuckTransfers);
    for (;;) {
        DWORD nextDue;
        {
            std::lock_guard<std::mutex> hold(m_lock);
            // stuckFrames hits only a 0x81 read in the middle of a frame body with no announced
            // memory waiting, never a header read.
            if (!p.stuck && p.endpoint == 0x81 && m_frameRemaining > 0 && m_memory.PendingRead() == 0)
                p.stuck = Take(m_faults.stuckFrames);
            if (!p.stuck) {
                DWORD moved = 0;
                if (p.endpoint == 0x01) {
                    // Everything sent is taken; memory keeps what a command block announced.
                    m_memory.TakeOutgoing(p.out + p.dataOffset, p.size);
                    moved = p.size;
                }
                if (p.endpoint == 0x01 || ServeLocked(p, CurrentClock().TimeGetTime(), &moved)) {
                    const bool bad = Take(m_faults.badStatus);
                    Finish(p, 0, moved, bad);
                    // The count includes dataOffset, so buffered transfers report header plus
                    // data.
                    if (returned) *returned = moved + p.dataOffset;
                    return TRUE;
                }
            }
            // An overlapped transfer that cannot be served yet is parked; CompleteDue serves it
            // later, and AbortEndpoint, AbortSession or Unplug end it.
            if (p.overlapped) {
                p.session = session;
                m_pending.push_back(p);
                return Fail(ERROR_IO_PENDING);
            }
            if (p.stuck) return Fail(ERROR_SEM_TIMEOUT);
            // Read under the lock; the sleep below runs outside it so CompleteDue and other
            // handles are not held up.
            nextDue = m_nextFrameTime;
        }
        // A handle without overlapped I/O blocks until the frame is due.
        if (!Plugged()) return Fail(ERROR_DEVICE_NOT_CONNECTED);
        const DWORD now = CurrentClock().TimeGetTime();
        // At least 1 ms, so a due time already past still sleeps once before the next try.
        CurrentClock().Sleep(std::max<DWORD>(1, nextDue - now));
    }
}

// Endpoint 0x81 gives announced memory first, else the frame stream; 0x83 its own stream.
bool SimFx3Camera::ServeLocked(const Pending& p, DWORD now, DWORD* moved) {
    if (p.endpoint == 0x83) return ServeStreamLocked(p, now, moved);
    if (m_memory.PendingRead() > 0) {
        if (FrameMemoryOnLocked()) return ServeFrameMemoryLocked(p, now, moved);
        *moved = m_memory.ServeRead(p.out + p.dataOffset, p.size);
        return true;
    }
    return ServeImageLocked(p, now, moved);
}

bool SimFx3Camera::StartFrameLocked(DWORD now) {
    // The signed difference compares correctly across the 32-bit tick wrap.
    if (m_paced && static_cast<LONG>(now - m_nextFrameTime) < 0) return false;
    // The sensor runs on its own frame clock: a reader late by one or more periods gets this
    // frame now and the next one at the clock's next tick, never the missed ones in a burst, and
    // the clock keeps its phase (restarting it at `now` would lose part of a period each time).
    if (!m_paced) m_nextFrameTime = now;
    // Example: period 33, next 100, now 170: late 70, 70/33 = 2, so next becomes 100 + 3*33 = 199,
    // and the two missed frames are never sent.
    const DWORD late = now - m_nextFrameTime;
    m_nextFrameTime += (late / m_periodMs + 1) * m_periodMs;
    m_paced = true;
    ++m_counter;
    RenderFrameLocked(m_counter, &m_frame);
    return true;
}

// Frames without headers: a transfer takes what it asks for of the frame in progress.
bool SimFx3Camera::ServeStreamLocked(const Pending& p, DWORD now, DWORD* moved) {
    if (m_streamRemaining == 0) {
        if (!StartFrameLocked(now)) return false;
        // The stream keeps its own copy, since a 0x81 frame started meanwhile re-renders m_frame.
        m_streamFrame = m_frame;
        m_streamRemaining = static_cast<DWORD>(m_streamFrame.size());
    }
    DWORD n = std::min(p.size, m_streamRemaining);
    if (n > 0 && Take(m_faults.shortReplies)) --n;
    std::memcpy(p.out + p.dataOffset, m_streamFrame.data() + (m_streamFrame.size() - m_streamRemaining),
                n);
    m_streamRemaining -= n;
    if (m_streamRemaining == 0) CountFrameSentLocked();
    *moved = n;
    return true;
}

bool SimFx3Camera::ServeImageLocked(const Pending& p, DWORD now, DWORD* moved) {
    uint8_t* destination = p.out + p.dataOffset;
    if (m_frameRemaining == 0) {
        // lostHeaders completes a read with zero bytes and starts no frame, so the clock does not
        // advance.
        if (Take(m_faults.lostHeaders)) {
            *moved = 0;
            return true;
        }
        if (!StartFrameLocked(now)) return false;
        // A negative m_announcedBytes announces the true size; otherwise the header announces that
        // count, which may be more or less than the frame holds.
        m_frameAnnounced = m_announcedBytes < 0 ? static_cast<DWORD>(m_frame.size())
                                                : static_cast<DWORD>(m_announcedBytes);
        uint8_t header[kFrameHeaderBytes] = {};
        FillHeaderLocked(header, now, m_frameAnnounced);
        // The header goes out alone in this first read, cut to the read's size; the body follows
        // in later reads.
        DWORD n = std::min<DWORD>(p.size, kFrameHeaderBytes);
        if (n > 0 && Take(m_faults.shortReplies)) --n;
        if (n) std::memcpy(destination, header, n);
        m_frameRemaining = m_frameAnnounced;
        // A frame announced as 0 bytes counts as sent with its header.
        if (m_frameRemaining == 0) CountFrameSentLocked();
        *moved = n;
        return true;
    }
    // lostFrames drops a frame only before any of its body has gone out.
    if (m_frameRemaining == m_frameAnnounced && Take(m_faults.lostFrames)) {
        DropPartialFrameLocked();
        *moved = 0;
        return true;
    }
    DWORD n = std::min(p.size, m_frameRemaining);
    if (n > 0 && Take(m_faults.shortReplies)) --n;
    // The announced bytes: the frame's as far as it goes, filler after it.
    const size_t offset = m_frameAnnounced - m_frameRemaining;
    const size_t fromFrame = offset < m_frame.size() ? std::min<size_t>(n, m_frame.size() - offset) : 0;
    if (fromFrame) std::memcpy(destination, m_frame.data() + offset, fromFrame);
    if (n > fromFrame) std::memset(destination + fromFrame, kFillerByte, n - fromFrame);
    m_frameRemaining -= n;
    if (m_frameRemaining == 0) CountFrameSentLocked();
    *moved = n;
    return true;
}

// The header of the frame just started: byte 4 the depth, 16 the byte count, 28 and 40 the
// window, 32 the frame counter, 44..51 the time stamp in microseconds.
void SimFx3Camera::FillHeaderLocked(uint8_t* header, DWORD now, DWORD announced) const {
    header[4] = static_cast<uint8_t>(m_bits);
    PutLe(header + 16, announced, 4);
    PutLe(header + 28, static_cast<uint32_t>(m_width), 4);
    PutLe(header + 32, m_counter, 4);
    PutLe(header + 40, static_cast<uint32_t>(m_height), 4);
    // Computed in 64 bits: the microsecond stamp exceeds 32 bits after about 71 minutes of tick
    // count.
    const uint64_t stamp = uint64_t{now} * 1000;
    PutLe(header + 44, static_cast<uint32_t>(stamp), 4);
    PutLe(header + 48, static_cast<uint32_t>(stamp >> 32), 4);
}

// The adapter programs the image size into FPGA registers 68/69 (width) and 64/65 (height); the
// camera sends frames of that size once both are set.
void SimFx3Camera::FollowFpgaWindowLocked(uint8_t reg) {
    // Full-frame heads keep their fixed size whatever the window registers hold.
    if (m_fullFrameOnly) return;
    if (m_productId == 0x31E0) {
        FollowPid31E0WindowLocked(reg);
        return;
    }
    if (reg != 64 && reg != 65 && reg != 68 && reg != 69) return;
    // Little-endian register pairs: 68=0x00, 69=0x05 gives width 1280.
    const int width = m_fpga[68] | m_fpga[69] << 8;
    const int height = m_fpga[64] | m_fpga[65] << 8;
    // The size changes only once both values are non-zero, so the first of the adapter's writes
    // keeps the old size.
    if (width > 0 && height > 0) {
        m_width = width;
        m_height = height;
    }
}

// The 0x31E0 head's frame: width in registers 156 and 157, lines in 154 and 155.
void SimFx3Camera::FollowPid31E0WindowLocked(uint8_t reg) {
    if (reg < 154 || reg > 157) return;
    const int width = m_fpga[156] | m_fpga[157] << 8;
    const int height = m_fpga[154] | m_fpga[155] << 8;
    if (width > 0 && height > 0) {
        m_width = width;
        m_height = height;
    }
}

// The command-bank heads (0x31E0, 0x32D0): a command in register 160 copies a write bank to its
// read-back (1: 192-223 to 64-95, 4: 224-255 to 96-127).
void SimFx3Camera::FollowCommandBankLocked(uint8_t reg) {
    if (reg != 160 || (m_productId != 0x31E0 && m_productId != 0x32D0)) return;
    const uint8_t command = m_fpga[160];
    // Bit 1 and bit 4 act independently; a command with both copies both banks.
    if (command & 1) std::copy(m_fpga.begin() + 192, m_fpga.begin() + 224, m_fpga.begin() + 64);
    if (command & 4) std::copy(m_fpga.begin() + 224, m_fpga.end(), m_fpga.begin() + 96);
}

// In trigger mode (FPGA register 36 set) a trigger arrives every frame period and counts up FPGA
// register 8.
void SimFx3Camera::CountTriggersLocked(DWORD now) {
    // Counts only in trigger mode or on heads that trigger themselves.
    if (!m_fpga[kFpgaTriggerRegister] && !CountsOwnTriggersLocked()) return;
    // m_nextTrigger 0 means no trigger yet, so the first read counts at once; after that reads add
    // at most one per frame period.
    if (m_nextTrigger && static_cast<LONG>(now - m_nextTrigger) < 0) return;
    m_nextTrigger = now + m_periodMs;
    ++m_fpga[kFpgaFrameCounter];
}

// The 0x32B0 head takes its trigger with no FPGA register set, the 0x32C0 head while its FPGA
// exposure timer runs (register 88).
bool SimFx3Camera::CountsOwnTriggersLocked() const {
    if (m_productId == 0x32B0) return true;
    return IsPid32C0(m_productId) && m_fpga[kPid32C0TriggerTimerRegister] == 1;
}

void SimFx3Camera::CountFrameSentLocked() {
    const int after = m_faults.unplugAfterFrames.load();
    // fetch_add returns the old count, so with unplugAfterFrames 3 the third whole frame unplugs;
    // 0 or a negative value never matches.
    if (static_cast<int>(m_framesSent.fetch_add(1) + 1) != after) return;
    m_plugged = false;
    AnnounceUnplug();
}

void SimFx3Camera::Finish(const Pending& p, DWORD error, DWORD moved, bool badStatus) {
    if (p.header) {
        // Either an error or a badStatus fault marks both status fields not ready, even when data
        // moved.
        p.header->status = badStatus || error ? kStatusNotReady : 0;
        p.header->usbStatus = badStatus || error ? kStatusNotReady : 0;
    }
    CompleteOverlapped(p.overlapped, error, moved + p.dataOffset);
}

// Serves parked transfers in order at the current clock; each served one is finished and removed.
// Returns the next frame time while an unstuck transfer remains, else 0, so the bus paces its
// waits on it.
DWORD SimFx3Camera::CompleteDue() {
    std::lock_guard<std::mutex> hold(m_lock);
    const DWORD now = CurrentClock().TimeGetTime();
    for (auto it = m_pending.begin(); it != m_pending.end();) {
        DWORD moved = 0;
        if (it->stuck || !ServeLocked(*it, now, &moved)) {
            ++it;
            continue;
        }
        Finish(*it, 0, moved, Take(m_faults.badStatus));
        it = m_pending.erase(it);
    }
    for (const Pending& p : m_pending)
        if (!p.stuck) return m_nextFrameTime;
    return 0;
}

bool SimFx3Camera::IsPending(const OVERLAPPED* overlapped) const {
    std::lock_guard<std::mutex> hold(m_lock);
    for (const Pending& p : m_pending)
        if (p.overlapped == overlapped) return true;
    return false;
}

void SimFx3Camera::AbortEndpoint(uint8_t endpoint) {
    std::lock_guard<std::mutex> hold(m_lock);
    for (auto it = m_pending.begin(); it != m_pending.end();) {
        if (it->endpoint != endpoint) {
            ++it;
            continue;
        }
        Finish(*it, ERROR_OPERATION_ABORTED, 0, false);
        it = m_pending.erase(it);
    }
}

// The bus calls this from Close, so a closed handle leaves nothing parked.
void SimFx3Camera::AbortSession(int session) {
    std::lock_guard<std::mutex> hold(m_lock);
    for (auto it = m_pending.begin(); it != m_pending.end();) {
        if (it->session != session) {
            ++it;
            continue;
        }
        Finish(*it, ERROR_OPERATION_ABORTED, 0, false);
        it = m_pending.erase(it);
    }
}

void SimFx3Camera::Unplug() {
    // Cleared before taking the lock, so new Control calls fail while the parked transfers finish
    // with ERROR_DEVICE_NOT_CONNECTED.
    m_plugged = false;
    std::lock_guard<std::mutex> hold(m_lock);
    for (const Pending& p : m_pending) Finish(p, ERROR_DEVICE_NOT_CONNECTED, 0, false);
    m_pending.clear();
}

void SimFx3Camera::RenderFrame(uint32_t counter, std::vector<uint8_t>* out) const {
    std::lock_guard<std::mutex> hold(m_lock);
    RenderFrameLocked(counter, out);
}

// The video converter of product id 0x3130 sends three planes a frame; here each is the same
// mosaic (STANDIN for its colour planes, whose content is not known here).
int SimFx3Camera::PlanesLocked() const { return m_productId == 0x3130 ? 3 : 1; }

// Rows and columns go out in the head's readout order; the mosaic belongs to the upright picture.
void SimFx3Camera::DrawChartLocked(int brightness) const {
    const int bytesPerSample = m_bits > 8 ? 2 : 1;
    // m_chartPlane is a cache filled in const methods; RenderFrameLocked redraws it only when its
    // key changes.
    m_chartPlane.resize(static_cast<size_t>(m_width) * m_height * bytesPerSample);
    uint8_t* at = m_chartPlane.data();
    std::vector<int> row(static_cast<size_t>(m_width) * 3);
    for (int y = 0; y < m_height; ++y) {
        // Output row y shows upright row uy; a reversed readout sends the last row first.
        const int uy = m_readout.reversedRows ? m_height - 1 - y : y;
        SimChartRow(uy, m_width, m_height, row.data(), brightness);
        for (int x = 0; x < m_width; ++x) {
            const int ux = m_readout.mirroredColumns ? m_width - 1 - x : x;
            const int sample =
                SimMosaicSample(ux, uy, &row[static_cast<size_t>(ux) * 3], m_readout.bayerPhase, m_bits);
            PutLe(at, static_cast<uint32_t>(sample), bytesPerSample);
            at += bytesPerSample;
        }
    }
}

// The chart is drawn once per size, depth and brightness; a frame copies it and draws only the
// runs its moving shapes cover.
void SimFx3Camera::RenderFrameLocked(uint32_t counter, std::vector<uint8_t>* out) const {
    const int bytesPerSample = m_bits > 8 ? 2 : 1;
    const size_t plane = static_cast<size_t>(m_width) * m_height * bytesPerSample;
    const int brightness = BrightnessLocked();
    const ChartKey key{m_width, m_height, m_bits, brightness};
    // Redrawn when width, height, depth or brightness changes; the size check also covers a cache
    // that was never drawn.
    if (!(key == m_chartKey) || m_chartPlane.size() != plane) {
        DrawChartLocked(brightness);
        m_chartKey = key;
    }
    out->resize(plane * PlanesLocked());
    // A zero window gives an empty frame with nothing to draw.
    if (plane == 0) return;
    uint8_t* frame = out->data();
    std::memcpy(frame, m_chartPlane.data(), plane);
    const SimMovingShapes shapes(m_width, m_height, counter, brightness);
    SimSpan spans[2];
    // Only rows the shapes cover are redrawn, mapped into readout order the same way
    // DrawChartLocked maps them.
    for (int uy = shapes.FirstRow(); uy < shapes.EndRow(); ++uy) {
        const int y = m_readout.reversedRows ? m_height - 1 - uy : uy;
        uint8_t* line = frame + static_cast<size_t>(y) * m_width * bytesPerSample;
        const int n = shapes.Spans(uy, spans);
        for (int i = 0; i < n; ++i)
            for (int ux = spans[i].x0; ux < spans[i].x1; ++ux) {
                const int x = m_readout.mirroredColumns ? m_width - 1 - ux : ux;
                const int sample = SimMosaicSample(ux, uy, spans[i].rgb, m_readout.bayerPhase, m_bits);
                PutLe(line + static_cast<size_t>(x) * bytesPerSample, static_cast<uint32_t>(sample), bytesPerSample);
            }
    }
    // Further planes copy the first: 0x3130's three planes of an 8-bit 1280x960 frame make
    // 3,686,400 bytes.
    for (size_t copy = plane; copy < out->size(); copy += plane) std::memcpy(out->data() + copy, out->data(), plane);
}

// Bytes 2-3 hold the product id, 8-23 the model's short name as 7-bit text (up to 16 characters),
// 24-25 the controller version, 26-29 the release date, 52 the board flag, and all other bytes 0.
std::array<uint8_t, 64> SimFx3Camera::DeviceInfo() const {
    std::array<uint8_t, 64> info{};
    PutLe(&info[2], m_productId, 2);
    if (const CameraModelInfo* row = FindCameraModel(m_type))
        for (int i = 0; i < 16 && row->shortName[i]; ++i)
            info[8 + i] = static_cast<uint8_t>(row->shortName[i] & 0x7F);
    PutLe(&info[24], kControllerVersion, 2);
    PutLe(&info[26], kReleaseYear, 2);
    info[28] = kReleaseMonth;
    info[29] = kReleaseDay;
    info[52] = m_boardFlag;
    return info;
}

uint8_t SimFx3Camera::FpgaRegister(int reg) const {
    std::lock_guard<std::mutex> hold(m_lock);
    // The register number is masked to 0..255, so any int indexes the 256 registers.
    return m_fpga[reg & 0xFF];
}

void SimFx3Camera::SetFpgaRegister(int reg, uint8_t value) {
    std::lock_guard<std::mutex> hold(m_lock);
    m_fpga[reg & 0xFF] = value;
}

uint8_t SimFx3Camera::EepromByte(int address) const {
    std::lock_guard<std::mutex> hold(m_lock);
    // The address is taken modulo the EEPROM size.
    return m_eeprom[static_cast<size_t>(address) % kEepromBytes];
}

void SimFx3Camera::SetStatusByte(int reg, uint8_t value) {
    std::lock_guard<std::mutex> hold(m_lock);
    m_status[reg & 0xFF] = value;
}

uint8_t SimFx3Camera::StatusByte(int reg) const {
    std::lock_guard<std::mutex> hold(m_lock);
    return m_status[reg & 0xFF];
}

void SimFx3Camera::SetFpgaReady(bool ready) {
    std::lock_guard<std::mutex> hold(m_lock);
    m_fpgaReady = ready;
}

void SimFx3Camera::SetFpgaReadyAfterReads(int reads) {
    std::lock_guard<std::mutex> hold(m_lock);
    // Negative counts are stored as 0, so the ready byte answers at once.
    m_readyDelay = std::max(0, reads);
}

void SimFx3Camera::SetFpgaBusyReads(int reads, uint8_t bits) {
    std::lock_guard<std::mutex> hold(m_lock);
    m_busyReads = std::max(0, reads);
    m_busyBits = bits;
}

void SimFx3Camera::SetImxReadBack(bool on) {
    std::lock_guard<std::mutex> hold(m_lock);
    if (m_imx) m_imx->SetReadBack(on);
}

uint16_t SimFx3Camera::ImxChipId() const {
    std::lock_guard<std::mutex> hold(m_lock);
    return m_imx ? m_imx->ChipId() : 0;
}

uint8_t SimFx3Camera::HeadEepromByte(int address) const {
    std::lock_guard<std::mutex> hold(m_lock);
    return m_headEeprom[address & 0xFF];
}

void SimFx3Camera::SetHeadEepromByte(int address, uint8_t value) {
    std::lock_guard<std::mutex> hold(m_lock);
    m_headEeprom[address & 0xFF] = value;
}

void SimFx3Camera::SetBoardFlag(uint8_t flag) {
    std::lock_guard<std::mutex> hold(m_lock);
    m_boardFlag = flag;
}

void SimFx3Camera::SetQueryWord(DWORD word) {
    std::lock_guard<std::mutex> hold(m_lock);
    m_queryWord = word;
}

void SimFx3Camera::SetWindow(int width, int height) {
    std::lock_guard<std::mutex> hold(m_lock);
    // Each side is at least 1.
    m_width = std::max(1, width);
    m_height = std::max(1, height);
}

void SimFx3Camera::SetBitDepth(int bits) {
    std::lock_guard<std::mutex> hold(m_lock);
    // Clamped to 8..16 bits; above 8 every sample takes two bytes.
    m_bits = std::clamp(bits, 8, 16);
}

void SimFx3Camera::SetFramePeriodMs(DWORD milliseconds) {
    std::lock_guard<std::mutex> hold(m_lock);
    // At least 1 ms, which keeps the frame clock's division in StartFrameLocked away from zero.
    m_periodMs = std::max<DWORD>(1, milliseconds);
}

int SimFx3Camera::Width() const {
    std::lock_guard<std::mutex> hold(m_lock);
    return m_width;
}

int SimFx3Camera::Height() const {
    std::lock_guard<std::mutex> hold(m_lock);
    return m_height;
}

int SimFx3Camera::BitDepth() const {
    std::lock_guard<std::mutex> hold(m_lock);
    return m_bits;
}

void SimFx3Camera::SetAnnouncedBytes(int bytes) {
    std::lock_guard<std::mutex> hold(m_lock);
    m_announcedBytes = bytes;
}

DWORD SimFx3Camera::FrameBytes() const {
    std::lock_guard<std::mutex> hold(m_lock);
    // Example: 1280x960 at 12 bits, one plane: 1280*960*2 = 2,457,600 bytes.
    return static_cast<DWORD>(m_width) * m_height * (m_bits > 8 ? 2 : 1) * PlanesLocked();
}

// An address on the IMX sensor replaces it; an existing file at the address is reset to a new
// empty one with the given widths.
void SimFx3Camera::AddSensor(uint8_t address, int addressBytes, int valueBytes) {
    std::lock_guard<std::mutex> hold(m_lock);
    if (m_imx && (address & 0xFE) == m_imx->Address()) m_imx.reset();
    if (SimI2cRegisterFile* sensor = FindSensorLocked(address))
        *sensor = SimI2cRegisterFile(address & 0xFE, addressBytes, valueBytes);
    else
        m_sensors.emplace_back(address & 0xFE, addressBytes, valueBytes);
}

bool SimFx3Camera::HasSensor(uint8_t address) const {
    std::lock_guard<std::mutex> hold(m_lock);
    if (m_imx && (address & 0xFE) == m_imx->Address()) return true;
    return FindSensorLocked(address) != nullptr;
}

uint32_t SimFx3Camera::SensorRegister(uint8_t address, uint32_t reg) const {
    std::lock_guard<std::mutex> hold(m_lock);
    // The IMX sensor is looked up first; an address no device answers reads as 0.
    if (m_imx && (address & 0xFE) == m_imx->Address()) return m_imx->Register(reg);
    const SimI2cRegisterFile* sensor = FindSensorLocked(address);
    return sensor ? sensor->Register(reg) : 0;
}

void SimFx3Camera::SetSensorRegister(uint8_t address, uint32_t reg, uint32_t value) {
    std::lock_guard<std::mutex> hold(m_lock);
    if (m_imx && (address & 0xFE) == m_imx->Address()) return m_imx->SetRegister(reg, value);
    if (SimI2cRegisterFile* sensor = FindSensorLocked(address)) sensor->SetRegister(reg, value);
}

uint8_t SimFx3Camera::Device2Register(int reg) const {
    std::lock_guard<std::mutex> hold(m_lock);
    return static_cast<uint8_t>(m_device2.Register(static_cast<uint32_t>(reg)));
}

void SimFx3Camera::SetDevice2Register(int reg, uint8_t value) {
    std::lock_guard<std::mutex> hold(m_lock);
    m_device2.SetRegister(static_cast<uint32_t>(reg), value);
}

void SimFx3Camera::SetDevice2BusyReads(int reads) {
    std::lock_guard<std::mutex> hold(m_lock);
    m_device2BusyReads = reads;
}

// The window follows only once both output size registers are written and non-zero; it is called
// after each 0x3E write on 0x3042.
void SimFx3Camera::FollowSensorWindowLocked() {
    const auto width = m_registers3E.find(kOutputWidthRegister);
    const auto height = m_registers3E.find(kOutputHeightRegister);
    if (width == m_registers3E.end() || height == m_registers3E.end()) return;
    if (width->second == 0 || height->second == 0) return;
    m_width = width->second;
    m_height = height->second;
}

uint32_t SimFx3Camera::BankRegister(uint16_t address) const {
    std::lock_guard<std::mutex> hold(m_lock);
    auto it = m_banks.find(address);
    return it == m_banks.end() ? 0 : it->second;
}

void SimFx3Camera::SetBankRegister(uint16_t address, uint32_t value) {
    std::lock_guard<std::mutex> hold(m_lock);
    m_banks[address] = value;
}

uint8_t SimFx3Camera::Value3C() const {
    std::lock_guard<std::mutex> hold(m_lock);
    return m_value3C;
}

void SimFx3Camera::SetValue3C(uint8_t value) {
    std::lock_guard<std::mutex> hold(m_lock);
    m_value3C = value;
}

uint16_t SimFx3Camera::Register3E(uint16_t address) const {
    std::lock_guard<std::mutex> hold(m_lock);
    auto it = m_registers3E.find(address);
    return it == m_registers3E.end() ? 0 : it->second;
}

void SimFx3Camera::SetRegister3E(uint16_t address, uint16_t value) {
    std::lock_guard<std::mutex> hold(m_lock);
    m_registers3E[address] = value;
}

uint8_t SimFx3Camera::MemoryByte(uint64_t address) const {
    std::lock_guard<std::mutex> hold(m_lock);
    return m_memory.Byte(address);
}

void SimFx3Camera::SetMemoryByte(uint64_t address, uint8_t value) {
    std::lock_guard<std::mutex> hold(m_lock);
    m_memory.SetByte(address, value);
}

int SimFx3Camera::MemoryCommands() const {
    std::lock_guard<std::mutex> hold(m_lock);
    return m_memory.Commands();
}

std::vector<SimFx3Request> SimFx3Camera::Requests() const {
    std::lock_guard<std::mutex> hold(m_lock);
    return m_requests;
}

std::vector<SimFx3I2c> SimFx3Camera::I2cLog() const {
    std::lock_guard<std::mutex> hold(m_lock);
    return m_i2c;
}

void SimFx3Camera::ClearLogs() {
    std::lock_guard<std::mutex> hold(m_lock);
    // Clears both logs; the frame, trigger and fault counters are left as they are.
    m_requests.clear();
    m_i2c.clear();
}

}  // namespace dv::sim
