// Automatic exposure: the five-frame rule, the wait by display rate, the damping and its
// halving, the gain floor, the exposure rules by camera type and the guarded edge cases.
#include <gtest/gtest.h>

#include <cstring>
#include <limits>
#include <memory>
#include <vector>

#include "camera/CameraUnit.h"
#include "view/AutoExposure.h"

namespace {

class FakeExposure : public IExposureControl {
public:
    int gain = 100, gainMin = 0, gainMax = 1000;
    int expMin = 1, expMax = 10000;
    std::vector<int> gainsSet, exposuresSet;
    int GetGain() override { return gain; }
    int GetGainMin() override { return gainMin; }
    int GetGainMax() override { return gainMax; }
    int SetGain(int g) override {
        gainsSet.push_back(g);
        gain = g;
        return 1;
    }
    int GetExposureMin() override { return expMin; }
    int GetExposureMax() override { return expMax; }
    int SetExposure(int e) override {
        exposuresSet.push_back(e);
        return 1;
    }
};

class AutoExposureTest : public ::testing::Test {
protected:
    void SetUp() override {
        cam = std::make_unique<CCameraUnit>();
        cam->m_Type = 67;
        cam->m_AutoIris = kAutoIrisExposure;
        cam->m_AILevel = 120;
        cam->m_Exposure = 1000;
        const double area[4] = {0.0, 0.0, 1.0, 1.0};
        std::memcpy(cam->m_AIArea, area, sizeof(area));
        frame.CreateBuffer(40, 30, 8);
        Fill(120);
    }
    void Fill(int level) { std::memset(frame.m_pBits, level, frame.BufferSize()); }
    int Step(DWORD advance = 100, double fps = 30.0) {
        now += advance;
        return AutoExposureStep(state, *cam, frame, fps, now, control, &change);
    }

    std::unique_ptr<CCameraUnit> cam;
    CDibImage frame;
    AutoExposureState state;
    FakeExposure control;
    AutoExposureChange change;
    DWORD now = 100000;
};

TEST_F(AutoExposureTest, OnTargetNeverChanges) {
    for (int i = 0; i < 20; ++i) Step();
    EXPECT_TRUE(control.exposuresSet.empty());
    EXPECT_EQ(cam->m_Exposure, 1000);
}

TEST_F(AutoExposureTest, TooDarkChangesOnlyAfterFiveFramesInARow) {
    Fill(90);  // 25 % too dark
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(Step(), 1);
        EXPECT_TRUE(control.exposuresSet.empty()) << i;
    }
    EXPECT_EQ(Step(), 1);
    ASSERT_EQ(control.exposuresSet.size(), 1u);
    // The ratio 1.33 is damped to 1.2.
    EXPECT_EQ(control.exposuresSet[0], 1200);
    EXPECT_EQ(cam->m_Exposure, 1200);
    EXPECT_EQ(change.control, kIdcExposure);
    EXPECT_EQ(change.value, 1200);
}

TEST_F(AutoExposureTest, OneGoodFrameRestartsTheCount) {
    Fill(90);
    for (int i = 0; i < 4; ++i) Step();
    Fill(120);
    Step();
    Fill(90);
    for (int i = 0; i < 4; ++i) Step();
    EXPECT_TRUE(control.exposuresSet.empty());
    Step();
    EXPECT_EQ(control.exposuresSet.size(), 1u);
}

TEST_F(AutoExposureTest, FourTimesTooDarkRaisesByAtMostTwentyPercent) {
    Fill(30);
    for (int i = 0; i < 5; ++i) Step();
    ASSERT_EQ(control.exposuresSet.size(), 1u);
    EXPECT_EQ(control.exposuresSet[0], 1200);
}

struct WaitCase {
    double fps;
    DWORD wait;
};

class AutoExposureWait : public ::testing::TestWithParam<WaitCase> {};

TEST_P(AutoExposureWait, CorrectionsWaitByDisplayRate) { EXPECT_EQ(AutoExposureWaitMs(GetParam().fps), GetParam().wait); }

