// The label actions' window-less rules: zoom steps, the auto-iris cycle, the file type offered
// next, and what a Cancel of the image settings writes back and applies to the camera.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "app/AppSettings.h"
#include "app/PanelActionRules.h"

using namespace dv::app;

// Each case feeds NextZoomStep a zoom and expects the next higher step of 50, 100, 200, 400, 800
// or 1600. A value of 1600 or more wraps to 0, and -5 comes back unchanged. For example, 0 goes to
// 50, 150 goes to 200 and 5000 goes to 0.
TEST(PanelActionRules, ZoomStepsUpAndWrapsToFit) {
    const struct { int from, to; } cases[] = {
        {-5, -5}, {0, 50}, {49, 50}, {50, 100}, {99, 100}, {100, 200}, {150, 200}, {200, 400},
        {399, 400}, {400, 800}, {800, 1600}, {1599, 1600}, {1600, 0}, {5000, 0},
    };
    // The streamed c.from names the failing case, since every case shares this one expectation.
    for (const auto& c : cases) EXPECT_EQ(NextZoomStep(c.from), c.to) << c.from;
}

// NextAutoIris walks 0, 1, 2 and back to 0. Values outside that range, here 7 and -1, restart the
// cycle at 1 rather than at 0.
TEST(PanelActionRules, AutoIrisCyclesAndOddValuesStartAtExposure) {
    EXPECT_EQ(NextAutoIris(0), 1);
    EXPECT_EQ(NextAutoIris(1), 2);
    EXPECT_EQ(NextAutoIris(2), 0);
    EXPECT_EQ(NextAutoIris(7), 1);
    EXPECT_EQ(NextAutoIris(-1), 1);
}

// The two slots hold different values, 2 and 4, so the result shows which slot was read. Only an
// argument of 1 picks FileType[1]; both 0 and 2 fall back to FileType[0].
TEST(PanelActionRules, SixteenBitMonochromeOffersItsOwnFileType) {
    SaveSettingsBlock save;
    save.FileType[0] = 2;
    save.FileType[1] = 4;
    EXPECT_EQ(OfferedFileType(save, 1), 4);
    EXPECT_EQ(OfferedFileType(save, 0), 2);
    EXPECT_EQ(OfferedFileType(save, 2), 2);
}

namespace {

// A camera record with recording operations in place of the adapter's.
struct FakeCamera : CameraSettingsWords, CameraPictureSettings, CameraGainBlock {
    // Each setter call is appended as "name=value" in call order, so a test can compare the whole
    // sequence at once.
    std::vector<std::string> calls;
    int exposureEx = 0;
    int SetMirrorV(int v) { return Log("MirrorV", v); }
    int SetMirrorH(int v) { return Log("MirrorH", v); }
    int SetGain(int v) { return Log("Gain", v); }
    int SetColorGainG1(int v) { return Log("G1", v); }
    int SetColorGainR(int v) { return Log("R", v); }
    int SetColorGainB(int v) { return Log("B", v); }
    int SetColorGainG2(int v) { return Log("G2", v); }
    int SetExposure(int v) { return Log("Exposure", v); }
    // Seconds are logged scaled by 1000, so 0.25 s shows as ExposureEx=250.
    int SetExposureEx(double s) { return Log("ExposureEx", static_cast<int>(s * 1000)); }
    // Returned by IsExposureExSupported, so a case can make the camera report the seconds form as
    // supported.
    int IsExposureExSupported() { return exposureEx; }
    // Every setter returns 0 through here.
    int Log(const char* name, int v) {
        calls.push_back(std::string(name) + "=" + std::to_string(v));
        return 0;
    }
};

class ImageSettingsRestore : public ::testing::Test {
protected:
    // Each field gets a value that differs from what ChangeEverything writes, so a restored field
    // can be told apart from a changed one.
    void SetUp() override {
        cam = std::make_unique<FakeCamera>();
        cam->m_Brightness = 10;
        cam->m_Gamma = 100;
        cam->m_MirrorV = 1;
        cam->m_MirrorH = 0;
        cam->m_DotFilterOn = 1;
        cam->m_AIArea[3] = 0.75;
        cam->m_ToneLut8[0][5] = 9;
        cam->m_GlobalGain = 200;
        cam->m_ColorGain[0] = 11;
        cam->m_ColorGain[1] = 12;
        cam->m_ColorGain[2] = 13;
        cam->m_ColorGain[3] = 14;
        cam->m_Exposure = 33;
        cam->m_ExposureEx = 0.25;
    }
    // What the dialog's controls change at once.
    void ChangeEverything() {
        cam->m_Brightness = 99;
        cam->m_Gamma = 1;
        cam->m_MirrorV = 0;
        cam->m_MirrorH = 1;
        cam->m_DotFilterOn = 0;
        cam->m_AIArea[3] = 0.1;
        cam->m_ToneLut8[0][5] = 200;
        cam->m_GlobalGain = 999;
        cam->m_ColorGain[2] = 777;
        cam->m_Exposure = 1;
        cam->m_ExposureEx = 2.0;
    }
    std::unique_ptr<FakeCamera> cam;
};

}  // namespace

