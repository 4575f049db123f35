// The heads of product id 0x3020: the 4608 x 3288 sensor, in two generations. The adapter asks
// the sensor's chip id and takes CSensorMT9F002 when it reads 0x2E01. The second generation has
// an image-data bridge between sensor and FPGA (the second I2C device) that is told the output
// line width and height, sends at least 1024 columns, and can be restarted and resynchronised.
#pragma once
#include "camera/t2/heads/SensorAptina.h"

class CSensorMT9F001 : public CSensorAptina {
public:
    static constexpr int kColumnOffset = 24;  // the first column the sensor addresses
    static constexpr int kFrameBlanking = 146;
    static constexpr int kSequencerWords = 230;
    static constexpr uint16_t kSequencerFirst = 0x3D00;

    explicit CSensorMT9F001(CControllerBase* controller = nullptr, uint8_t i2cAddress = 0x20);

    int Init() override;
    // The line length of a window width and binning: at least 2760 unbinned; 1848 binned while
    // the output is narrower than 1536 columns, else the output width plus 312.
    static int LineLengthFor(int width, int binning);

protected:
    int ApplyWindow(int x, int width, int y, int height, int binning) override;
    // The read-mode register with a binning's bits (and the width and height it sends).
    static uint32_t ReadModeFor(uint32_t readMode, int binning);
};

class CSensorMT9F002 : public CSensorMT9F001 {
public:
    static constexpr int kMinOutputWidth = 1024;
    static constexpr int kBridgeSettleMs = 400;
    static constexpr int kHandshakeAttempts = 30;

    explicit CSensorMT9F002(CControllerBase* controller = nullptr, uint8_t i2cAddress = 0x20);

    int Init() override;
    // Addresses with bit 15 set read the bridge's register of the low 8 bits.
    int ReadRegister(int address, uint32_t* value) override;
    void RestartStreaming() override;
    void ResyncStreaming() override;

protected:
    int ApplyWindow(int x, int width, int y, int height, int binning) override;

private:
    // Writes a sensor or bridge register only when it cannot be read or reads otherwise.
    void WriteIfChanged(int address, uint32_t value);
    void WriteBridgeIfChanged(uint8_t reg, uint8_t value);
    void WriteLineLengthFromColumns();
    void WaitForBridge();
    int Resync();
};