// A zero (or unknown) display rate waits the longest rather than divide by zero.
INSTANTIATE_TEST_SUITE_P(Rates, AutoExposureWait,
                         ::testing::Values(WaitCase{10.0, 500}, WaitCase{1.0, 2000}, WaitCase{30.0, 55},
                                           WaitCase{5.0, 2000}, WaitCase{0.0, 2000}, WaitCase{-3.0, 2000},
                                           WaitCase{std::numeric_limits<double>::quiet_NaN(), 2000}));

TEST_F(AutoExposureTest, AtTenFramesPerSecondCorrectionsAreFiveHundredMillisecondsApart) {
    Fill(30);
    std::vector<DWORD> when;
    for (int i = 0; i < 40; ++i) {
        const size_t before = control.exposuresSet.size();
        Step(100, 10.0);
        if (control.exposuresSet.size() > before) when.push_back(now);
    }
    ASSERT_GE(when.size(), 3u);
    for (size_t i = 1; i < when.size(); ++i) EXPECT_GE(when[i] - when[i - 1], 500u);
}

TEST_F(AutoExposureTest, ZeroDisplayRateStillAdjustsEveryTwoSeconds) {
    Fill(30);
    for (int i = 0; i < 5; ++i) Step(100, 0.0);  // the first step may adjust: nothing since start
    const size_t first = control.exposuresSet.size();
    for (int i = 0; i < 15; ++i) Step(100, 0.0);  // up to 1900 ms after the first step
    EXPECT_EQ(control.exposuresSet.size(), first);
    Step(100, 0.0);
    EXPECT_EQ(control.exposuresSet.size(), first + 1);
}

TEST_F(AutoExposureTest, OvershootBothWaysHalvesTheDampingAndThreeSecondsRestoreIt) {
    Fill(30);
    Step();  // too dark: a clamped up (too-high flag)
    Fill(250);
    Step();  // too bright: a clamped down (too-low flag)
    EXPECT_EQ(state.tooHigh, 1);
    EXPECT_EQ(state.tooLow, 1);
    Step();  // both flags: w halves
    EXPECT_DOUBLE_EQ(state.damping, 0.1);
    EXPECT_EQ(state.lastReduction, now);
    Step(3001);
    EXPECT_DOUBLE_EQ(state.damping, 0.2);
}

TEST_F(AutoExposureTest, FlagsExpireAfterOneAndAHalfSeconds) {
    state.tooHighStart = now;
    Fill(30);
    Step();
    EXPECT_EQ(state.tooHigh, 1);
    Fill(250);
    Step(1600);  // the too-high window has expired before the too-low flag is set
    EXPECT_EQ(state.tooHigh, 0);
    EXPECT_EQ(state.tooLow, 1);
    EXPECT_DOUBLE_EQ(state.damping, 0.2);
}

TEST_F(AutoExposureTest, GainOfThreeRaisedByHalfBecomesFive) {
    cam->m_AutoIris = kAutoIrisGain;
    state.damping = 0.5;
    state.lastReduction = now;
    control.gain = 3;
    Fill(80);  // 120 / 80 = 1.5
    for (int i = 0; i < 5; ++i) Step();
    ASSERT_EQ(control.gainsSet.size(), 1u);
    EXPECT_EQ(control.gainsSet[0], 5);
    EXPECT_EQ(cam->m_GlobalGain, 5);
    EXPECT_EQ(change.control, kIdcGlobalGain);
    EXPECT_TRUE(control.exposuresSet.empty());
}

TEST_F(AutoExposureTest, GainIsClampedToTheCameraRange) {
    cam->m_AutoIris = kAutoIrisGain;
    control.gain = 900;
    control.gainMax = 1000;
    Fill(30);
    for (int i = 0; i < 5; ++i) Step();
    ASSERT_EQ(control.gainsSet.size(), 1u);
    EXPECT_EQ(control.gainsSet[0], 1000);
}

TEST_F(AutoExposureTest, FixedStepTypesMoveByTheirSteps) {
    cam->m_Type = 79;
    Fill(30);  // too dark: d >= 0 lowers the value by 40
    for (int i = 0; i < 5; ++i) Step();
    ASSERT_EQ(control.exposuresSet.size(), 1u);
    EXPECT_EQ(control.exposuresSet[0], 960);
    Fill(200);  // too bright by more than 15 with e above 1000: step 2 upwards
    cam->m_Exposure = 1500;
    Step(3000);
    ASSERT_EQ(control.exposuresSet.size(), 2u);
    EXPECT_EQ(control.exposuresSet[1], 1502);
}

