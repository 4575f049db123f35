// A simulated T2 camera behind the FX3 USB driver. It answers the driver's operations the way the
// camera does: vendor requests on endpoint 0 (device information 0xB0, 0xC0, 0xC2, the FPGA-ready
// flag 0xC3, 0xCC, I2C writes 0x30 and reads 0x31 of at most 64 bytes, the two-bank register
// requests 0xD0/0xD1, the byte 0x3C/0x3D and the 16-bit registers 0x3E/0x3F), the I2C devices
// behind them (the FPGA register file at 0x40/0x41, a 64 KB EEPROM at 0xA2/0xA3, the second
// on-board device at 0x5A/0x5B, the status device at 0x5E/0x5F, the sensor's register file at the
// head's address with 8- or 16-bit addresses and values), frames on endpoint 0x81 (a 64-byte
// header with the byte count at 16 and the frame counter at 32, then the synthetic moving scene as
// the sensor's mosaic at the window and depth, paced through the injectable clock), the same
// frames without headers on endpoint 0x83, camera memory read and written after "AU3R"/"AU3W"
// command blocks on endpoint 0x01, pipe and port resets, pipe aborts and the driver query.
// Transfers whose data is not there yet stay pending until it is, or until an abort. Every
// operation and every I2C access is logged for tests, and faults can be injected.
#pragma once
#include <windows.h>

#include <array>
#include <atomic>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "Fx3DriverIo.h"
#include "sim/SimFx3Bridge.h"
#include "sim/SimFx3Devices.h"
#include "sim/SimFx3Readout.h"
#include "sim/SimImxSensor.h"
#include "sim/SimLight.h"

namespace dv::sim {

// One driver operation the camera saw.
struct SimFx3Request {
    int session;                       // the handle's session id
    DWORD code;                        // operation code
    std::array<uint8_t, 38> header{};  // the transfer header (control, buffered, direct)
    std::vector<uint8_t> data;         // data sent: control data stage, endpoint byte, query word
    DWORD outSize = 0;                 // size of the output buffer
};

// One I2C access behind vendor requests 0x30 / 0x31.
struct SimFx3I2c {
    uint8_t address;             // 8-bit address: bit 0 set for reads
    std::vector<uint8_t> bytes;  // written, or read back
};

// Faults for tests. Each counter acts on that many of the next matching operations.
struct SimFx3Faults {
    std::atomic<int> failOpens{0};       // opening the device fails
    std::atomic<int> failControls{0};    // control transfers fail at the driver
    std::atomic<int> silentReplies{0};   // control transfers come back with the header only
    std::atomic<int> shortReplies{0};    // data coming back is one byte short
    std::atomic<int> stuckTransfers{0};  // endpoint transfers stay pending until aborted
    std::atomic<int> stuckFrames{0};     // frame data transfers of endpoint 0x81 alike (not headers)
    std::atomic<int> badStatus{0};       // endpoint transfers end with a non-zero status word
    std::atomic<int> lostHeaders{0};     // header transfers of endpoint 0x81 move nothing
    std::atomic<int> lostFrames{0};      // frames whose data never comes (the header does)
    std::atomic<int> unplugAfterFrames{-1};  // the camera goes away after this many frames sent
};

class SimFx3Camera {
public:
    static constexpr uint16_t kVendorId = 0xD5A0;  // the simulation's own vendor id (placeholder)
    static constexpr int kEepromBytes = 0x10000;
    static constexpr int kFrameHeaderBytes = 64;
    static constexpr uint8_t kFpgaDevice = 0x40;
    static constexpr uint8_t kEepromDevice = 0xA2;
    static constexpr uint8_t kStatusDevice = 0x5E;
    static constexpr uint8_t kDevice2 = 0x5A;
    static constexpr uint8_t kHeadEepromDevice = 0xA0;  // the IMX159 head's own EEPROM
    static constexpr int kHeadEepromBytes = 256;
    static constexpr DWORD kStatusNotReady = 0xC0000001;  // status word of a failed transfer

    SimFx3Camera(int type, uint16_t productId, int serial);

    int Type() const { return m_type; }
    uint16_t ProductId() const { return m_productId; }
    const std::wstring& Path() const { return m_path; }  // "\\?\usb#vid_XXXX&pid_XXXX#..."

