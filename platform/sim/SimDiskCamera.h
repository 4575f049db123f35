// A simulated disk-class USB 3.0 camera (types 2..17), seen as the raw disk it presents. It
// answers whole-sector reads and writes at the three areas of its disk the way the camera does:
// the signature and status sector at 0x20000 (signature text, model id, frame-ready flag, the
// replies of the register reads), the command sector at 0x20200 (start, 8-bit and 16-bit register
// writes and reads), and the image area at 0x20400 (one frame per read, paced at the camera's
// frame rate through the injectable clock, a moving test chart in the model's layout). Registers
// read back what was written: 8-bit writes fill a byte map, 16-bit writes a word per address
// (sensors whose 16-bit registers sit at consecutive addresses), and a 16-bit read answers the
// word written there, else the two bytes at the address; register 0 holds the identification
// word. Every command sector is
// recorded for tests, and faults can be injected. A drive of type 0 is a plain disk, not a camera.
#pragma once
#include <windows.h>

#include <array>
#include <atomic>
#include <cstdint>
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "sim/SimChartFrameCache.h"
#include "sim/SimLight.h"

namespace dv::sim {

constexpr LONGLONG kSimDiskStatusOffset = 0x20000;
constexpr LONGLONG kSimDiskCommandOffset = 0x20200;
constexpr LONGLONG kSimDiskImageOffset = 0x20400;
constexpr DWORD kSimDiskSectorBytes = 512;

using SimDiskSector = std::array<unsigned char, kSimDiskSectorBytes>;

// How the camera reads the register write commands: bytes 1-3 as address and an 8-bit value, or
// as the two sectors of a 16-bit write (byte 1 = 0: address; byte 1 = 1: value).
enum class SimDiskWriteForm {
    Bytes,
    Words,
    WordsWhenIdentified,  // Words while register 0 holds the type's identification word
};

// How a frame lies in the image area.
enum class SimDiskLayout {
    Rows,          // rows of the picture width, one byte per pixel
    PaddedRows,    // rows of a fixed length, the picture at their start
    DualTap,       // each row as byte pairs: left half forward, right half from the right edge
    DualTapHalves, // dual-tap rows sent as two half frames, a tag in each half's first byte
};

// Faults for tests. Counters act on that many of the next matching calls.
struct SimDiskFaults {
    std::atomic<bool> neverReady{false};     // the frame-ready flag stays 0
    std::atomic<int> failSeeks{0};           // seeks fail
    std::atomic<int> failStatusReads{0};     // status sector reads fail
    std::atomic<int> failWrites{0};          // command sector writes fail
    std::atomic<int> failImageReads{0};      // image reads fail
    std::atomic<int> shortImageReads{0};     // image reads succeed with half the bytes asked
    std::atomic<int> framesLeft{-1};         // frames still to come; then never ready (-1: no end)
    std::atomic<int> stallNextImageReadMs{0};  // the next image read hangs this long (real time)
    std::atomic<bool> stalling{false};         // an image read is hanging now
};

class SimDiskCamera {
public:
    // part: which of the camera's disks this is (type 2 presents two, 0 and 1).
    SimDiskCamera(int type, int drive, int part = 0);

    int Type() const { return m_type; }
    int Drive() const { return m_drive; }
    int Part() const { return m_part; }
    bool IsCamera() const { return m_type != 0; }
    // The disk's text in the system's disk list.
    std::string DiskText() const;

    // Driver side (the bus calls these at the handle's file pointer).
    bool Plugged() const { return m_plugged.load(); }
    BOOL Read(LONGLONG offset, void* buffer, DWORD bytes, DWORD* done);
    BOOL Write(LONGLONG offset, const void* buffer, DWORD bytes, DWORD* done);
    bool TakeSeekFault();

