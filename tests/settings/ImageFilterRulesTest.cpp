// The image filter dialog's window-less rules: the disabled controls by camera and modes, the
// values of Default per camera, and when a typed exposure is sent again.
#include <gtest/gtest.h>

#include <initializer_list>
#include <utility>

#include "SettingsFixtures.h"
#include "settings/ImageFilterRules.h"

namespace {

using Ranges = std::initializer_list<std::pair<int, int>>;

FilterControlSet Set(Ranges ranges) {
    FilterControlSet s;
    for (auto [first, last] : ranges)
        for (int id = first; id <= last; ++id) s.set(id - kFilterFirstControl);
    return s;
}

// Groups of the dialog: Bayer (phase, AWB-less rows), hue and saturation, global gain, colour
// gains, exposure, horizontal mirror.
const std::pair<int, int> kBayer{4000, 4012}, kHueSat{4019, 4024}, kGain{4031, 4033}, kColour{4034, 4045},
    kExposure{4046, 4048}, kMirrorH{4050, 4050};

TEST(ImageFilterRules, DisabledControlsByCameraAndModes) {
    const struct {
        const char* what;
        int type, color, autoIris;
        bool t2;
        Ranges off;
    } rows[] = {
        {"colour CMOS", 67, 2, 0, false, {kMirrorH}},
        {"colour CMOS in grey", 67, 0, 0, false, {kBayer, kHueSat, kColour, kMirrorH}},
        {"automatic gain", 67, 2, 2, false, {kGain, kColour, kMirrorH}},
        {"automatic exposure", 67, 2, 1, false, {kExposure, kMirrorH}},
        {"16-bit grey, automatic exposure", 67, 1, 1, false, {kBayer, kHueSat, kColour, kExposure, kMirrorH}},
        {"DirectShow", 1, 2, 0, false, {kBayer, kGain, kColour, kExposure, kMirrorH}},
        {"no colour gains, H mirror", 73, 2, 0, false, {kColour}},
        {"video converter", 101, 2, 0, false, {kBayer, kGain, kColour, kExposure, kMirrorH}},
        {"T2 colour head with H mirror", 20, 2, 0, true, {}},
        {"T2 head without colour gains", 22, 2, 0, true, {kColour}},
        {"T2 without adapter, automatic gain", 18, 2, 2, false, {kGain, kColour, kMirrorH}},
    };
    settingstest::T2Answers answers;
    for (const auto& r : rows) {
        auto camera = settingstest::MakeCamera(r.type, r.t2 ? &answers : nullptr);
        camera->m_Color = r.color;
        camera->m_AutoIris = r.autoIris;
        EXPECT_EQ(FilterDisabledControls(*camera), Set(r.off)) << r.what;
    }
}

TEST(ImageFilterRules, DefaultValuesPerCamera) {
    // Type 73 mirrors horizontally by default; other first-line types do not.
    auto type73 = settingstest::MakeCamera(73);
    FilterDefaults d = DefaultFilterValues(*type73);
    EXPECT_EQ(d.mirrorH, 1);
    EXPECT_EQ(d.mirrorV, type73->GetDefaultMirrorV());
    EXPECT_EQ(d.bayerMode, type73->GetDefaultBayerMode());
    EXPECT_EQ(d.globalGain, type73->GetDefaultGain());
    EXPECT_EQ(d.exposure, type73->GetDefaultExposure());

    auto type67 = settingstest::MakeCamera(67);
    d = DefaultFilterValues(*type67);
    EXPECT_EQ(d.mirrorH, 0);
    EXPECT_EQ(d.colorGains[1], type67->GetDefaultColorGainR() & 0xFF);

    // A T2 head gives its own mirrors and gains; the colour gains keep their low 8 bits.
    settingstest::T2Answers a;
    a.mirrorHDefault = 1;
    a.mirrorVDefault = 0;
    a.gainDefault = 300;
    a.colorGainDefault = 0x1A5;
    a.shutterDefault = 1234;
    auto t2 = settingstest::MakeCamera(20, &a);
    d = DefaultFilterValues(*t2);
    EXPECT_EQ(d.mirrorH, 1);
    EXPECT_EQ(d.mirrorV, 0);
    EXPECT_EQ(d.globalGain, 300);
    for (int g : d.colorGains) EXPECT_EQ(g, 0xA5);
    EXPECT_EQ(d.exposure, 1234);

    // A T2 type without its adapter: not mirrored horizontally.
    auto bare = settingstest::MakeCamera(20);
    EXPECT_EQ(DefaultFilterValues(*bare).mirrorH, 0);
}

TEST(ImageFilterRules, ExposureIsSentAgainUntilTheCameraHasTheLimitedValue) {
    EXPECT_TRUE(ExposureNeedsResend(100, 200, 0, 1000, 0));
    EXPECT_FALSE(ExposureNeedsResend(200, 200, 0, 1000, 0));
    // Typed beyond the range: the camera's limit is what it can take.
    EXPECT_FALSE(ExposureNeedsResend(1000, 5000, 0, 1000, 0));
    EXPECT_FALSE(ExposureNeedsResend(10, -5, 10, 1000, 0));
    EXPECT_TRUE(ExposureNeedsResend(999, 5000, 0, 1000, 0));
    // A camera that never takes it: the re-sends end.
    EXPECT_TRUE(ExposureNeedsResend(100, 200, 0, 1000, kMaxExposureResends - 1));
    EXPECT_FALSE(ExposureNeedsResend(100, 200, 0, 1000, kMaxExposureResends));
}

}  // namespace
