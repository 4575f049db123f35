// A simulated camera behind the USB 2.0 camera driver. It answers the driver's transfers the way
// the camera does: command packets on pipe 0, reply packets on pipe 1 (every read command queues
// two replies on the device's one reply pipe, whichever handle it came from and whichever handle
// reads them; the second holds the value), image data on pipe 2
// (exactly the bytes asked, the synthetic scene paced at the camera's frame rate through the
// injectable clock), the transfer timeout. Registers, user bytes, FPGA registers, the control
// byte, the clock setting, the EEPROM (I2C device 0x51, two address bytes) and other I2C devices
// (one address byte) read back what was written. Every transfer is recorded for tests, with the
// register writes decoded, and faults can be injected. The picture gets brighter or darker with
// the model's exposure and gain registers (SimUsb2Brightness). The Nox line (44..66) holds one
// byte per FPGA register and takes its sample depth from FPGA register 14.
#pragma once
#include <windows.h>

#include <array>
#include <atomic>
#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "sim/SimChartFrameCache.h"
#include "sim/SimDrawThread.h"
#include "sim/SimScene.h"
#include "sim/SimUsb2Brightness.h"
#include "sim/SimUsb2Models.h"

namespace dv::sim {

using SimPacket = std::array<unsigned char, 64>;

// One open handle of the driver device (replies are the device's, not the handle's).
struct SimUsb2Session {
    int id = 0;
};

// One DeviceIoControl the camera saw.
struct SimUsb2Call {
    int handle;    // session id
    DWORD code;    // IOCTL code
    DWORD pipe;    // the u32 input (timeout calls: the timeout word)
    DWORD size;    // output size (timeout calls: input size)
    SimPacket data;  // pipe 0: the packet sent; timeout calls: the first bytes of the block
};

// Faults for tests. Each counter acts on that many of the next matching transfers.
struct SimUsb2Faults {
    std::atomic<int> failOpens{0};        // opening the device file fails
    std::atomic<int> failSends{0};        // pipe 0 transfers fail
    std::atomic<int> failReceives{0};     // reply reads fail at once
    std::atomic<int> shortReceives{0};    // reply reads return 63 bytes
    std::atomic<int> dropReplies{0};      // read commands queue no replies: reads time out
    std::atomic<int> dropFirstReplies{0}; // read commands queue only their second reply
    std::atomic<int> failImageReads{0};   // image reads fail
    std::atomic<int> shortImageReads{0};  // image reads return half the bytes asked
    std::atomic<int> unplugAfterImageReads{-1};  // the camera goes away after n more image reads
    std::atomic<int> replugAfterMs{-1};          // a camera gone that way is back after this long
    std::atomic<int> stallNextImageReadMs{0};    // the next image read hangs this long (real time)
    std::atomic<bool> stalling{false};           // an image read is hanging now
};

class SimUsb2Camera;

// A camera family that answers part of the protocol its own way (the video converter's decoder).
// Command is called with the camera's lock held; Render from the image read, without it.
class SimUsb2Family {
public:
    virtual ~SimUsb2Family() = default;
    // A command packet the family takes itself: true when taken; when `answers` is set, `value`
    // is the second reply of a read exchange.
    virtual bool Command(const SimPacket& p, SimPacket& value, bool& answers) = 0;
    // The block of lines the camera sends for a transfer byte count (command 9); false keeps
    // the readout it has.
    virtual bool ReadoutFor(DWORD transferBytes, SimReadout* readout) = 0;
    // One frame into exactly `size` bytes at a brightness (1/256, see SimFrameFormat); false
    // leaves it to the common scene.
    virtual bool Render(bool sixteenBit, uint32_t frame, int brightness, unsigned char* out,
                        size_t size) = 0;
    // What the family's camera holds at power-up (EEPROM bytes, FPGA registers).
    virtual void PowerUp(SimUsb2Camera&) {}
    // The family's own registers (bank Family): their value, and the writes they took in order.
    virtual int FamilyRegister(int) const { return 0; }
    virtual std::vector<SimRegisterWrite> FamilyWrites() const { return {}; }
};

class SimUsb2Camera {
public:
    static constexpr int kUserBytes = 256;
    static constexpr int kEepromBytes = 0x8000;
    static constexpr int kEepromDevice = 0x51;

    SimUsb2Camera(int type, const std::string& baseName, int deviceNumber);

    int Type() const { return m_model.type == 0 ? m_type : m_model.type; }
    int DeviceNumber() const { return m_deviceNumber; }
    const std::string& Path() const { return m_path; }  // "\\.\<base name>-<number>"
    const SimUsb2Model& Model() const { return m_model; }
    SimUsb2Family* Family() const { return m_family.get(); }  // null for the common protocol

    // Driver side (the bus calls these).
    bool Plugged() const;  // a camera unplugged by its image reads comes back by replugAfterMs
    BOOL Control(SimUsb2Session& session, DWORD code, void* in, DWORD inSize, void* out,
                 DWORD outSize, DWORD* returned);
    bool TakeOpenFault() { return Take(m_faults.failOpens); }