    // Test side.
    void Unplug() { m_plugged = false; }
    void Plug() { m_plugged = true; }
    SimDiskFaults& Faults() { return m_faults; }
    void SetSignature(const std::string& text);  // bytes 0..25 of the status sector
    void SetModelId(uint16_t id);
    void SetIdentificationWord(uint16_t word);   // register 0 as a 16-bit value
    void SetWriteForm(SimDiskWriteForm form);
    void SetDiskText(const std::string& text);
    // Pins the picture size (the sensor size of the type until then).
    void SetPicture(int width, int height);
    int RegisterByte(int address) const;
    // The word a 16-bit write left at the address, else byte at address x 256 + byte at address + 1.
    int RegisterWord(int address) const;
    void SetRegisterByte(int address, int value);
    std::vector<SimDiskSector> Commands() const;  // command sectors received, in order
    void ClearCommands();
    bool Streaming() const;
    int Starts() const;          // start commands received
    int StatusReads() const;     // status sector reads answered
    uint32_t FramesSent() const; // whole frames (or half frames) sent from the image area
    DWORD FramePeriodMs() const;
    int PictureWidth() const;   // the picture size frames are sent at now
    int PictureHeight() const;
    // The picture of frame `frame`, width x height bytes, before the layout puts it on the disk.
    std::vector<unsigned char> Picture(uint32_t frame) const;

private:
    BOOL Fail(DWORD error, DWORD* done);
    BOOL ReadStatus(unsigned char* out, DWORD bytes, DWORD* done);
    BOOL ReadImage(unsigned char* out, DWORD bytes, DWORD* done);
    void Command(const SimDiskSector& sector);
    bool WordsFormLocked() const;
    int ByteLocked(int address) const;
    int WordLocked(int address) const;
    void SetByteLocked(int address, int value);
    void FillStatusLocked(unsigned char* out, bool ready) const;
    void RenderLocked(uint32_t frame, unsigned char* out, DWORD bytes);
    void RenderRows(uint32_t frame, unsigned char* out, size_t bytes, int stride) const;
    void RenderDualTap(uint32_t frame, unsigned char* out, size_t bytes, size_t skip);
    // The picture's brightness from the exposure and gain words, and the window words a model
    // sends its picture size in (SimDiskLight.cpp).
    int BrightnessLocked() const;
    void FollowWindowLocked(int address);

    const int m_type;
    const int m_drive;
    const int m_part;
    std::atomic<bool> m_plugged{true};
    SimDiskFaults m_faults;

    mutable std::mutex m_lock;  // everything below
    std::array<unsigned char, 26> m_signature{};
    uint16_t m_modelId = 0;
    uint16_t m_identificationWord = 0;
    SimDiskWriteForm m_writeForm = SimDiskWriteForm::Words;
    SimDiskLayout m_layout = SimDiskLayout::Rows;
    int m_rowBytes = 0;      // PaddedRows: bytes per row in the image area
    int m_bayerPhase = -1;   // -1 monochrome
    int m_mirrorRegister = 0;  // the register whose bits mirror the readout (0: none)
    uint16_t m_mirrorVBit = 0, m_mirrorHBit = 0;  // rows in the other order, columns right to left
    bool m_bottomUp = false;   // the sensor sends its last row first
    int m_width = 0, m_height = 0;
    DWORD m_periodMs = 33;
    bool m_numbered = false;  // the frame number in the first byte of each frame
    uint16_t m_directWord = 0;  // identification word of the direct protocol (0: none)
    std::string m_diskText;
    std::map<int, unsigned char> m_registers;
    std::map<int, uint16_t> m_words;  // 16-bit writes
    int m_pendingWordAddress = -1;  // first sector of a 16-bit write received
    unsigned char m_reply8 = 0;
    uint16_t m_reply16 = 0;
    bool m_streaming = false;
    bool m_paced = false;
    DWORD m_nextFrameTime = 0;
    int m_starts = 0;
    int m_statusReads = 0;
    uint32_t m_framesSent = 0;
    std::vector<SimDiskSector> m_commands;
    std::vector<unsigned char> m_scratch;  // one plain picture for the dual-tap layouts
    mutable SimLightReference m_light;     // the start-up exposure and gain
    mutable SimChartFrameCache m_chart;    // the chart the frames are drawn over
};

}  // namespace dv::sim
