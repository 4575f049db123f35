// The IMX183 head: standby on making and deleting, the readout modes chosen by the window, the
// shutter split into whole frames and a start line, the gain split, the vertical flip.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>

#include "Clock.h"
#include "camera/t2/heads/SensorIMX183.h"
#include "camera/t2/heads/ImxFakeController.h"

namespace {

class SensorIMX183 : public ::testing::Test {
protected:
    SensorIMX183() : m_clockScope(m_clock) {}
    // A head after Init (full-size mode), the log emptied.
    std::unique_ptr<CSensorIMX183> Running() {
        auto head = std::make_unique<CSensorIMX183>(&m_c, 0x48);
        EXPECT_EQ(head->Init(), 1);
        m_c.log.clear();
        return head;
    }
    bool Logged(const std::string& entry) const { return m_c.Count(entry) > 0; }

    dv::ManualClock m_clock;
    dv::ScopedClock m_clockScope;
    ImxFakeController m_c;
};

// The constructor logs an FPGA 48 write and sensor register 0 set to 2 and then 0; leaving the
// scope destroys the head, which logs FPGA 48 and register 0 set to 3.
TEST_F(SensorIMX183, MakingAndDeletingTheHeadMovesTheSensorInAndOutOfStandby) {
    {
        CSensorIMX183 head(&m_c, 0x48);
        const std::vector<std::string> wake = {"F48=0", "S0x000=2", "S0x000=0"};
        std::vector<std::string> seen;
        // Keeps sensor entries and any entry with an equals sign, dropping the fake's other log
        // entries.
        for (const std::string& e : m_c.log)
            if (e[0] == 'S' || e.find('=') != std::string::npos) seen.push_back(e);
        EXPECT_EQ(seen, wake);
        m_c.log.clear();
    }
    const std::vector<std::string> sleep = {"F48=0", "S0x000=3"};
    std::vector<std::string> seen;
    for (const std::string& e : m_c.log)
        if (e.find('=') != std::string::npos) seen.push_back(e);
    EXPECT_EQ(seen, sleep);
    // Without a controller Init returns 0.
    CSensorIMX183 none(nullptr, 0x48);
    EXPECT_EQ(none.Init(), 0);
}

// Init selects mode 0, and the FPGA byte pairs repeat the line length 1080, the frame length 4444
// and the width 5520, with 3679 at 64 and 65.
TEST_F(SensorIMX183, InitProgramsTheFullSizeModeAndTheDefaults) {
    auto head = Running();
    EXPECT_EQ(head->CurrentReadoutMode(), 0);
    const SensorParams& p = head->m_Params;
    EXPECT_EQ(p.nLineLength, 1080);
    EXPECT_EQ(p.nFrameLength, 4444);
    EXPECT_EQ(p.nShutterMax, 666);
    EXPECT_EQ(p.nWindowWidth, 5520);
    EXPECT_EQ(p.nGain, 256);
    EXPECT_EQ(m_c.fpga[50] | m_c.fpga[51] << 8, 1080);
    EXPECT_EQ(m_c.fpga[52] | m_c.fpga[53] << 8, 4444);
    EXPECT_EQ(m_c.fpga[64] | m_c.fpga[65] << 8, 3679);
    EXPECT_EQ(m_c.fpga[68] | m_c.fpga[69] << 8, 5520);
    EXPECT_EQ(m_c.fpga[48], 1);
    EXPECT_EQ(head->m_nTriggerMode, 0);
}

// This head has no binned mode: full size with binning is refused before the head is touched,
// and the full-size mode streams on.
TEST_F(SensorIMX183, FullSizeWithBinningIsRefusedAndTheModeStreamsOn) {
    auto head = Running();
    EXPECT_EQ(head->SetWindow(0, 5520, 0, 3680, 1), 0);
    EXPECT_EQ(head->CurrentReadoutMode(), 0);
    EXPECT_TRUE(m_c.log.empty()) << "nothing reached the head";
    EXPECT_EQ(m_c.fpga[48], 1) << "the output stays on";
    EXPECT_EQ(head->m_Params.nWindowWidth, 5520);
    // Mode 2 is refused too, again with nothing logged.
    EXPECT_EQ(head->SelectReadoutMode(2), 0);
    EXPECT_TRUE(m_c.log.empty());
}

// A 2760 by 1840 window selects mode 1 with line length 636 and exposure minimum 8. While the mode
// is programmed, the output at FPGA 48 goes off twice, on, off and on again.
TEST_F(SensorIMX183, TheHalfSizeWindowSelectsModeOne) {
    auto head = Running();
    EXPECT_EQ(head->SetWindow(4, 2760, 8, 1840, 0), 1);
    EXPECT_EQ(head->CurrentReadoutMode(), 1);
    EXPECT_EQ(head->m_Params.nLineLength, 636);
    EXPECT_EQ(head->m_Params.nExposureMin, 8);
    EXPECT_EQ(head->m_Params.nWindowX, 4);
    EXPECT_EQ(head->m_Params.nWindowHeight, 1840);
    EXPECT_EQ(m_c.fpga[80], 1);
    const std::vector<std::string> enable = {"F48=0", "F48=0", "F48=1", "F48=0", "F48=1"};
    EXPECT_EQ(m_c.With("F48="), enable);
    // Moving the same-size window to 0,0 succeeds, and repeating it then logs nothing because mode
    // 1 is already in force.
    EXPECT_EQ(head->SetWindow(0, 2760, 0, 1840, 0), 1);
    m_c.log.clear();
    EXPECT_EQ(head->SetWindow(0, 2760, 0, 1840, 0), 1);
    EXPECT_TRUE(m_c.log.empty()) << "the mode in force is not programmed again";
}

TEST_F(SensorIMX183, AnOtherWindowSizeIsRefusedWithNothingWritten) {
    auto head = Running();
    // 1920 by 1080 matches neither mode's size.
    EXPECT_EQ(head->SetWindow(0, 1920, 0, 1080, 0), 0);
    EXPECT_TRUE(m_c.log.empty());
    EXPECT_EQ(head->m_Params.nWindowWidth, 5520);
}

TEST_F(SensorIMX183, TheShutterSplitsIntoWholeFramesAndAStartLine) {
    auto head = Running();
    struct Case {
        int tenths;
        int lines, frames;
    };
    // 666: no whole frame, 4444 - 4440 = 4 lines, raised to the minimum 10; 333: 4444 - 2220.
    for (const Case& c : {Case{666, 10, 0}, Case{333, 2224, 0}, Case{1, 4438, 0}}) {
        m_c.log.clear();
        EXPECT_EQ(head->SetShutterTime(c.tenths), 1) << c.tenths;
        // 666 tenths span 4440 lines, so one tenth is 6 lines rounded down and gives the start
        // 4444 - 6 = 4438. nExposure and 0x00B/0x00C hold the start line, and 0x00D holds the
        // whole frames.
        EXPECT_EQ(head->m_Params.nExposure, c.lines) << c.tenths;
        EXPECT_EQ(m_c.sensor[0x00B] | m_c.sensor[0x00C] << 8, c.lines) << c.tenths;
        EXPECT_EQ(m_c.sensor[0x00D], c.frames) << c.tenths;
        EXPECT_EQ(head->m_Params.nShutter, c.tenths);
    }
    EXPECT_EQ(head->SetShutterTime(5000), 1);
    EXPECT_EQ(head->m_Params.nShutter, 666) << "clamped to the mode's maximum";
}

TEST_F(SensorIMX183, AFailedExposureWriteIsReportedAndKeepsTheStoredValue) {
    auto head = Running();
    const int before = head->m_Params.nExposure;
    // The fake is armed again before each call that is meant to fail. Each failing call returns 0
    // and leaves nExposure as it was.
    m_c.failSensorWrites = 1;
    EXPECT_EQ(head->SetExposureTime(2000), 0);
    EXPECT_EQ(head->m_Params.nExposure, before);
    m_c.failSensorWrites = 1;
    EXPECT_EQ(head->SetShutterTime(333), 0);
    EXPECT_EQ(head->SetExposureTime(2000), 1);
    EXPECT_EQ(head->m_Params.nExposure, 2000);
}

TEST_F(SensorIMX183, TheGainSplitsIntoAnalogueAndDigitalParts) {
    auto head = Running();
    // The written values add up to the request: 2 in 0x011, 7 in 0x00A and 112 in 0x009 give 2 x
    // 2048 + 7 x 256 + 112 = 6000.
    EXPECT_EQ(head->SetGain(6000), 1);
    EXPECT_EQ(m_c.sensor[0x00A], 7);
    EXPECT_EQ(m_c.sensor[0x009], 112);
    EXPECT_EQ(m_c.sensor[0x011], 2);
    EXPECT_EQ(head->m_Params.nGain, 6000);
    // 2047 is cut to 1957 and 9000 to 6144 + 1957 = 8101; a failed write then keeps 8101.
    EXPECT_EQ(head->SetGain(2047), 1);
    EXPECT_EQ(head->m_Params.nGain, 1957) << "the analogue part stops at 1957";
    EXPECT_EQ(head->SetGain(9000), 1);
    EXPECT_EQ(head->m_Params.nGain, 6144 + 1957) << "clamped to 8101";
    m_c.failSensorWrites = 1;
    EXPECT_EQ(head->SetGain(100), 0);
    EXPECT_EQ(head->m_Params.nGain, 8101);
}

TEST_F(SensorIMX183, FlipsAndTriggerMode) {
    auto head = Running();
    // Any nonzero value counts as 1: 5 writes 1 to 0x01A and stores 1, and a failed write keeps
    // it.
    EXPECT_EQ(head->SetMirrorV(5), 1);
    EXPECT_EQ(m_c.sensor[0x01A], 1);
    EXPECT_EQ(head->m_Params.nMirrorV, 1);
    m_c.failSensorWrites = 1;
    EXPECT_EQ(head->SetMirrorV(0), 0);
    EXPECT_EQ(head->m_Params.nMirrorV, 1);
    m_c.log.clear();
    // The horizontal mirror and the trigger mode write nothing, and GetTriggerMode returns 0 yet
    // still hands back the 3 set before.
    EXPECT_EQ(head->SetMirrorH(1), 1);
    EXPECT_EQ(head->SetTriggerMode(3), 1);
    EXPECT_TRUE(m_c.log.empty()) << "neither reaches the camera";
    int mode = 0;
    EXPECT_EQ(head->GetTriggerMode(&mode), 0);
    EXPECT_EQ(mode, 3);
    EXPECT_EQ(head->UserDataAccess(1, nullptr), 1);
}

}  // namespace
