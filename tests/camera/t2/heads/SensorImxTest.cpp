// The IMX heads' shared model: the constants table, the register access bodies (lock, waits,
// retries, the request register of the short-wave infrared heads), the FPGA operations of the
// head base, the start-up handshake, model variants and the frame length byte order.
#include <gtest/gtest.h>

#include <memory>
#include <set>
#include <string>
#include <thread>

#include "Clock.h"
#include "camera/t2/T2HeadTable.h"
#include "camera/t2/heads/SensorIMX487.h"
#include "camera/t2/heads/SensorIMX535.h"
#include "camera/t2/heads/SensorIMX990.h"
#include "camera/t2/heads/SensorIMX992.h"
#include "camera/t2/heads/SensorImx.h"
#include "camera/t2/heads/ImxFakeController.h"

namespace {

// A head of one row of the table, with the protected start-up steps in reach.
class RowHead : public CSensorImx {
public:
    // Checks the shared CSensorImx base against ImxFakeController. Each head is built from its row
    // of kImxHeadRows, found by class name through FindImxHead. That row decides the register
    // access body, the starting record and the Init order. Since FindImxHead gives nullptr for an
    // unknown class and the row is dereferenced, only names in the table may be passed. RowHead
    // and InitOrderHead open protected steps to the tests. The fixture installs a ManualClock
    // through ScopedClock, so Elapsed reports in milliseconds the waits and retries the heads
    // make. The checks read the fake's sensor and fpga arrays and its log, where F2? counts status
    // polls and R73 counts data reads.
    RowHead(CControllerBase* controller, const char* headClass)
        : CSensorImx(controller, kSensorAddress, *FindImxHead(headClass)) {}
    using CSensorImx::RestartTimingIfFirmwareBelow;
    using CSensorImx::RunStartupHandshake;
};

class SensorImx : public ::testing::Test {
protected:
    // Members initialise in declaration order, so the clock exists before the scope installs it,
    // and m_start is taken last.
    SensorImx() : m_clockScope(m_clock), m_start(m_clock.TimeGetTime()) {}
    DWORD Elapsed() { return m_clock.TimeGetTime() - m_start; }
    dv::ManualClock m_clock;
    dv::ScopedClock m_clockScope;
    DWORD m_start;
    ImxFakeController m_c;
};

// Goes through every IMX row. Class names are unique, defaults fit the sensor and lie within their
// min and max, and the seconds range is nonzero exactly when the row supports the extended
// exposure.
TEST(ImxHeadTable, EveryImxHeadOfTheProductTableHasOneConsistentRow) {
    std::set<std::string> classes;
    for (const ImxHeadRow& row : kImxHeadRows) {
        EXPECT_TRUE(classes.insert(row.headClass).second) << row.headClass;
        EXPECT_LE(row.defaultWidth, row.sensorWidth) << row.headClass;
        EXPECT_LE(row.defaultHeight, row.sensorHeight) << row.headClass;
        EXPECT_TRUE(row.gain.min <= row.gain.def && row.gain.def <= row.gain.max) << row.headClass;
        EXPECT_TRUE(row.shutter.min <= row.shutter.def && row.shutter.def <= row.shutter.max) << row.headClass;
        EXPECT_TRUE(row.secondsMin <= row.secondsDefault && row.secondsDefault <= row.secondsMax) << row.headClass;
        EXPECT_EQ(row.exposureExSupported != 0, row.secondsMax > 0) << row.headClass;
    }
    // With the names unique, a set size equal to kImxHeadCount means the table holds that many
    // distinct heads.
    EXPECT_EQ(classes.size(), static_cast<size_t>(kImxHeadCount));
    for (const T2HeadRow& row : kT2HeadRows) {
        // rfind at position 0 matches only at the start, so this keeps the product rows whose
        // class begins with CSensorIMX.
        if (std::string(row.headClass).rfind("CSensorIMX", 0) != 0) continue;
        EXPECT_NE(FindImxHead(row.headClass), nullptr) << row.headClass;
        EXPECT_EQ(row.i2cAddress, CSensorImx::kSensorAddress) << row.headClass;
    }
    // A class outside the IMX table has no row.
    EXPECT_EQ(FindImxHead("CSensorICX274"), nullptr);
}

TEST_F(SensorImx, TheConstructorFillsTheRecordFromTheRow) {
    RowHead head(&m_c, "CSensorIMX487");
    const SensorParams& p = head.m_Params;
    EXPECT_EQ(p.nSensorWidth, 2848);
    EXPECT_EQ(p.nWindowWidth, 2848);
    EXPECT_EQ(p.nFrameLength, 2912);
    EXPECT_EQ(p.nExposure, 1064);
    EXPECT_EQ(p.nShutter, 260);
    EXPECT_DOUBLE_EQ(p.dExposureEx.Get(), 0.026248);
    EXPECT_EQ(p.nBlack, 240);
    EXPECT_EQ(p.bBlackSupported, 1);
    EXPECT_EQ(p.bMirrorVSupported, 1);
    EXPECT_EQ(p.nOrientation, 4);
    EXPECT_EQ(p.nPixelClock, 54545);
    EXPECT_EQ(head.m_nModelVariant, 63);
    EXPECT_EQ(head.m_nHeadWords[2], 2992);
    EXPECT_EQ(head.m_nHeadWords[7], 609);
    EXPECT_EQ(head.IsReady(), 1);
    RowHead i250(&m_c, "CSensorIMX250");
    EXPECT_EQ(i250.m_Params.nShutter, 100) << "current shutter differs from its default";
    EXPECT_EQ(i250.m_Params.nBitsPerPixel, 8);
    RowHead i992(&m_c, "CSensorIMX992");
    EXPECT_EQ(i992.m_nTriggerMode, 0);
    RowHead i226(&m_c, "CSensorIMX226");
    EXPECT_EQ(i226.m_Params.bMirrorHSupported, 0);
    EXPECT_EQ(i226.m_nTriggerMode, 15);
}

TEST_F(SensorImx, TheTriggerModeAnswerFollowsTheHead) {
    struct Case {
        const char* head;
        int written;  // -1: the out value stays
        int result;
    };
    // The written value and the result vary separately by head. IMX183 writes 15 but answers 0,
    // IMX252 writes 15 and answers 1. IMX174 answers 1 and IMX273 answers 0, and both leave the
    // value untouched.
    for (const Case& c : {Case{"CSensorIMX183", 15, 0}, Case{"CSensorIMX252", 15, 1},
                          Case{"CSensorIMX174", -1, 1}, Case{"CSensorIMX273", -1, 0}}) {
        RowHead head(&m_c, c.head);
        int mode = -1;
        EXPECT_EQ(head.GetTriggerMode(&mode), c.result) << c.head;
        EXPECT_EQ(mode, c.written) << c.head;
    }
}

TEST_F(SensorImx, ModelVariantsOfTheCooledHeadsSetTheOrientation) {
    RowHead head(&m_c, "CSensorIMX990");
    // The IMX990 maps variant 110 to orientation 1 and 109 to orientation 4. Unknown 108 returns 0
    // and leaves both fields as they were.
    EXPECT_EQ(head.SetModelVariant(110), 1);
    EXPECT_EQ(head.m_Params.nOrientation, 1);
    EXPECT_EQ(head.m_nModelVariant, 110);
    EXPECT_EQ(head.SetModelVariant(108), 0);
    EXPECT_EQ(head.m_Params.nOrientation, 1) << "an unknown id changes nothing";
    EXPECT_EQ(head.m_nModelVariant, 110);
    EXPECT_EQ(head.SetModelVariant(109), 1);
    EXPECT_EQ(head.m_Params.nOrientation, 4);
}

TEST_F(SensorImx, ThePlainWritePausesThenSendsAddressHighLowAndValue) {
    RowHead head(&m_c, "CSensorIMX174");
    // The write waits 1 ms before the transaction and keeps only the low byte, so 0x1A5 lands as
    // 0xA5.
    EXPECT_EQ(head.WriteRegister(0x3012, 0x1A5), 1);
    EXPECT_EQ(Elapsed(), 1u);
    EXPECT_EQ(m_c.sensor[0x3012], 0xA5);
    uint32_t value = 0;
    EXPECT_EQ(head.ReadRegister(0x3012, &value), 1);
    EXPECT_EQ(value, 0xA5u);
    // Without a controller, both accesses return 0.
    RowHead none(nullptr, "CSensorIMX174");
    EXPECT_EQ(none.WriteRegister(0x3012, 1), 0);
    EXPECT_EQ(none.ReadRegister(0x3012, &value), 0);
}

TEST_F(SensorImx, TheShadowedWriteKeepsTheValueOnlyWhenTheFpgaBecomesIdle) {
    RowHead head(&m_c, "CSensorIMX183");
    // The status reads busy three times and then idle, so the write goes through and fills the
    // shadow.
    m_c.statusBusyReads = 3;
    EXPECT_EQ(head.WriteRegister(0x00B, 42), 1);
    uint32_t value = 0;
    // 0x00B and 0x10B share the low byte 0x0B and so name one shadow slot.
    EXPECT_EQ(head.ReadRegister(0x10B, &value), 1) << "the shadow is indexed by the low byte";
    EXPECT_EQ(value, 42u);
    m_c.log.clear();
    // With the status busy for good, the write returns 0 only after at least 200 ms of waiting.
    m_c.statusBusyReads = -1;
    EXPECT_EQ(head.WriteRegister(0x00B, 7), 0);
    EXPECT_GE(Elapsed(), 200u);
    EXPECT_EQ(head.ReadRegister(0x00B, &value), 1);
    EXPECT_EQ(value, 42u) << "a write the FPGA never finished leaves the shadow";
}

TEST_F(SensorImx, TheWaitingReadPollsTheStatusBetweenAddressAndRead) {
    RowHead head(&m_c, "CSensorIMX159");
    m_c.sensor[0x206] = 9;
    m_c.statusBusyReads = 2;
    uint32_t value = 0;
    // Two busy polls and the idle one come before the single data read of register 73, which is
    // why the log holds three F2? and one R73.
    EXPECT_EQ(head.ReadRegister(0x206, &value), 1);
    EXPECT_EQ(value, 9u);
    const std::vector<std::string> expected = {"F2?", "F2?", "F2?", "R73"};
    EXPECT_EQ(m_c.log, expected);
}

TEST_F(SensorImx, TheStatusWaitReadGivesUpAfter300Tries) {
    RowHead head(&m_c, "CSensorIMX675");
    m_c.sensor[0x3000] = 5;
    m_c.statusBusyReads = 4;
    m_c.statusBusyBits = 0x10;
    uint32_t value = 0;
    EXPECT_EQ(head.ReadRegister(0x3000, &value), 1);
    EXPECT_EQ(value, 5u);
    // Four busy polls of 10 ms each make the 40 ms.
    EXPECT_EQ(Elapsed(), 40u);
    m_c.log.clear();
    m_c.statusBusyReads = -1;
    // A status that never clears stops the read after 300 polls, before any data read.
    EXPECT_EQ(head.ReadRegister(0x3000, &value), 0);
    EXPECT_EQ(m_c.Count("F2?"), 300);
    EXPECT_EQ(m_c.Count("R73"), 0);
}

TEST_F(SensorImx, TheVerifiedWriteRetriesUntilTheValueReadsBack) {
    RowHead head(&m_c, "CSensorIMX487");
    EXPECT_EQ(head.WriteRegisterWhenReady(0x3030, 0x55), 1);
    m_c.readBackMangle = 1;
    m_c.log.clear();
    const DWORD start = m_clock.TimeGetTime();
    // With the read-back altered, the value never matches: 100 writes 3 ms apart, 300 ms in all,
    // then 0.
    EXPECT_EQ(head.WriteRegisterWhenReady(0x3030, 0x55), 0);
    EXPECT_EQ(m_c.With("S").size(), 100u);
    EXPECT_EQ(m_clock.TimeGetTime() - start, 100u * 3) << "3 ms between tries";
}

TEST_F(SensorImx, TheWaitingWriteNeedsTheStatusAtZero) {
    RowHead head(&m_c, "CSensorIMX252");
    m_c.statusBusyReads = 5;
    m_c.statusBusyBits = 0x01;  // any bit keeps the sensor closed
    EXPECT_EQ(head.WriteRegisterWhenReady(0x3000, 1), 1);
    // Five busy polls at 10 ms make the 50 ms.
    EXPECT_EQ(Elapsed(), 50u);
    m_c.statusBusyReads = -1;
    // A status stuck busy means nothing is sent, so 0x3000 keeps the earlier value 1.
    EXPECT_EQ(head.WriteRegisterWhenReady(0x3000, 2), 0);
    EXPECT_EQ(m_c.sensor[0x3000], 1);
}

TEST_F(SensorImx, TheRequestedWriteLeavesRegister159AtZeroWhateverTheResult) {
    RowHead head(&m_c, "CSensorIMX990");
    m_c.statusBusyReads = -1;
    // IMX990 raises FPGA register 159 to 1 before polling and drops it to 0 after, even when all
    // 100 polls find the status busy.
    EXPECT_EQ(head.WriteRegisterWhenReady(0x3000, 1), 0);
    EXPECT_EQ(m_c.Count("F2?"), 100);
    const std::vector<std::string> request = {"F159=1", "F159=0"};
    EXPECT_EQ(m_c.With("F159"), request);
    EXPECT_EQ(m_c.fpga[159], 0);
    m_c.log.clear();
    m_c.statusBusyReads = 0;
    EXPECT_EQ(head.WriteRegisterWhenReady(0x3000, 1), 1);
    EXPECT_EQ(m_c.With("F159"), request);
    EXPECT_EQ(m_c.Count("R73"), 1) << "IMX990 reads the value back";
    RowHead i991(&m_c, "CSensorIMX991");
    m_c.log.clear();
    m_c.readBackMangle = 1;
    EXPECT_EQ(i991.WriteRegisterWhenReady(0x3000, 1), 1) << "IMX991 does not read back";
    uint32_t value = 0;
    m_c.readBackMangle = 0;
    m_c.log.clear();
    // The IMX991 read goes through the same register 159 request as its writes.
    EXPECT_EQ(i991.ReadRegisterWhenReady(0x3000, &value), 1);
    EXPECT_EQ(m_c.With("F159"), request);
}

TEST_F(SensorImx, TheRetriedAndBaseReadyBodies) {
    RowHead i226(&m_c, "CSensorIMX226");
    uint32_t value = 0;
    m_c.sensor[0x3000] = 3;
    // IMX226's ready bodies succeed here. Both of IMX178's return 0 and write nothing, so 0x3000
    // keeps 4.
    EXPECT_EQ(i226.ReadRegisterWhenReady(0x3000, &value), 1);
    EXPECT_EQ(value, 3u);
    EXPECT_EQ(i226.WriteRegisterWhenReady(0x3000, 4), 1);
    EXPECT_EQ(m_c.sensor[0x3000], 4);
    RowHead i178(&m_c, "CSensorIMX178");
    EXPECT_EQ(i178.WriteRegisterWhenReady(0x3000, 5), 0);
    EXPECT_EQ(i178.ReadRegisterWhenReady(0x3000, &value), 0);
    EXPECT_EQ(m_c.sensor[0x3000], 4);
}

// Two threads hammer a locked head; the controller never sees two transactions at once.
TEST_F(SensorImx, TheRegisterLockKeepsOneTransactionAtATime) {
    // Each thread runs 2000 write-read pairs on its own register. mostInside is the most
    // transactions the fake saw at once, so 1 means they never overlapped.
    RowHead head(&m_c, "CSensorIMX265");
    auto work = [&head](int base) {
        uint32_t value = 0;
        for (int i = 0; i < 2000; ++i) {
            head.WriteRegister(base, i & 0xFF);
            head.ReadRegister(base, &value);
        }
    };
    std::thread a(work, 0x3000), b(work, 0x3100);
    a.join();
    b.join();
    EXPECT_EQ(m_c.mostInside.load(), 1);
}

TEST_F(SensorImx, AVerifiedFpgaWriteSendsTheLowByteAndComparesIt) {
    RowHead head(&m_c, "CSensorIMX273");
    // 612 is 0x264, so the write sends 0x64 = 100 and then reads 84 back to compare, 5 ms in all.
    EXPECT_EQ(head.WriteFpgaRegisterVerified(84, 612), 1);
    const std::vector<std::string> expected = {"F84=100", "F84?"};
    EXPECT_EQ(m_c.log, expected);
    EXPECT_EQ(Elapsed(), 5u);
    m_c.log.clear();
    m_c.fpgaMangledRegister = 84;
    // With register 84 altered on read-back, the timed variant tries 10 times at 10 ms each before
    // returning 0: 5 + 100 ms.
    EXPECT_EQ(head.WriteFpgaRegisterVerifiedTimed(84, 612), 0);
    EXPECT_EQ(m_c.Count("F84=100"), 10);
    EXPECT_EQ(Elapsed(), 5u + 10 * 10);
    RowHead none(nullptr, "CSensorIMX273");
    EXPECT_EQ(none.WriteFpgaRegisterVerified(84, 1), 0);
}

TEST_F(SensorImx, TheTimingRestartPulsesRegister129UnlessItIsDone) {
    RowHead head(&m_c, "CSensorIMX250");
    // The first call pulses 129 high then low. The fake then reports bit 1, so the second call
    // finds the restart done and writes nothing.
    EXPECT_EQ(head.PulseFpgaReg129(), 1);
    const std::vector<std::string> pulse = {"F129=1", "F129=0"};
    EXPECT_EQ(m_c.With("F129="), pulse);
    m_c.log.clear();
    EXPECT_EQ(head.PulseFpgaReg129(), 1) << "bit 1 reports the restart done";
    EXPECT_TRUE(m_c.With("F129=").empty());
    // This controller never reports the restart, so the call gives up with 0 after at least 5.2 s.
    ImxFakeController silent;
    silent.restartReports = false;
    RowHead stuck(&silent, "CSensorIMX250");
    const DWORD start = m_clock.TimeGetTime();
    EXPECT_EQ(stuck.PulseFpgaReg129(), 0);
    EXPECT_GE(m_clock.TimeGetTime() - start, 5200u);
}

TEST_F(SensorImx, TheRestartIsGatedByTheFirmwareVersion) {
    RowHead head(&m_c, "CSensorIMX250");
    head.m_nFpgaVersion = 309;
    // The restart runs only below the threshold: version 309 against 309 skips it, and 308 gets
    // the two-write pulse.
    EXPECT_EQ(head.RestartTimingIfFirmwareBelow(309, false), 1);
    EXPECT_TRUE(m_c.With("F129").empty());
    head.m_nFpgaVersion = 308;
    EXPECT_EQ(head.RestartTimingIfFirmwareBelow(309, false), 1);
    EXPECT_EQ(m_c.With("F129=").size(), 2u);
}

TEST_F(SensorImx, TheFrameLength24GoesLowMiddleHighAndBecomesCurrent) {
    RowHead head(&m_c, "CSensorIMX487");
    // 0x012345 goes out low byte first: 0x45 = 69 to 0x2D4, 0x23 = 35 to 0x2D5, 0x01 to 0x2D6.
    // m_nHeadWords[3] then holds it as the length in force.
    EXPECT_EQ(head.WriteFrameLength24(0x012345), 1);
    const std::vector<std::string> expected = {"S0x2D4=69", "S0x2D5=35", "S0x2D6=1"};
    EXPECT_EQ(m_c.With("S"), expected);
    EXPECT_EQ(head.m_nHeadWords[3], 0x012345);
    m_c.failSensorWrites = -1;
    // A failed write leaves m_nHeadWords[3] at the last length that went out.
    EXPECT_EQ(head.WriteFrameLength24(5000), 0);
    EXPECT_EQ(head.m_nHeadWords[3], 0x012345);
}

TEST_F(SensorImx, TheHandshakeWaitsForTheStatusDeviceAndTheFpga) {
    RowHead head(&m_c, "CSensorIMX252");
    m_c.statusDeviceBusyReads = 3;
    m_c.statusBusyReads = 2;
    m_c.statusBusyBits = 0x10;
    // The status device (read 95) is busy three times and the FPGA status twice. The handshake
    // waits out both, 4 and 3 reads, and only then writes 96 = 1.
    EXPECT_EQ(head.RunStartupHandshake(), 1);
    EXPECT_EQ(m_c.Count("R95"), 4);
    EXPECT_EQ(m_c.Count("F2?"), 3);
    EXPECT_EQ(m_c.log.back(), "F96=1");
    m_c.log.clear();
    m_c.statusBusyReads = -1;
    // With the FPGA status never clear, the handshake stops at 300 polls and never writes 96.
    EXPECT_EQ(head.RunStartupHandshake(), 0);
    EXPECT_EQ(m_c.Count("F2?"), 300);
    EXPECT_EQ(m_c.Count("F96=1"), 0);
}

// A head that records the setters the common Init calls.
class InitOrderHead : public CSensorImx {
public:
    InitOrderHead(CControllerBase* controller, const char* headClass)
        : CSensorImx(controller, kSensorAddress, *FindImxHead(headClass)) {}
    using CSensorImx::RunCommonInit;
    int SetBlackLevel(int v) override { return Log("Black " + std::to_string(v)); }
    int SetGain(int v) override { return Log("Gain " + std::to_string(v)); }
    int SetExposureTime(int v) override { return Log("Exposure " + std::to_string(v)); }
    int SetExposureEx(double) override { return Log("ExposureEx"); }
    int SetMirrorH(int v) override { return Log("MirrorH " + std::to_string(v)); }
    int SetMirrorV(int v) override { return Log("MirrorV " + std::to_string(v)); }
    int SetWindow(int x, int w, int y, int h, int b) override {
        return Log("Window " + std::to_string(x) + " " + std::to_string(w) + " " + std::to_string(y) + " " +
                   std::to_string(h) + " " + std::to_string(b));
    }
    std::vector<std::string> calls;

private:
    int Log(const std::string& call) {
        calls.push_back(call);
        return 0;  // failures do not change Init's result
    }
};

TEST_F(SensorImx, TheCommonInitSetsTheDefaultsInOrder) {
    InitOrderHead black(&m_c, "CSensorIMX487");
    // For a row with a black level and the extended exposure, the order is black, gain,
    // ExposureEx, both mirrors, then the full square sensor window unbinned. Init still returns 1
    // though every setter failed.
    EXPECT_EQ(black.RunCommonInit(), 1);
    const std::vector<std::string> withBlack = {"Black 240", "Gain 0", "ExposureEx", "MirrorH 0", "MirrorV 0",
                                                "Window 0 2848 0 2848 0"};
    EXPECT_EQ(black.calls, withBlack);
    InitOrderHead lines(&m_c, "CSensorIMX252");
    // The IMX252 row has no black level step, sets the exposure through SetExposureTime with 10,
    // and starts at gain 64.
    EXPECT_EQ(lines.RunCommonInit(), 1);
    const std::vector<std::string> inLines = {"Gain 64", "Exposure 10", "MirrorH 0", "MirrorV 0",
                                              "Window 0 2048 0 1536 0"};
    EXPECT_EQ(lines.calls, inLines);
}

TEST(ImxFrameLength, TheByteOrderDependsOnTheHighPartAndTheMiddleByteInForce) {
    struct Case {
        uint32_t next, inForce;
        std::array<int, 3> order;
    };
    // In these cases the order is high, middle, low ({2,1,0}). The exception is when the next
    // length's high byte is 0 and its middle byte 3 is below the 9 in force; then the middle byte
    // goes first ({1,2,0}).
    for (const Case& c : {Case{0x010203, 0x000900, {2, 1, 0}}, Case{0x000300, 0x000900, {1, 2, 0}},
                          Case{0x000900, 0x000300, {2, 1, 0}}, Case{0x000900, 0x000900, {2, 1, 0}}})
        EXPECT_EQ(ImxFrameLengthByteOrder(c.next, c.inForce), c.order) << std::hex << c.next;
}

}  // namespace