    // Driver side (the bus calls these).
    bool Plugged() const { return m_plugged.load(); }
    BOOL Control(int session, DWORD code, void* in, DWORD inSize, void* out, DWORD outSize,
                 DWORD* returned, OVERLAPPED* overlapped);
    // Completes the pending transfers whose data is due; the time of the next one, or 0 if none.
    DWORD CompleteDue();
    bool IsPending(const OVERLAPPED* overlapped) const;
    bool TakeOpenFault() { return Take(m_faults.failOpens); }
    // Ends every pending transfer of a handle (it was closed) with ERROR_OPERATION_ABORTED.
    void AbortSession(int session);

    // Test side.
    void Unplug();
    void Plug() { m_plugged = true; }
    SimFx3Faults& Faults() { return m_faults; }
    uint8_t FpgaRegister(int reg) const;
    void SetFpgaRegister(int reg, uint8_t value);
    uint8_t EepromByte(int address) const;
    void SetStatusByte(int reg, uint8_t value);
    uint8_t StatusByte(int reg) const;
    void SetFpgaReady(bool ready);
    // The FPGA-ready flag reads 0 for the next n reads, then as set.
    void SetFpgaReadyAfterReads(int reads);
    int FpgaReadyReads() const { return m_readyReads.load(); }  // reads of the flag in all
    // FPGA register 2 (status) reads with its busy bits (2 unless given) set for the next n reads.
    void SetFpgaBusyReads(int reads, uint8_t bits = 0x02);
    void SetBoardFlag(uint8_t flag);
    void SetQueryWord(DWORD word);
    // A sensor register file at an 8-bit I2C address (replacing one there). Each camera starts
    // with the one its product id's head uses (none for heads programmed through the FPGA).
    void AddSensor(uint8_t address, int addressBytes, int valueBytes);
    bool HasSensor(uint8_t address) const;
    uint32_t SensorRegister(uint8_t address, uint32_t reg) const;
    void SetSensorRegister(uint8_t address, uint32_t reg, uint32_t value);
    // The IMX sensor of the IMX heads' product ids (null for other cameras): its chip id and
    // whether written registers read back.
    void SetImxReadBack(bool on);
    uint16_t ImxChipId() const;
    uint8_t HeadEepromByte(int address) const;
    void SetHeadEepromByte(int address, uint8_t value);
    uint8_t Device2Register(int reg) const;
    void SetDevice2Register(int reg, uint8_t value);
    // Register 10 of the second device (the image-data bridge) reads with its busy bit 7 set for
    // the next n reads.
    void SetDevice2BusyReads(int reads);
    // The 0xD0/0xD1 registers: bit 15 of the address selects the second bank.
    uint32_t BankRegister(uint16_t address) const;
    void SetBankRegister(uint16_t address, uint32_t value);
    uint8_t Value3C() const;
    void SetValue3C(uint8_t value);
    uint16_t Register3E(uint16_t address) const;
    void SetRegister3E(uint16_t address, uint16_t value);
    uint8_t MemoryByte(uint64_t address) const;
    void SetMemoryByte(uint64_t address, uint8_t value);
    int MemoryCommands() const;  // command blocks taken
    // Frame-memory cameras (0x3310 to 0x3340): the sensor words their bridge sent, oldest first
    // (the last kMaxSensorWords). Once their head has programmed a frame size (FPGA registers
    // 124-126), "AU3R" reads give the frames of the window their FPGA registers describe.
    static constexpr size_t kMaxSensorWords = 4096;
    std::vector<SimSensorWord> SensorWords() const;
    // The text-command head of product id 0x3180 (register 0 of I2C 0x48 carries one character
    // per access): how it answers (kTextAnswers as the commands ask, kTextNg "NG" to all,
    // kTextSilent nothing), and the command lines it took.
    enum TextAnswer { kTextAnswers, kTextNg, kTextSilent };
    void SetTextAnswer(TextAnswer answer);
    std::vector<std::string> TextCommands() const;
    // The frame window and depth (two bytes per sample when above 8 bits); the frame period.
    void SetWindow(int width, int height);
    void SetBitDepth(int bits);
    void SetFramePeriodMs(DWORD milliseconds);
    // The byte count the frame headers announce, and send after the header: the frame cut short,
    // or followed by filler bytes (0xA5). Negative: each frame's own size (the default).
    void SetAnnouncedBytes(int bytes);
    int Width() const;
    int Height() const;
    int BitDepth() const;
    int BayerPhase() const { return m_readout.bayerPhase; }
    DWORD FrameBytes() const;
    uint32_t FramesSent() const { return m_framesSent.load(); }
    std::array<uint8_t, 64> DeviceInfo() const;
    std::vector<SimFx3Request> Requests() const;
    std::vector<SimFx3I2c> I2cLog() const;
    void ClearLogs();

