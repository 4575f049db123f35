// The IMX250 and IMX264 heads: the model variant corrected from the chip id, window registers
// computed from the request (rounded, and halved with binning), and an exposure that stretches
// the frame length itself for long exposures, with a pause between timing writes. The IMX264
// differs in its constants and pauses, and takes a frame rate through its user data.
#pragma once
#include <cstdint>

#include "camera/t2/heads/SensorImx25x.h"

// A chip id and the model variant it sets.
struct Imx250ChipVariant {
    int chipId, variant;
};

// The constants of one of the two heads.
struct Imx250Kind {
    const char* headClass;
    Imx250ChipVariant chipVariants[3];  // chip id 0 ends the list
    int otherChipVariant;               // variant for any other chip id; 0 keeps the current one
    int narrowBelow;                    // 0: width cropped when it differs from the sensor's; else below this
    uint32_t horizontalMask, verticalMask;  // high parts of the window fields
    int binnedFrameLength;              // 0: (height + blanking) / 2
    bool tracksLineLength;              // stores the line length and derives the shutter minimum from it
    uint32_t fixedLineLength;           // written to 0x214/0x215 when the line length is not tracked
    double fixedLineTime;               // 0.1 ms per line; 0: from the line length
    bool pausesAfterEachWrite;          // in a long exposure
};

class CSensorIMX250 : public CSensorImx25x {
public:
    CSensorIMX250(CControllerBase* controller, uint8_t i2cAddress);

    int Init() override;
    int SetWindow(int x, int width, int y, int height, int binning) override;
    int SetTriggerMode(int) override { return 1; }
    int SetExposureTime(int lines) override;
    int SetShutterTime(int tenthsOfMs) override;
    int UserDataAccess(int mode, void* data) override;

protected:
    CSensorIMX250(CControllerBase* controller, uint8_t i2cAddress, const Imx250Kind& kind);
    double LineTime() const;

private:
    void ApplyChipId(int chipId);
    int WriteLongFrameLength(uint32_t length);
    void PauseIfEachWrite();

    const Imx250Kind& m_kind;
};

class CSensorIMX264 : public CSensorIMX250 {
public:
    CSensorIMX264(CControllerBase* controller, uint8_t i2cAddress);

    int UserDataAccess(int mode, void* data) override;
    int SetFrameRate(int rate) override;
};