TEST_F(AutoExposureTest, Type81StepFollowsTheGainTable) {
    cam->m_Type = 81;
    control.gain = 1000;  // last table value within 299: 1023 at index 32 (2000 is too far)
    EXPECT_EQ(Type81GainIndex(1000), 32);
    control.expMax = 1600;
    Fill(100);  // d = 20, level + 15 < u false: divisor -5
    for (int i = 0; i < 5; ++i) Step();
    ASSERT_EQ(control.exposuresSet.size(), 1u);
    // 20 / (160 / 1600) / -5 = -40
    EXPECT_EQ(control.exposuresSet[0], 960);
}

TEST_F(AutoExposureTest, Type81WithAGainOutsideTheTableKeepsTheExposure) {
    cam->m_Type = 81;
    control.gain = 5000;
    EXPECT_EQ(Type81GainIndex(5000), 0);
    Fill(30);
    for (int i = 0; i < 5; ++i) EXPECT_EQ(Step(), 1);
    ASSERT_EQ(control.exposuresSet.size(), 1u);
    EXPECT_EQ(control.exposuresSet[0], 1000);
    // A camera without an exposure range gives no step either.
    control.gain = 500;
    control.expMin = control.expMax = 0;
    for (int i = 0; i < 5; ++i) Step(3000);
    EXPECT_EQ(control.exposuresSet.back(), 0);  // clamped to the (empty) range, never a division by zero
}

TEST_F(AutoExposureTest, ExposureIsClampedToTheCameraRange) {
    control.expMax = 1100;
    Fill(30);
    for (int i = 0; i < 5; ++i) Step();
    EXPECT_EQ(control.exposuresSet.back(), 1100);
}

TEST_F(AutoExposureTest, MeasuresOnlyTheWindowFromTheTop) {
    // The upper half of the picture is dark, the lower bright; the window is the upper half.
    for (int r = 0; r < frame.m_nHeight; ++r) std::memset(frame.Row(r), r >= 15 ? 30 : 250, frame.m_nStride);
    const double upper[4] = {0.0, 0.0, 1.0, 0.5};
    EXPECT_EQ(MeanLevelOverArea(frame, upper, 10, 1), 30);
    const double empty[4] = {0.5, 0.5, 0.5, 0.9};
    EXPECT_EQ(MeanLevelOverArea(frame, empty, 10, 1), -1);
    std::memcpy(cam->m_AIArea, empty, sizeof(empty));
    EXPECT_EQ(Step(), 0);  // nothing to measure: no step
}

TEST_F(AutoExposureTest, SixteenBitFramesAreMeasuredAtTheCameraDepth) {
    CDibImage wide;
    wide.CreateBuffer(8, 8, 16);
    for (int r = 0; r < 8; ++r)
        for (int x = 0; x < 8; ++x) reinterpret_cast<uint16_t*>(wide.Row(r))[x] = 480;  // 10-bit 480 = 8-bit 120
    const double all[4] = {0, 0, 1, 1};
    EXPECT_EQ(MeanLevelOverArea(wide, all, 10, 1), 120);
}

TEST_F(AutoExposureTest, OffOrEmptyDoesNothing) {
    cam->m_AutoIris = 0;
    EXPECT_EQ(Step(), 0);
    cam->m_AutoIris = 3;
    EXPECT_EQ(Step(), 0);
    cam->m_AutoIris = 1;
    CDibImage empty;
    EXPECT_EQ(AutoExposureStep(state, *cam, empty, 30.0, now, control), 0);
}

TEST_F(AutoExposureTest, BlackFrameCountsAsLevelOne) {
    Fill(0);
    for (int i = 0; i < 5; ++i) Step();
    ASSERT_EQ(control.exposuresSet.size(), 1u);
    EXPECT_EQ(control.exposuresSet[0], 1200);
}

}  // namespace