    // One frame as the camera sends it after its header: the scene of frame `counter` at the
    // window and depth.
    void RenderFrame(uint32_t counter, std::vector<uint8_t>* out) const;

private:
    struct Pending {
        int session;
        OVERLAPPED* overlapped;
        dv::Fx3TransferHeader* header;
        uint8_t* out;
        DWORD size;
        DWORD dataOffset;  // bytes before the data in `out` (38 for a buffered transfer)
        uint8_t endpoint;
        bool stuck;
    };
    // One driver call's arguments.
    struct Io {
        int session;
        uint8_t* in;
        DWORD inSize;
        uint8_t* out;
        DWORD outSize;
        DWORD* returned;
        OVERLAPPED* overlapped;
    };
    static bool Take(std::atomic<int>& counter);
    BOOL Fail(DWORD error);
    BOOL ControlIoctl(const Io& io);
    BOOL BufferedIoctl(const Io& io);
    BOOL DirectIoctl(const Io& io);
    BOOL PipeIoctl(DWORD code, const Io& io);
    BOOL QueryIoctl(const Io& io);
    BOOL ControlTransfer(uint8_t* buffer, DWORD size, DWORD* returned);
    bool VendorRequest(const dv::Fx3TransferHeader& setup, uint8_t* data, DWORD capacity,
                       DWORD* dataBytes);
    bool I2cWrite(uint8_t address, const uint8_t* bytes, int count);
    bool I2cRead(uint8_t address, uint8_t* bytes, int count);
    bool RegisterRequest(const dv::Fx3TransferHeader& setup, uint8_t* data, DWORD capacity,
                         DWORD* dataBytes);
    SimI2cRegisterFile* FindSensorLocked(uint8_t address);
    const SimI2cRegisterFile* FindSensorLocked(uint8_t address) const;
    // Starts the next frame when it is due (renders it into m_frame); false when it must wait.
    bool StartFrameLocked(DWORD now);
    bool ServeImageLocked(const Pending& p, DWORD now, DWORD* moved);
    bool ServeStreamLocked(const Pending& p, DWORD now, DWORD* moved);
    BOOL EndpointTransfer(int session, Pending p, DWORD* returned);
    // Moves stream bytes into a transfer when they are there; false when it must wait.
    bool ServeLocked(const Pending& p, DWORD now, DWORD* moved);
    void Finish(const Pending& p, DWORD error, DWORD moved, bool badStatus);
    void AbortEndpoint(uint8_t endpoint);
    void RenderFrameLocked(uint32_t counter, std::vector<uint8_t>* out) const;
    void DrawChartLocked(int brightness) const;
    int PlanesLocked() const;
    // The picture's brightness from the exposure and gain the head programmed (SimFx3Light.cpp).
    int BrightnessLocked() const;
    void FillHeaderLocked(uint8_t* header, DWORD now, DWORD announced) const;
    void FollowFpgaWindowLocked(uint8_t reg);
    void FollowPid31E0WindowLocked(uint8_t reg);
    void FollowCommandBankLocked(uint8_t reg);
    bool CountsOwnTriggersLocked() const;
    void FollowSensorWindowLocked();
    void CountTriggersLocked(DWORD now);
    void CountFrameSentLocked();
    void DropPartialFrameLocked() { m_frameRemaining = 0; }
    void InitFrameMemoryLocked();
    // The video converter of product id 0x3130 at I2C 0x42: a text frame in, its reply out.
    bool IsConverterLocked(uint8_t address) const;
    bool ConverterWriteLocked(const uint8_t* bytes, int count);
    void ConverterReadLocked(uint8_t* bytes, int count);
    bool IsTextHeadLocked(uint8_t address) const;
    void TextHeadWriteLocked(const uint8_t* bytes, int count);
    void TextHeadReadLocked(uint8_t* bytes, int count);
    std::string TextReplyLocked(const std::string& command) const;
    void FollowFrameMemoryLocked(uint8_t reg, uint8_t before);
    bool FrameMemoryOnLocked() const;
    bool ServeFrameMemoryLocked(const Pending& p, DWORD now, DWORD* moved);
    void Log(int session, DWORD code, const void* header, const void* data, DWORD dataBytes,
             DWORD outSize);