namespace {

// Gives every head type one signature, so the cases table can hold a plain function pointer.
template <class Head>
std::unique_ptr<CSensorImx> MakeHead(CControllerBase* controller) {
    return std::make_unique<Head>(controller, CSensorImx::kSensorAddress);
}

// The heads with a 24-bit frame length (sensor registers 0x2D4 to 0x2D6): the longest exposure of
// each, unbinned and binned, has a frame that holds it and fits the registers (not wrapped).
TEST(ImxFrameLength24, TheLongestExposureOfEachHeadFitsItsFrameLength) {
    dv::ManualClock clock;
    dv::ScopedClock scope(clock);
    struct Case {
        const char* what;
        std::unique_ptr<CSensorImx> (*make)(CControllerBase*);
        int width, height, binning;  // the window set first (binning 0: the one of Init)
    };
    const Case cases[] = {
        {"IMX487", &MakeHead<CSensorIMX487>, 0, 0, 0},
        {"IMX487 binned", &MakeHead<CSensorIMX487>, 2848, 2848, 1},
        {"IMX536", &MakeHead<CSensorIMX536>, 0, 0, 0},
        {"IMX535", &MakeHead<CSensorIMX535>, 0, 0, 0},
        {"IMX535 binned", &MakeHead<CSensorIMX535>, 4096, 3008, 1},
        {"IMX990", &MakeHead<CSensorIMX990>, 0, 0, 0},
        {"IMX991", &MakeHead<CSensorIMX991>, 0, 0, 0},
        {"IMX992", &MakeHead<CSensorIMX992>, 0, 0, 0},
        {"IMX993", &MakeHead<CSensorIMX993>, 0, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A fresh controller for each case, so no register carries between heads.
        ImxFakeController controller;
        auto head = c.make(&controller);
        ASSERT_EQ(head->Init(), 1);
        if (c.binning) {
            ASSERT_EQ(head->SetWindow(0, c.width, 0, c.height, c.binning), 1);
        }
        // Asks for the longest exposure the record allows after Init or after the binned window.
        ASSERT_EQ(head->SetExposureTime(head->m_Params.nExposureMax), 1);
        // The three frame-length bytes put together low, middle, high into one 24-bit value.
        const uint32_t frame = controller.sensor[0x2D4] | controller.sensor[0x2D5] << 8 |
                               static_cast<uint32_t>(controller.sensor[0x2D6]) << 16;
        const int exposure = head->m_Params.nExposure;
        // Since the exposure is below the frame and the frame fits 24 bits, this keeps it within
        // 255 lines of 0xFFFFFF.
        EXPECT_GT(exposure, 0xFFFF00) << "cut only as far as the registers need";
        EXPECT_GT(frame, static_cast<uint32_t>(exposure)) << "the frame holds the exposure";
        EXPECT_LE(frame, static_cast<uint32_t>(CSensorImx::kFrameLengthMax));
    }
}

}  // namespace
