// What the four Aptina CMOS heads (MT9F001, MT9F002, MT9J001, MT9P001) share: 16-bit sensor
// registers over I2C (addresses and values high byte first), gain and colour gains in the sensor,
// exposure in line periods with its conversion from 0.1 ms units, the window rules, and one head
// lock. A window change writes the exposure again and reads the line length the shutter conversion
// uses, while the capture thread may apply a deferred shutter change: both run under the lock.
#pragma once
#include <cstddef>
#include <cstdint>
#include <mutex>

#include "camera/t2/heads/SensorCommon.h"

// One head's record values and register map.
struct AptinaHeadRow {
    int32_t sensorWidth, sensorHeight;
    int32_t originX, originY;
    int32_t defaultWidth, defaultHeight;
    int32_t lineLength, frameLength;
    int32_t attribute16;
    int32_t gainMax, gainDefault;  // also the colour gains' range and default
    int32_t exposure, exposureDefault;
    int32_t shutterDefault;
    int32_t mirrorSupported;
    int32_t pixelClock;
    int32_t readMode;  // initial m_nReadMode
    uint16_t exposureRegister, gainRegister;
    uint16_t colourRegisters[4];  // R, G1, G2, B
    bool encodedGain;             // (value AND 0x7F) OR 0x1100
    bool tallHeightSteps;         // heights in steps of 2, 8, 16 (else 2, 4, 8) per binning
};

// One register write of a start-up sequence.
struct AptinaWrite {
    uint16_t reg;
    uint16_t value;
};

// The read-mode register bits of one binning mode: cleared, then set.
struct AptinaReadModeBits {
    uint32_t clear, set;
    uint32_t Apply(uint32_t readMode) const { return (readMode & ~clear) | set; }
};

// The window a sequence programmed, as the record keeps it.
struct AptinaWindow {
    int x, y, width, height, binning, lineLength, frameLength;
};

enum class AptinaHead { kMT9F001, kMT9P001, kMT9J001 };
extern const AptinaHeadRow kAptinaHeadRows[3];

class CSensorAptina : public CSensorCommon {
public:
    static constexpr int kRegisterTimeoutMs = 3000;
    static constexpr uint16_t kChipIdRegister = 0x0000;
    static constexpr uint16_t kReadModeRegister = 0x3040;
    static constexpr int kMinWidth = 320;
    static constexpr int kMinHeight = 8;

    int IsReady() override;
    int SetWindow(int x, int width, int y, int height, int binning) override;
    int GetTriggerMode(int* mode) override;
    int SetExposureTime(int lines) override;
    int SetGain(int value) override;
    int SetColorGainR(int value) override;
    int SetColorGainG1(int value) override;
    int SetColorGainG2(int value) override;
    int SetColorGainB(int value) override;
    int SetShutterTime(int tenthsOfMs) override;
    int SetMirrorV(int on) override;
    int SetMirrorH(int on) override;
    int WriteRegister(int address, uint32_t value) override;
    int ReadRegister(int address, uint32_t* value) override;

    // The window rules of the four heads: origin, size, bounds, binning and alignment.
    bool IsWindowAccepted(int x, int width, int y, int height, int binning) const;

    int32_t m_nReadMode = 0;  // last value written to the read-mode register

protected:
    CSensorAptina(CControllerBase* controller, uint8_t i2cAddress, AptinaHead head);

    // The head's window sequence for an accepted window, under the head lock.
    virtual int ApplyWindow(int x, int width, int y, int height, int binning) = 0;
    // The register's value, or fallback when it cannot be read.
    uint32_t ReadOr(int address, uint32_t fallback);
    // Writes each in order; the results are not looked at.
    template <size_t N>
    void WriteAll(const AptinaWrite (&writes)[N]) {
        for (const AptinaWrite& w : writes) WriteRegister(w.reg, w.value);
    }
    // Sets bits for on, clears them for off.
    static uint32_t WithBits(uint32_t value, uint32_t bits, bool on) { return on ? value | bits : value & ~bits; }
    static void Pause(int milliseconds);
    // Stores the window in the record.
    void StoreWindow(const AptinaWindow& window);
    // Gain, shutter, flips and the default window at the end of a start-up.
    void ApplyDefaults(bool settings);
    // The binning factor 1, 2 or 4.
    static int BinningFactor(int binning) { return 1 << binning; }

    const AptinaHeadRow& m_Row;
    std::recursive_mutex m_headLock;  // window changes and shutter changes

private:
    int WriteGain(int32_t SensorParams::*word, uint16_t reg, int value);
};