// A snapshot taken with false is written back into the camera's fields without calling any setter.
// The gain block is left out of it, so it keeps the changed 999.
TEST_F(ImageSettingsRestore, PartialRestoreWritesTheWordsBackAndCallsNothing) {
    ImageSettingsSnapshot snap;
    TakeImageSettings(*cam, *cam, *cam, false, snap);
    ChangeEverything();
    RestoreImageSettings(*cam, snap);
    EXPECT_EQ(cam->m_Brightness, 10);
    EXPECT_EQ(cam->m_Gamma, 100);
    EXPECT_EQ(cam->m_MirrorV, 1);
    EXPECT_EQ(cam->m_DotFilterOn, 1);
    EXPECT_EQ(cam->m_AIArea[3], 0.75);
    EXPECT_EQ(cam->m_ToneLut8[0][5], 9);
    EXPECT_EQ(cam->m_GlobalGain, 999) << "the gain block is not part of a partial restore";
    EXPECT_TRUE(cam->calls.empty());
}

TEST_F(ImageSettingsRestore, FullRestoreAppliesMirrorsGainsAndExposureByAutoIris) {
    const struct {
        int autoIris;
        int exposureEx;
        std::vector<std::string> calls;
    } cases[] = {
        {0, 0, {"MirrorV=1", "MirrorH=0", "Gain=200", "G1=11", "R=12", "B=13", "G2=14", "Exposure=33"}},
        // A T2 camera in seconds with the auto iris by gain: mirrors and the exposure in seconds only.
        {2, 1, {"MirrorV=1", "MirrorH=0", "ExposureEx=250"}},
        {1, 0, {"MirrorV=1", "MirrorH=0", "Gain=200", "G1=11", "R=12", "B=13", "G2=14"}},
    };
    for (const auto& c : cases) {
        // SetUp runs again for each case to build a fresh FakeCamera, so calls starts empty and
        // the fields hold their first values. The case's autoIris and exposureEx are then set
        // before the snapshot is taken.
        SetUp();
        cam->m_AutoIris = c.autoIris;
        cam->exposureEx = c.exposureEx;
        ImageSettingsSnapshot snap;
        TakeImageSettings(*cam, *cam, *cam, true, snap);
        ChangeEverything();
        RestoreImageSettings(*cam, snap);
        EXPECT_EQ(cam->calls, c.calls) << "auto iris " << c.autoIris;
        // With auto iris 2 the gain fields keep the changed 999 and 777, because that case applies
        // no gain. With 0 and 1 they go back to 200 and 13.
        EXPECT_EQ(cam->m_GlobalGain, c.autoIris == 2 ? 999 : 200);
        EXPECT_EQ(cam->m_ColorGain[2], c.autoIris == 2 ? 777 : 13);
    }
}

// The snapshot is taken while m_HistogramCounts points at before. The restore must leave the
// pointer set afterwards, now, in place rather than put back the captured one.
TEST_F(ImageSettingsRestore, TheHistogramBufferOfNowIsKept) {
    uint32_t before[4] = {}, now[4] = {};
    cam->m_HistogramCounts = before;
    ImageSettingsSnapshot snap;
    TakeImageSettings(*cam, *cam, *cam, false, snap);
    cam->m_HistogramCounts = now;  // the histogram part made its buffer again
    RestoreImageSettings(*cam, snap);
    // This compares pointers, not buffer contents.
    EXPECT_EQ(cam->m_HistogramCounts, now);
}