    // Test side.
    void Unplug() { m_plugged = false; }
    void Plug() { m_plugged = true; }
    SimUsb2Faults& Faults() { return m_faults; }
    int Register(int address) const;
    void SetRegister(int address, int value);
    // A register that ignores writes (as the ID registers do), or one that takes them again.
    void SetReadOnly(int address, bool readOnly);
    unsigned char UserByte(int address) const;
    unsigned char EepromByte(int address) const;
    // A byte of an I2C device other than the EEPROM (one address byte).
    void SetI2cByte(int device, int address, int value);
    int FpgaRegister(int reg) const;
    void SetFpgaRegister(int reg, int value);
    void SetEepromByte(int address, int value);
    int TimingRegister(int address) const;  // CCD timing generator, data as written
    int LongRegister(int address) const;    // long registers (short form too)
    int ControlByte() const;
    int ClockSetting() const;
    void SetClockSetting(int value);  // the clock byte as the camera holds it
    DWORD TransferBytes() const;  // command 9
    bool SixteenBit() const;      // command 10
    DWORD TimeoutMs() const;      // the driver's transfer timeout
    int InitCount() const;        // command 6
    int StartCount() const;       // command 1
    int FrameRequests() const;    // command 2
    uint32_t FramesSent() const;  // full image reads answered
    // Time spent drawing frames, in microseconds: the simulated device's own work, done on the
    // reading thread, which a measurement of the program's threads leaves out.
    uint64_t RenderMicroseconds() const { return m_renderMicroseconds.load(); }
    // Pins the readout: register writes no longer change it.
    void SetReadout(const SimReadout& readout);
    SimReadout Readout() const;
    SimFrameFormat FrameFormat(bool sixteenBit) const;
    DWORD FramePeriodMs() const;  // frame rate, limited by the bus
    std::vector<SimUsb2Call> Calls() const;
    std::vector<SimPacket> SentPackets() const;  // pipe 0 only, in order
    void ClearCalls();
    // The register writes the camera took, decoded, in order (ClearCalls clears them; a long run
    // keeps the most recent), then those its family took.
    std::vector<SimRegisterWrite> RegisterWrites() const;
    // The light of the next frame from the exposure and gain registers (1/256, 256 nominal).
    int Brightness() const;

private:
    static bool Take(std::atomic<int>& counter);
    BOOL Fail(DWORD error, DWORD* returned);
    BOOL Send(const unsigned char* packet, DWORD size, DWORD* returned);
    BOOL Receive(unsigned char* out, DWORD size, DWORD* returned);
    BOOL ReadImage(unsigned char* out, DWORD size, DWORD* returned);
    void Command(const SimPacket& p);
    void QueueReply(const SimPacket& request, const SimPacket& value);
    void Record(const SimUsb2Call& call);
    int ReadRegisterLocked(int address) const;
    bool IsNox() const;
    bool SixteenLocked() const;
    void WriteRegisterLocked(int address, int value);
    void WriteModelRegisterLocked(const SimPacket& p);
    bool ReadModelRegisterLocked(const SimPacket& p, SimPacket& value) const;
    void LogWriteLocked(SimRegisterBank bank, int address, int value);
    int BrightnessLocked() const;
    int BankRegisterLocked(SimRegisterBank bank, int address) const;

    const int m_type;
    const SimUsb2Model& m_model;
    const int m_deviceNumber;
    const std::string m_path;
    mutable std::atomic<bool> m_plugged{true};
    std::atomic<DWORD> m_unpluggedAt{0};  // clock time of the unplug by the image reads
    SimUsb2Faults m_faults;
    const std::unique_ptr<SimUsb2Family> m_family;
    SimChartFrameCache m_chart;  // the chart of the common protocol's frames (locks itself)
    SimDrawThread m_drawer;      // draws each frame, on a thread of its own

    mutable std::mutex m_lock;  // everything below
    std::map<int, int> m_registers;
    std::map<int, bool> m_readOnly;
    std::array<unsigned char, kUserBytes> m_user{};
    std::vector<unsigned char> m_eeprom;
    std::map<int, unsigned char> m_i2c;  // other I2C devices: device << 8 | address
    std::map<int, int> m_fpga;
    std::map<int, int> m_timing;
    std::map<int, int> m_long;
    int m_page = 0;
    int m_control = 0;
    int m_clock = 0;
    DWORD m_transferBytes = 0;
    bool m_sixteen = false;
    bool m_streaming = false;
    DWORD m_timeout = 3000;
    int m_inits = 0, m_starts = 0, m_frameRequests = 0;
    SimReadout m_readout;
    bool m_readoutPinned = false;
    DWORD m_nextFrameTime = 0;
    bool m_paced = false;
    std::atomic<uint32_t> m_framesSent{0};
    std::atomic<uint64_t> m_renderMicroseconds{0};
    std::deque<SimPacket> m_replies;  // pipe 1, oldest first
    std::vector<SimUsb2Call> m_calls;
    std::vector<SimRegisterWrite> m_writes;
};

}  // namespace dv::sim
