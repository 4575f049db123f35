// The head interface's base answers: a head that overrides nothing reports every feature absent,
// the getters that the record answers take their words from it, the parameter copy, the
// firmware version cache and the two FPGA pulses; the controller interface's own answers.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <utility>
#include <vector>

#include "Clock.h"
#include "camera/t2/SensorBase.h"

namespace {

// A controller that records FPGA register writes and answers reads from its own registers.
class RecordingController : public CControllerBase {
public:
    // Records each write in order and always succeeds, so tests can compare the exact sequence of
    // writes.
    int WriteFpgaRegister(uint8_t reg, uint8_t value) override {
        writes.push_back({reg, value});
        return 1;
    }
    // Every call is counted. With failReads set, a read answers 0 and leaves the out-byte
    // untouched.
    int ReadFpgaRegister(uint8_t reg, uint8_t* value) override {
        ++reads;
        if (failReads) return 0;
        *value = registers[reg];
        return 1;
    }
    // versionFailures counts down: that many calls fail first, and every later call answers
    // version_.
    int GetFpgaVersion(uint16_t* version) override {
        ++versionReads;
        if (versionFailures > 0) {
            --versionFailures;
            return 0;
        }
        *version = version_;
        return 1;
    }

    std::vector<std::pair<int, int>> writes;
    uint8_t registers[256] = {};
    bool failReads = false;
    int reads = 0;
    int versionReads = 0;
    int versionFailures = 0;
    uint16_t version_ = 0x0105;
};

// A head that overrides nothing.
class BareHead : public CSensorBase {
public:
    using CSensorBase::CSensorBase;
};

// The ScopedClock installs the manual clock for the fixture's lifetime, so the head's waits show
// up as clock time. The head is built at I2C address 0x48 with the recording controller.
class SensorBase : public ::testing::Test {
protected:
    // m_clock is declared before m_clockScope, so it is built before the scope takes it.
    SensorBase() : m_clockScope(m_clock) {}
    dv::ManualClock m_clock;
    dv::ScopedClock m_clockScope;
    RecordingController m_controller;
    BareHead m_head{&m_controller, 0x48};
};

// The base head answers 0 to IsReady and Init, -1 to both mode getters and 1 to the three
// pixel-format checks.
TEST_F(SensorBase, AHeadThatOverridesNothingReportsEveryFeatureAbsent) {
    EXPECT_EQ(m_head.IsReady(), 0);
    EXPECT_EQ(m_head.Init(), 0);
    EXPECT_EQ(m_head.GetAltMode(), -1);
    EXPECT_EQ(m_head.GetReadoutMode(), -1);
    EXPECT_EQ(m_head.IsMono8Supported(), 1);
    EXPECT_EQ(m_head.IsMono16Supported(), 1);
    EXPECT_EQ(m_head.IsColorSupported(), 1);
    // Operations the record does not answer leave their out-parameters alone and answer 0.
    int value = 77;
    uint32_t word = 77;
    double seconds = 7.0;
    const std::vector<std::function<int()>> absent = {
        [&] { return m_head.Handshake(); },
        [&] { return m_head.SetWindow(0, 640, 0, 480, 0); },
        [&] { return m_head.GetTriggerMode(&value); },
        [&] { return m_head.GetExposureTime(&value); },
        [&] { return m_head.GetGain(&value); },
        [&] { return m_head.GetColorGainB(&value); },
        [&] { return m_head.GetChannelGain(1, &value); },
        [&] { return m_head.GetChannelOffsetDefault(&value); },
        [&] { return m_head.GetShutterTime(&value); },
        [&] { return m_head.GetMirrorV(&value); },
        [&] { return m_head.ReadRegister(0x3000, &word); },
        [&] { return m_head.GetClockMode(&value); },
        [&] { return m_head.Reserved88(1); },
        [&] { return m_head.Reserved95(); },
        [&] { return m_head.GetTemperature(&seconds); },
        [&] { return m_head.GetCoolerTarget(&value); },
        [&] { return m_head.SetExposureEx(0.5); },
        [&] { return m_head.HasFirmwareInfo(0, 0); },
        [&] { return m_head.IsFpgaFlag23Clear(); },
        [&] { return m_head.HasCounter186Advanced(); },
        [&] { return m_head.GetBinningStepCount(); },
    };
    // Each of the 21 operations answers 0. The index in the message names the failing lambda.
    // Afterwards the three out-values and the controller's write log are still untouched.
    for (size_t i = 0; i < absent.size(); ++i) EXPECT_EQ(absent[i](), 0) << i;
    EXPECT_EQ(value, 77);
    EXPECT_EQ(word, 77u);
    EXPECT_EQ(seconds, 7.0);
    EXPECT_TRUE(m_controller.writes.empty());
}

TEST_F(SensorBase, TheInitialValuesAreTheInterfaces) {
    // Construction keeps the controller pointer and address and starts with trigger value 15,
    // resync enabled, option 300, word2 1, no cached FPGA version and an all-zero record.
    EXPECT_EQ(m_head.m_pController, &m_controller);
    EXPECT_EQ(m_head.m_nI2cAddress, 0x48);
    EXPECT_EQ(m_head.GetTriggerModeValue(), 15);
    EXPECT_EQ(m_head.m_bResyncEnabled.load(), 1);
    EXPECT_EQ(m_head.m_nHeadOption, 300);
    EXPECT_EQ(m_head.m_nHeadWord2, 1);
    EXPECT_EQ(m_head.m_nFpgaVersion.load(), 0);
    SensorParams zero{};
    EXPECT_EQ(std::memcmp(&m_head.m_Params, &zero, sizeof(zero)), 0);
    // SetModelVariant answers the variant it stores.
    EXPECT_EQ(m_head.SetModelVariant(113), 113);
    EXPECT_EQ(m_head.m_nModelVariant, 113);
    m_head.SetTriggerModeValue(0x10000);
    EXPECT_EQ(m_head.GetTriggerModeValue(), 0x10000);
}

// The record's getters: the word written, the word returned. Every word gets a value of its own.
TEST_F(SensorBase, TheRecordAnswersItsGettersWithItsOwnWords) {
    SensorParams& p = m_head.m_Params;
    // Word n gets 1000 plus n, so any value returned or written names the word it came from. For
    // example, GetBlackLevel writes word 64 and answers word 66, its support word.
    int32_t* words = reinterpret_cast<int32_t*>(&p);
    for (int i = 0; i < kSensorParamWords; ++i) words[i] = 1000 + i;
    struct Row {
        const char* name;
        std::function<int(int*)> call;
        int written;  // -1: nothing
        int returned;
    };
    auto& h = m_head;
    const Row rows[] = {
        {"IsBlackLevelSupported", [&](int*) { return h.IsBlackLevelSupported(); }, -1, 66},
        {"GetBlackLevel", [&](int* v) { return h.GetBlackLevel(v); }, 64, 66},
        {"GetBlackLevelMin", [&](int* v) { return h.GetBlackLevelMin(v); }, 62, 66},
        {"GetBlackLevelMax", [&](int* v) { return h.GetBlackLevelMax(v); }, 63, 66},
        {"GetBlackLevelDefault", [&](int* v) { return h.GetBlackLevelDefault(v); }, 65, 66},
        {"IsAutoBlackLevelSupported", [&](int*) { return h.IsAutoBlackLevelSupported(); }, -1, 67},
        {"GetAutoBlackLevel", [&](int* v) { return h.GetAutoBlackLevel(v); }, 68, 67},
        {"IsPgaGainSupported", [&](int*) { return h.IsPgaGainSupported(); }, -1, 57},
        {"GetPgaGainMin", [&](int* v) { return h.GetPgaGainMin(v); }, 55, 57},
        {"GetPgaGainMax", [&](int* v) { return h.GetPgaGainMax(v); }, 56, 57},
        {"GetPgaGainLowDefault", [&](int* v) { return h.GetPgaGainLowDefault(v); }, 59, 57},
        {"GetPgaGainHighDefault", [&](int* v) { return h.GetPgaGainHighDefault(v); }, 61, 57},
        {"GetPgaGainLowValue", [&](int* v) { return h.GetPgaGainLowValue(v); }, 58, 57},
        {"GetPgaGainHighValue", [&](int* v) { return h.GetPgaGainHighValue(v); }, 60, 57},
        {"GetMirrorVDefault", [&](int*) { return h.GetMirrorVDefault(); }, -1, 85},
        {"GetMirrorHDefault", [&](int*) { return h.GetMirrorHDefault(); }, -1, 88},
        {"IsMirrorVSupported", [&](int*) { return h.IsMirrorVSupported(); }, -1, 86},
        {"IsMirrorHSupported", [&](int*) { return h.IsMirrorHSupported(); }, -1, 89},
        {"IsExposureExSupported", [&](int*) { return h.IsExposureExSupported(); }, -1, 78},
    };
    for (const Row& row : rows) {
        int out = -5;
        // The out-value stays -5 for rows marked -1. A null out-pointer is skipped but the answer
        // is unchanged.
        EXPECT_EQ(row.call(&out), 1000 + row.returned) << row.name;
        EXPECT_EQ(out, row.written < 0 ? -5 : 1000 + row.written) << row.name;
        EXPECT_EQ(row.call(nullptr), 1000 + row.returned) << row.name;  // a null out is allowed
    }
}

TEST_F(SensorBase, AnUnsupportedBlackLevelStillWritesItsValue) {
    // The support word is 0, so the call answers 0, but it still writes the stored 42.
    m_head.m_Params.nBlack = 42;
    m_head.m_Params.bBlackSupported = 0;
    int value = 0;
    EXPECT_EQ(m_head.GetBlackLevel(&value), 0);
    EXPECT_EQ(value, 42);
}

TEST_F(SensorBase, ExposureInSecondsLivesInWordPairs) {
    SensorParams& p = m_head.m_Params;
    p.dExposureExMin.Set(0.0001);
    p.dExposureExMax.Set(30.5);
    p.dExposureEx.Set(0.25);
    p.dExposureExDefault.Set(0.01);
    double seconds = 0;
    // While the support word is 0 the getter answers 0.0 yet writes the value. After the word is
    // set to 1 the getters answer 1.
    EXPECT_EQ(m_head.GetExposureExMax(&seconds), 0.0);  // not supported yet, still written
    EXPECT_EQ(seconds, 30.5);
    p.bExposureExSupported = 1;
    EXPECT_EQ(m_head.GetExposureExMin(&seconds), 1.0);
    EXPECT_EQ(seconds, 0.0001);
    EXPECT_EQ(static_cast<int>(m_head.GetExposureExDefault(&seconds)), 1);
    EXPECT_EQ(seconds, 0.01);
    EXPECT_EQ(m_head.GetExposureEx(&seconds), 1);
    EXPECT_EQ(seconds, 0.25);
    // The double sits in words 74 and 75 as its eight bytes.
    const int32_t* words = reinterpret_cast<const int32_t*>(&p);
    double fromWords;
    // Copying words 74 and 75 into a double gives back 0.25, which shows how the value is stored.
    std::memcpy(&fromWords, words + 74, sizeof(fromWords));
    EXPECT_EQ(fromWords, 0.25);
}

TEST_F(SensorBase, GetParametersCopiesAll94WordsOrNothing) {
    // A null destination answers 0. Otherwise the 0xAB fill is overwritten byte for byte,
    // including word 80, which the head never set.
    EXPECT_EQ(m_head.GetParameters(nullptr), 0);
    m_head.m_Params.nSensorWidth = 5472;
    m_head.m_Params.nBinningCaps = 3;
    SensorParams copy;
    std::memset(&copy, 0xAB, sizeof(copy));
    ASSERT_EQ(m_head.GetParameters(&copy), 1);
    EXPECT_EQ(std::memcmp(&copy, &m_head.m_Params, sizeof(copy)), 0);
    EXPECT_EQ(copy.nSensorWidth, 5472);
    EXPECT_EQ(copy.nWord80, 0);  // a word the head never set
    EXPECT_EQ(copy.nBinningCaps, 3);
}

TEST_F(SensorBase, PulseResyncPicksItsRegisterByVariantAndRestoresTheTimer) {
    const struct {
        int variant;
        int reg, value;
    } rows[] = {{0, 108, 1}, {103, 150, 1}, {115, 150, 1}, {116, 108, 9}, {59, 108, 1}};
    for (const auto& row : rows) {
        m_controller.writes.clear();
        m_head.SetModelVariant(row.variant);
        const DWORD start = m_clock.TimeGetTime();
        EXPECT_EQ(m_head.PulseResync(), 1) << row.variant;
        EXPECT_EQ(m_controller.writes,
                  (std::vector<std::pair<int, int>>{{row.reg, row.value}, {row.reg, 0}}))
            << row.variant;
        EXPECT_EQ(m_clock.TimeGetTime() - start, 2u);
    }
    EXPECT_EQ(m_clock.OpenPeriods(), 0);
    EXPECT_EQ(m_clock.BegunPeriods(), 5);
}

TEST_F(SensorBase, PulseResyncDisabledOrWithoutAController) {
    // When disabled, the pulse answers 1 with no writes and no timer period. A head built without
    // a controller answers 0 while enabled and 1 when disabled, so the disabled check comes first.
    m_head.m_bResyncEnabled = 0;
    EXPECT_EQ(m_head.PulseResync(), 1);
    EXPECT_TRUE(m_controller.writes.empty());
    EXPECT_EQ(m_clock.BegunPeriods(), 0);
    BareHead alone;
    EXPECT_EQ(alone.PulseResync(), 0);
    alone.m_bResyncEnabled = 0;
    EXPECT_EQ(alone.PulseResync(), 1);
}

TEST_F(SensorBase, TheFirmwareVersionIsTriedTenTimesThenKept) {
    // Three failures and then success take 4 reads and 300 ms, one 100 ms pause after each
    // failure. The result is then kept, and later calls make no read.
    m_controller.versionFailures = 3;
    uint16_t version = 0;
    const DWORD start = m_clock.TimeGetTime();
    ASSERT_EQ(m_head.ReadFirmwareVersion(&version), 1);
    EXPECT_EQ(version, 0x0105);
    EXPECT_EQ(m_controller.versionReads, 4);
    EXPECT_EQ(m_clock.TimeGetTime() - start, 300u);
    // Kept: the camera is not asked again, even when it no longer answers.
    m_controller.versionFailures = 100;
    version = 0;
    ASSERT_EQ(m_head.ReadFirmwareVersion(&version), 1);
    EXPECT_EQ(version, 0x0105);
    EXPECT_EQ(m_controller.versionReads, 4);
}

TEST_F(SensorBase, TenFailedVersionReadsFail) {
    // Ten failures take ten reads but only 900 ms, with no pause after the last. The out-value and
    // the cache stay as they were, so the next call reads again. A head without a controller
    // answers 0.
    m_controller.versionFailures = 10;
    uint16_t version = 0x7777;
    const DWORD start = m_clock.TimeGetTime();
    EXPECT_EQ(m_head.ReadFirmwareVersion(&version), 0);
    EXPECT_EQ(version, 0x7777);
    EXPECT_EQ(m_controller.versionReads, 10);
    EXPECT_EQ(m_clock.TimeGetTime() - start, 900u);
    EXPECT_EQ(m_head.m_nFpgaVersion.load(), 0);
    // The next call asks again.
    EXPECT_EQ(m_head.ReadFirmwareVersion(&version), 1);
    EXPECT_EQ(m_controller.versionReads, 11);
    BareHead alone;
    EXPECT_EQ(alone.ReadFirmwareVersion(&version), 0);
}

TEST_F(SensorBase, AVersionOfZeroIsReturnedButNotKept) {
    // A version of 0 is handed back but not cached, so the next call reads again.
    m_controller.version_ = 0;
    uint16_t version = 0x7777;
    ASSERT_EQ(m_head.ReadFirmwareVersion(&version), 1);
    EXPECT_EQ(version, 0);
    EXPECT_EQ(m_controller.versionReads, 1);
    m_controller.version_ = 0x0203;
    ASSERT_EQ(m_head.ReadFirmwareVersion(&version), 1);  // 0 means "not read yet": asked again
    EXPECT_EQ(version, 0x0203);
    EXPECT_EQ(m_controller.versionReads, 2);
}

TEST_F(SensorBase, PulseFpgaResetTogglesBitZeroOfRegister130) {
    // The register is read (0x86) and written back unchanged, then with bit 0 set (0x87), and
    // after 100 ms inside one timer period with bit 0 cleared. A failed read is treated as 0,
    // giving writes of 0, 1 and 0. A head without a controller does nothing.
    m_controller.registers[130] = 0x86;
    const DWORD start = m_clock.TimeGetTime();
    m_head.PulseFpgaReset();
    EXPECT_EQ(m_controller.writes,
              (std::vector<std::pair<int, int>>{{130, 0x86}, {130, 0x87}, {130, 0x86}}));
    EXPECT_EQ(m_clock.TimeGetTime() - start, 100u);
    EXPECT_EQ(m_clock.OpenPeriods(), 0);
    EXPECT_EQ(m_clock.BegunPeriods(), 1);
    // A failed read counts as 0.
    m_controller.writes.clear();
    m_controller.failReads = true;
    m_head.PulseFpgaReset();
    EXPECT_EQ(m_controller.writes, (std::vector<std::pair<int, int>>{{130, 0}, {130, 1}, {130, 0}}));
    BareHead alone;
    alone.PulseFpgaReset();  // nothing to reach
}

TEST(ControllerBase, TheInterfaceItselfAnswersZeroEverywhere) {
    CControllerBase base;
    uint8_t byte = 9;
    uint16_t half = 9;
    uint32_t word = 9;
    uint8_t bytes[4] = {};
    // Each of the 19 base operations answers 0, and none touches its out-parameters, which keep
    // their starting value of 9.
    const int results[] = {
        base.Reserved1(0),
        base.Close(),
        base.SelectDevice(0),
        base.GetFpgaVersion(&half),
        base.GetFpgaReadyFlag(&byte),
        base.SendRequestCC(),
        base.WriteI2c(0x40, bytes, 1, 3000),
        base.ReadI2c(0x41, bytes, 1, 3000),
        base.WriteRequestD0(1, 2, 3000),
        base.ReadRequestD1(1, &word, 3000),
        base.WriteRequest3E(1, 2, 3000),
        base.ReadRequest3F(1, &word, 3000),
        base.WriteFpgaRegister(1, 2),
        base.ReadFpgaRegister(1, &byte),
        base.WriteI2cDevice2(1, 2),
        base.ReadI2cDevice2(1, &byte),
        base.WriteEepromByte(1, 2),
        base.ReadEepromByte(1, &byte),
        base.AbortPipe(),
    };
    for (int r : results) EXPECT_EQ(r, 0);
    EXPECT_EQ(byte, 9);
    EXPECT_EQ(half, 9);
    EXPECT_EQ(word, 9u);
}

}  // namespace