    const int m_type;
    const uint16_t m_productId;
    const std::wstring m_path;
    const SimFx3Readout m_readout;
    std::atomic<bool> m_plugged{true};
    SimFx3Faults m_faults;

    mutable std::mutex m_lock;  // everything below
    std::array<uint8_t, 256> m_fpga{};
    std::vector<uint8_t> m_eeprom;
    std::array<uint8_t, 256> m_status{};
    uint8_t m_fpgaPointer = 0;
    int m_eepromPointer = 0;
    uint8_t m_statusPointer = 0;
    bool m_fpgaReady = true;
    int m_readyDelay = 0;
    std::atomic<int> m_readyReads{0};
    int m_busyReads = 0;
    uint8_t m_busyBits = 0x02;
    bool m_timingRestarted = false;  // FPGA register 129: bit 1 once bit 0 was written 1
    std::unique_ptr<SimImxSensor> m_imx;
    std::array<uint8_t, kHeadEepromBytes> m_headEeprom{};
    uint8_t m_headEepromPointer = 0;
    uint8_t m_boardFlag = 0;
    DWORD m_queryWord = 0x00010000;
    int m_width, m_height, m_bits;
    DWORD m_periodMs = 33;
    bool m_paced = false;
    DWORD m_nextFrameTime = 0;
    uint32_t m_counter = 0;
    DWORD m_nextTrigger = 0;
    std::vector<uint8_t> m_frame;
    DWORD m_frameRemaining = 0;    // of the announced bytes
    DWORD m_frameAnnounced = 0;    // the header's byte count of the frame in progress
    int m_announcedBytes = -1;
    std::atomic<uint32_t> m_framesSent{0};
    std::vector<Pending> m_pending;
    std::vector<SimFx3Request> m_requests;
    std::vector<SimFx3I2c> m_i2c;
    SimI2cRegisterFile m_device2{kDevice2, 1, 1};
    bool m_fullFrameOnly = false;  // the size registers are not followed
    uint8_t m_device2Pointer = 0;
    int m_device2BusyReads = 0;
    std::vector<SimI2cRegisterFile> m_sensors;
    std::map<uint32_t, uint32_t> m_banks;  // bank bit 15 and address
    uint8_t m_value3C = 0;
    std::map<uint16_t, uint16_t> m_registers3E;
    SimFx3Memory m_memory;
    std::vector<uint8_t> m_streamFrame;  // endpoint 0x83
    SimBridgeForm m_bridgeForm = SimBridgeForm::kNone;
    std::vector<SimSensorWord> m_sensorWords;
    bool m_memoryFrameActive = false;  // a frame is being read from frame memory
    uint64_t m_memoryFrameOffset = 0;
    int m_memoryFrameCommand = 0;      // the read command it started under
    std::vector<uint8_t> m_converterReply;
    TextAnswer m_textAnswer = kTextAnswers;
    std::string m_textLine;     // the command being received
    std::string m_textReply;    // reply characters still to read
    std::vector<std::string> m_textCommands;
    DWORD m_streamRemaining = 0;
    mutable SimLightReference m_light;  // the start-up exposure and gain
    // The chart without its moving shapes, one plane in readout order, drawn once per picture
    // size, depth and brightness (readout order and phase are the model's own): a frame is this
    // plane with the frame's shapes drawn over it.
    struct ChartKey {
        int width = 0, height = 0, bits = 0, brightness = 0;
        bool operator==(const ChartKey&) const = default;
    };
    mutable ChartKey m_chartKey;
    mutable std::vector<uint8_t> m_chartPlane;
};

}  // namespace dv::sim
