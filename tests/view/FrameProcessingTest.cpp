// Per-frame processing: whole frames against references built from the image library's own
// operations, and the rules it is made of (claim rule, area of interest, demosaicing method and
// phase, tone tables, level line, quadrant flips, column repair, white-balance requests).
#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "camera/CameraUnit.h"
#include "image/AdjustImage.h"
#include "image/Bayer.h"
#include "image/DisplayConvert.h"
#include "image/FlipImage.h"
#include "image/MosaicGains.h"
#include "image/WhiteBalance.h"
#include "view/FrameProcessing.h"
#include "view/ImageDlg.h"

namespace {

std::unique_ptr<CCameraUnit> MakeCamera(int type, int colour) {
    auto cam = std::make_unique<CCameraUnit>();
    cam->m_Type = type;
    cam->m_Color = colour;
    cam->m_Gamma = 100;
    cam->m_BayerBGain = cam->m_BayerGGain = cam->m_BayerRGain = 100;
    for (int k = 0; k < 4; ++k)
        for (int i = 0; i < 256; ++i) cam->m_ToneLut8[k][i] = uint8_t(i);
    for (int i = 0; i < 1024; ++i) cam->m_ToneLut10[i] = uint16_t(i);
    for (int i = 0; i < 4096; ++i) cam->m_ToneLut12[i] = uint16_t(i);
    for (int i = 0; i < 16384; ++i) cam->m_ToneLut14[i] = uint16_t(i);
    for (int i = 0; i < 65536; ++i) cam->m_ToneLut16[i] = uint16_t(i);
    return cam;
}

// A smooth scene seen through a Bayer mosaic: the colour of each site differs.
void FillMosaic(CDibImage& m) {
    for (int r = 0; r < m.m_nHeight; ++r)
        for (int x = 0; x < m.m_nWidth; ++x) {
            const int site = (r & 1) * 2 + (x & 1);
            m.Row(r)[x] = uint8_t((x * 3 + r * 2 + site * 40 + ((x * r) % 7)) % 256);
        }
}

void FillWide(CDibImage& m, int top) {
    for (int r = 0; r < m.m_nHeight; ++r)
        for (int x = 0; x < m.m_nWidth; ++x)
            reinterpret_cast<uint16_t*>(m.Row(r))[x] = uint16_t((x * 37 + r * 101) % (top + 1));
}

bool SamePixels(const CDibImage& a, const CDibImage& b) {
    if (a.m_nWidth != b.m_nWidth || a.m_nHeight != b.m_nHeight || a.m_nBpp != b.m_nBpp) return false;
    const size_t row = size_t(a.m_nWidth) * (a.m_nBpp / 8);
    for (int r = 0; r < a.m_nHeight; ++r)
        if (std::memcmp(a.Row(r), b.Row(r), row) != 0) return false;
    return true;
}

// Records the order of the calls reaching outside the frame.
class RecordingHooks : public IFrameHooks {
public:
    std::vector<std::string> calls;
    int reversed = -1;
    int whiteBalanceOn = 0, whiteBalanceOff = 0, gainReads = 0;
    std::vector<FoundGains> found;
    bool keepFrame = false;  // copy the frame the multi-focus hook sees into `fed`
    CDibImage fed;
    FlipParams display{};
    bool AnalysesFrame() const override { return true; }
    void UpdateFocusValue(const CDibImage&) override { calls.push_back("focus"); }
    void UpdateHistogram(const CDibImage&) override { calls.push_back("histogram"); }
    void SampleProfiles(const CDibImage&, int rev) override {
        calls.push_back("profiles");
        reversed = rev;
    }
    void OnNewFrame(CDibImage& frame, const FlipParams& how) override {
        calls.push_back("multifocus");
        display = how;
        if (!keepFrame || fed.CreateLike(frame) != 1) return;
        GdiFlush();
        std::memcpy(fed.m_pBits, frame.m_pBits, frame.BufferSize());
    }
    void SetCameraWhiteBalance(int on) override { on ? ++whiteBalanceOn : ++whiteBalanceOff; }
    void ReadColorGains(int gains[4]) override {
        ++gainReads;
        for (int k = 0; k < 4; ++k) gains[k] = 10 * (k + 1);
    }
    void GainsFound(FoundGains kind) override { found.push_back(kind); }
};

struct Slot {
    CDibImage display, processed, raw;
};

CpuCapsRecord Caps(DWORD word) {
    CpuCapsRecord caps;
    caps.m_dwSimdCaps = caps.m_dwSimdUse = word;
    return caps;
}

// --- Whole frames against the library's own operations ---

TEST(ProcessFrame, ColourFrameWithEveryAdjustmentMatchesTheLibraryReference) {
    const int w = 64, h = 48;
    auto cam = MakeCamera(67, 2);
    cam->m_BayerMode = 1;
    cam->m_BayerBGain = 110;
    cam->m_BayerRGain = 90;
    cam->m_Gamma = 120;
    cam->m_Contrast = 10;
    cam->m_Sharpness = 20;
    cam->m_Brightness = 15;
    cam->m_Hue = 30;
    cam->m_Saturation = 20;
    for (int i = 0; i < 256; ++i) cam->m_ToneLut8[1][i] = uint8_t(std::min(255, i + 5));  // red curve
    Slot s;
    s.display.Create(w, h, 24);
    s.processed.Create(w, h, 8);
    FillMosaic(s.processed);
    const CpuCapsRecord caps = Caps(SIMD_SSE2 | SIMD_SSE3);
    std::atomic<int> done{0};
    RecordingHooks hooks;
    FrameJob job;
    job.camera = cam.get();
    job.display = &s.display;
    job.processed = &s.processed;
    job.bitDepth = 10;
    job.caps = &caps;
    job.frameDone = &done;
    job.hooks = &hooks;
    FrameScratch scratch;
    EXPECT_EQ(ProcessFrame(job, scratch), 1);
    EXPECT_EQ(done.load(), 1);
    EXPECT_EQ(hooks.calls, (std::vector<std::string>{"focus", "histogram", "profiles", "multifocus"}));

    CDibImage ref, copy;
    ref.CreateBuffer(w, h, 24);
    BayerParams bp;
    bp.nPhase = 1;
    bp.bPostPass = 1;
    bp.nGainB = 110;
    bp.nGainR = 90;
    bp.nMethod = BAYER_METHOD_SSE3;
    ASSERT_EQ(ref.Process(DemosaicBayer, &s.processed, &bp), IMG_OK);
    AdjustParams hs;
    hs.nType = ADJUST_HUE_SATURATION;
    hs.nHue = 30;
    hs.nSaturation = 20;
    ref.Process(AdjustImage, &ref, &hs);
    AdjustParams ap;
    ap.nBits = 10;
    ap.nGamma = 120;
    ap.pLut = cam->m_ToneLut8[0];
    ap.pLutR = cam->m_ToneLut8[1];
    ap.pLutG = cam->m_ToneLut8[2];
    ap.pLutB = cam->m_ToneLut8[3];
    ap.pLut16 = cam->m_ToneLut10;
    ap.nContrastCut = 10;
    ap.nSharpStrength = 20;
    ap.nGain = 15;
    for (int type : {ADJUST_GAMMA, ADJUST_TONE_LUT, ADJUST_CONTRAST}) {
        ap.nType = type;
        ASSERT_EQ(ref.Process(AdjustImage, &ref, &ap), 1);
    }
    copy.Copy(&ref);
    ap.nType = ADJUST_SHARPNESS;
    ASSERT_EQ(ref.Process(AdjustImage, &copy, &ap), 1);
    ap.nType = ADJUST_BRIGHTNESS;
    ASSERT_EQ(ref.Process(AdjustImage, &ref, &ap), 1);
    EXPECT_TRUE(SamePixels(s.display, ref));

    // A second frame with the same settings builds no table again.
    const int builds = scratch.adjust.Builds();
    FillMosaic(s.processed);
    ProcessFrame(job, scratch);
    EXPECT_EQ(scratch.adjust.Builds(), builds);
    EXPECT_TRUE(SamePixels(s.display, ref));
}

TEST(ProcessFrame, FlippedColourFrameOfType85WithMirrorMatchesTheLibraryReference) {
    const int w = 32, h = 24;
    auto cam = MakeCamera(85, 2);  // a raw Bayer type: its mirror swaps the phase rows, no software flip
    cam->m_MirrorV = 1;
    cam->m_BayerMode = 2;
    Slot s;
    s.display.Create(w, h, 24);
    s.processed.Create(w, h, 8);
    FillMosaic(s.processed);
    FrameJob job;
    job.camera = cam.get();
    job.display = &s.display;
    job.processed = &s.processed;
    job.flip = NeedsSoftwareFlipFor(85, 0, 1);
    EXPECT_EQ(job.flip, 0);
    FrameScratch scratch;
    ProcessFrame(job, scratch);
    CDibImage ref;
    ref.CreateBuffer(w, h, 24);
    BayerParams bp;
    bp.nPhase = 3;
    bp.bPostPass = 1;
    ASSERT_EQ(ref.Process(DemosaicBayer, &s.processed, &bp), IMG_OK);
    EXPECT_TRUE(SamePixels(s.display, ref));

    // A software flip goes to the demosaicing.
    cam->m_Type = 67;
    cam->m_BayerMode = 1;
    job.flip = 1;
    ProcessFrame(job, scratch);
    bp.nPhase = 1;
    bp.bFlip = 1;
    ASSERT_EQ(ref.Process(DemosaicBayer, &s.processed, &bp), IMG_OK);
    EXPECT_TRUE(SamePixels(s.display, ref));
}

TEST(ProcessFrame, SixteenBitFrameGetsItsSiteGainsToneTableAndDisplayConversion) {
    const int w = 40, h = 30;
    auto cam = MakeCamera(67, 1);
    cam->m_UserBytesValid = 1;
    cam->m_UserByteFlag = 0;
    const int bytes[9] = {0, 128, 160, 192, 224, 1, 2, 3, 4};
    std::memcpy(cam->m_UserBytes, bytes, sizeof(bytes));
    for (int i = 0; i < 4096; ++i) cam->m_ToneLut12[i] = uint16_t(4095 - i);
    Slot s;
    s.display.Create(w, h, 8);
    s.processed.Create(w, h, 16);
    FillWide(s.processed, 4095);
    CDibImage b0;
    b0.Copy(&s.processed);
    RecordingHooks hooks;
    FrameJob job;
    job.camera = cam.get();
    job.display = &s.display;
    job.processed = &s.processed;
    job.bitDepth = 12;
    job.flip = 1;
    job.hooks = &hooks;
    FrameScratch scratch;
    ProcessFrame(job, scratch);
    EXPECT_EQ(hooks.reversed, 1);  // the profiles read the 16-bit frame bottom-up when flipped

    SiteGains g{0, {128, 160, 192, 224, 1, 2, 3, 4}, 12};
    BayerParams bp;
    bp.pSiteGains = &g;
    ASSERT_EQ(b0.Process(ApplyMosaicGains, &b0, &bp), IMG_OK);
    AdjustParams ap;
    ap.nType = ADJUST_TONE_LUT;
    ap.nBits = 12;
    ap.pLut16 = cam->m_ToneLut12;
    ASSERT_EQ(b0.Process(AdjustImage, &b0, &ap), 1);
    // The gains stay on the 16-bit frame, which is what the display and the still save use.
    EXPECT_TRUE(SamePixels(s.processed, b0));
    CDibImage ref;
    ref.Create(w, h, 8);
    FlipParams f{sizeof(FlipParams), PARAM_KIND_FLIP, 1, 0, 12, 1};
    ASSERT_EQ(ref.Process(ConvertToDisplay, &b0, &f), IMG_OK);
    EXPECT_TRUE(SamePixels(s.display, ref));
}

// A 12-bit frame with every adjustment: the sharpness writes the brightness of the samples it
// sharpens in its own pass, the brightness alone takes the border; the same samples as the
// library's steps one after another.
TEST(ProcessFrame, SixteenBitFrameWithEveryAdjustmentMatchesTheLibraryReference) {
  for (bool area : {false, true}) {
    SCOPED_TRACE(area ? "area of interest" : "whole frame");
    const int w = 70, h = 30;
    auto cam = MakeCamera(67, 1);
    cam->m_UserBytesValid = 1;
    const int bytes[9] = {0, 130, 126, 128, 131, 0, 0, 0, 0};
    std::memcpy(cam->m_UserBytes, bytes, sizeof(bytes));
    cam->m_Gamma = 120;
    cam->m_Contrast = 10;
    cam->m_Sharpness = 20;
    cam->m_Brightness = 10;
    Slot s;
    s.display.Create(w, h, 8);
    s.processed.Create(w, h, 16);
    FillWide(s.processed, 4095);
    CDibImage b0;
    b0.Copy(&s.processed);
    FrameJob job;
    job.camera = cam.get();
    job.display = &s.display;
    job.processed = &s.processed;
    job.bitDepth = 12;
    const RECT visible{9, 5, 61, 26};  // top-down
    std::atomic<int> done{1};
    RECT topDown{}, bottomUp{};
    if (area) {
        cam->m_BayerArea = 1;
        job.visible = &visible;
        job.frameDone = &done;
        ASSERT_EQ(AreaOfInterest(1, 1, &visible, w, h, &topDown, &bottomUp), 1);
    }
    const RECT* r = area ? &bottomUp : nullptr;
    FrameScratch scratch;
    ProcessFrame(job, scratch);

    SiteGains g{0, {130, 126, 128, 131, 0, 0, 0, 0}, 12};
    BayerParams bp;
    bp.pSiteGains = &g;
    ASSERT_EQ(b0.Process(ApplyMosaicGains, &b0, &bp, r, r), IMG_OK);
    AdjustParams ap;
    ap.nBits = 12;
    ap.nGamma = 120;
    ap.pLut16 = cam->m_ToneLut12;
    ap.nContrastCut = 10;
    ap.nSharpStrength = 20;
    ap.nGain = 10;
    for (int type : {ADJUST_GAMMA, ADJUST_TONE_LUT, ADJUST_CONTRAST}) {
        ap.nType = type;
        ASSERT_EQ(b0.Process(AdjustImage, &b0, &ap, r, r), 1);
    }
    CDibImage copy;
    copy.Copy(&b0);
    ap.nType = ADJUST_SHARPNESS;
    ASSERT_EQ(b0.Process(AdjustImage, &copy, &ap, r, r), 1);
    ap.nType = ADJUST_BRIGHTNESS;
    ASSERT_EQ(b0.Process(AdjustImage, &b0, &ap, r, r), 1);
    EXPECT_TRUE(SamePixels(s.processed, b0));
    CDibImage ref;
    ref.Create(w, h, 8);
    FlipParams f{sizeof(FlipParams), PARAM_KIND_FLIP, 0, 0, 12, 1};
    ASSERT_EQ(ref.Process(ConvertToDisplay, &b0, &f), IMG_OK);
    EXPECT_TRUE(SamePixels(s.display, ref));
  }
}

// The tail's steps one after another on picture t over r (null: all of it), as the library runs
// them alone: gamma, tone tables and contrast, then the sharpness from a copy, then the brightness.
void TailByLibrarySteps(CDibImage& t, AdjustParams ap, const RECT* r) {
    for (int type : {ADJUST_GAMMA, ADJUST_TONE_LUT, ADJUST_CONTRAST}) {
        ap.nType = type;
        ASSERT_EQ(t.Process(AdjustImage, &t, &ap, r, r), 1);
    }
    CDibImage copy;
    copy.Copy(&t);
    ap.nType = ADJUST_SHARPNESS;
    ASSERT_EQ(t.Process(AdjustImage, &copy, &ap, r, r), 1);
    if (ap.nGain == 0) return;
    ap.nType = ADJUST_BRIGHTNESS;
    ASSERT_EQ(t.Process(AdjustImage, &t, &ap, r, r), 1);
}

// Frames tall and wide enough that one thread runs the table pass and the sharpness in several
// steps of rows (the last one short): the bytes of the library's steps over the whole frame.
TEST(ProcessFrame, FramesOfSeveralPipelineStepsMatchTheLibrarySteps) {
    struct Case {
        const char* name;
        int colour, w, h, brightness;
        bool area, redCurve;  // redCurve: the red channel's tone curve differs from the others
    };
    const Case cases[] = {
        {"colour, one curve, brightness", 2, 1500, 150, 15, false, false},
        {"colour, red curve, no brightness", 2, 1501, 131, 0, false, true},
        {"12-bit grey, brightness", 1, 1500, 200, 10, false, false},
        {"12-bit grey, area of interest", 1, 1500, 200, 10, true, false},
        {"12-bit grey, area, no brightness", 1, 1499, 181, 0, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto cam = MakeCamera(67, c.colour);
        cam->m_BayerMode = 1;
        cam->m_Gamma = 120;
        cam->m_Contrast = 10;
        cam->m_Sharpness = 20;
        cam->m_Brightness = c.brightness;
        cam->m_Hue = 30;
        cam->m_Saturation = 20;
        for (int k = 0; k < 4; ++k)
            for (int i = 0; i < 256; ++i) cam->m_ToneLut8[k][i] = uint8_t(std::min(255, i + 5 * (c.redCurve && k == 1)));
        for (int i = 0; i < 4096; ++i) cam->m_ToneLut12[i] = uint16_t((i * 3) / 4);
        const bool colour = c.colour == 2;
        Slot s;
        s.display.Create(c.w, c.h, colour ? 24 : 8);
        s.processed.Create(c.w, c.h, colour ? 8 : 16);
        if (colour)
            FillMosaic(s.processed);
        else
            FillWide(s.processed, 4095);
        CDibImage before;
        before.Copy(&s.processed);
        const RECT visible{100, 7, c.w - 90, c.h - 5};  // top-down
        std::atomic<int> done{1};
        FrameJob job;
        job.camera = cam.get();
        job.display = &s.display;
        job.processed = &s.processed;
        job.bitDepth = colour ? 10 : 12;
        RECT topDown{}, bottomUp{};
        if (c.area) {
            cam->m_BayerArea = 1;
            job.visible = &visible;
            job.frameDone = &done;
            ASSERT_EQ(AreaOfInterest(1, 1, &visible, c.w, c.h, &topDown, &bottomUp), 1);
        }
        const RECT* r = c.area ? &bottomUp : nullptr;
        FrameScratch scratch;
        ProcessFrame(job, scratch);
        // The steps share the frame's tables: one curve for every byte was made into byte pairs
        // once, not once per step (none where the 512-bit table pass takes the curve itself).
        EXPECT_EQ(scratch.adjust.CurveBuilds(), colour && !c.redCurve && !AdjustWideTablesRun() ? 1 : 0);

        AdjustParams ap;
        ap.nBits = job.bitDepth;
        ap.nGamma = 120;
        ap.pLut = cam->m_ToneLut8[0];
        ap.pLutR = cam->m_ToneLut8[1];
        ap.pLutG = cam->m_ToneLut8[2];
        ap.pLutB = cam->m_ToneLut8[3];
        ap.pLut16 = colour ? cam->m_ToneLut10 : cam->m_ToneLut12;
        ap.nContrastCut = 10;
        ap.nSharpStrength = 20;
        ap.nGain = c.brightness;
        if (!colour) {
            TailByLibrarySteps(before, ap, r);
            EXPECT_TRUE(SamePixels(s.processed, before));
            continue;
        }
        CDibImage ref;
        ref.CreateBuffer(c.w, c.h, 24);
        BayerParams bp;
        bp.nPhase = 1;
        bp.bPostPass = 1;
        bp.nMethod = BAYER_METHOD_PLAIN;
        ASSERT_EQ(ref.Process(DemosaicBayer, &before, &bp), IMG_OK);
        AdjustParams hs;
        hs.nType = ADJUST_HUE_SATURATION;
        hs.nHue = 30;
        hs.nSaturation = 20;
        ref.Process(AdjustImage, &ref, &hs);
        TailByLibrarySteps(ref, ap, nullptr);
        EXPECT_TRUE(SamePixels(s.display, ref));
    }
}

// The multi-focus popup takes the 16-bit frame of colour mode 1 with the conversion the display
// used: its 24-bit copy of the frame is the picture shown, flipped or not, at every bit depth.
TEST(ProcessFrame, TheMultiFocusHookGetsTheDisplaysConversionOfASixteenBitFrame) {
    const struct {
        int bits, flip;
    } cases[] = {{10, 0}, {12, 1}, {16, 0}, {16, 1}};
    const int w = 40, h = 30;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.bits * 10 + c.flip);
        auto cam = MakeCamera(67, 1);
        Slot s;
        ASSERT_EQ(1, s.display.Create(w, h, 8));
        ASSERT_EQ(1, s.processed.Create(w, h, 16));
        FillWide(s.processed, (1 << c.bits) - 1);
        RecordingHooks hooks;
        hooks.keepFrame = true;
        FrameJob job;
        job.camera = cam.get();
        job.display = &s.display;
        job.processed = &s.processed;
        job.bitDepth = c.bits;
        job.flip = c.flip;
        job.hooks = &hooks;
        FrameScratch scratch;
        ProcessFrame(job, scratch);
        ASSERT_EQ(hooks.fed.m_nBpp, 16);
        CDibImage rgb;
        ASSERT_TRUE(CImageDlg::ToRgb24(hooks.fed, hooks.display, rgb));
        int differing = 0;
        for (int r = 0; r < h; ++r)
            for (int x = 0; x < w; ++x) {
                const BYTE v = s.display.Row(r)[x], *p = rgb.Row(r) + x * 3;
                differing += p[0] != v || p[1] != v || p[2] != v;
            }
        EXPECT_EQ(differing, 0);
    }
}

TEST(ProcessFrame, GreyFrameIsFlippedThenToneMappedAndGammaHundredBuildsNoTable) {
    const int w = 16, h = 8;
    auto cam = MakeCamera(67, 0);
    for (int i = 0; i < 256; ++i) cam->m_ToneLut8[0][i] = uint8_t(255 - i);
    Slot s;
    s.display.Create(w, h, 8);
    for (int r = 0; r < h; ++r) std::memset(s.display.Row(r), r * 10, w);
    FrameJob job;
    job.camera = cam.get();
    job.display = &s.display;
    job.flip = 1;
    FrameScratch scratch;
    ProcessFrame(job, scratch);
    for (int r = 0; r < h; ++r) EXPECT_EQ(s.display.Row(r)[3], 255 - (h - 1 - r) * 10) << r;
    EXPECT_EQ(scratch.adjust.Builds(), 0);

    cam->m_Gamma = 120;
    ProcessFrame(job, scratch);
    EXPECT_EQ(scratch.adjust.Builds(), 1);
    ProcessFrame(job, scratch);
    EXPECT_EQ(scratch.adjust.Builds(), 1);
}

TEST(ProcessFrame, ConverterSkipsContrastAndBrightness) {
    for (int type : {101, 67}) {
        auto cam = MakeCamera(type, 0);
        cam->m_Contrast = 30;
        cam->m_Brightness = 80;
        Slot s;
        s.display.Create(8, 4, 8);
        std::memset(s.display.m_pBits, 100, s.display.BufferSize());
        FrameJob job;
        job.camera = cam.get();
        job.display = &s.display;
        FrameScratch scratch;
        ProcessFrame(job, scratch);
        if (type == 101)
            EXPECT_EQ(s.display.Row(1)[1], 100);
        else
            EXPECT_NE(s.display.Row(1)[1], 100);
    }
}

TEST(ProcessFrame, AreaOfInterestLeavesTheRestOfTheFrame) {
    const int w = 64, h = 48;
    auto cam = MakeCamera(67, 2);
    cam->m_BayerArea = 1;
    Slot s;
    s.display.Create(w, h, 24);
    std::memset(s.display.m_pBits, 77, s.display.BufferSize());
    s.processed.Create(w, h, 8);
    FillMosaic(s.processed);
    std::atomic<int> done{1};
    const RECT visible{10, 6, 30, 20};  // top-down; with the margin 8..32 x 4..22
    FrameJob job;
    job.camera = cam.get();
    job.display = &s.display;
    job.processed = &s.processed;
    job.visible = &visible;
    job.frameDone = &done;
    FrameScratch scratch;
    ProcessFrame(job, scratch);
    auto at = [&](int x, int yTop) { return s.display.Row(h - 1 - yTop)[3 * x + 1]; };
    EXPECT_EQ(at(5, 10), 77);
    EXPECT_EQ(at(40, 10), 77);
    EXPECT_EQ(at(20, 2), 77);
    EXPECT_EQ(at(20, 30), 77);
    EXPECT_NE(at(20, 12), 77);
}

TEST(ProcessFrame, WhiteBalanceRequestStoresTheGainsAndClearsIt) {
    auto cam = MakeCamera(67, 2);
    cam->m_BayerAutoWB = 1;
    Slot s;
    s.display.Create(32, 32, 24);
    s.processed.Create(32, 32, 8);
    FillMosaic(s.processed);
    RecordingHooks hooks;
    FrameJob job;
    job.camera = cam.get();
    job.display = &s.display;
    job.processed = &s.processed;
    job.hooks = &hooks;
    FrameScratch scratch;
    ProcessFrame(job, scratch);
    EXPECT_EQ(cam->m_BayerAutoWB, 0);
    // The gains are announced once, for the request alone.
    ProcessFrame(job, scratch);
    EXPECT_EQ(hooks.found, std::vector<IFrameHooks::FoundGains>{IFrameHooks::FoundGains::Bayer});
    BayerParams p;
    ASSERT_EQ(s.processed.Process(AutoWhiteBalance, nullptr, &p), IMG_OK);
    EXPECT_NE(p.nGainB, 100);  // the mosaic has a colour cast
    EXPECT_EQ(cam->m_BayerBGain, p.nGainB);
    EXPECT_EQ(cam->m_BayerGGain, p.nGainG);
    EXPECT_EQ(cam->m_BayerRGain, p.nGainR);
}

TEST(ProcessFrame, CameraWhiteBalanceOfType76RunsForTwentyFrames) {
    auto cam = MakeCamera(76, 2);
    cam->m_BayerAutoWB = 1;
    Slot s;
    s.display.Create(16, 8, 24);
    s.processed.Create(16, 8, 8);
    s.raw.Create(16, 8, 16);
    RecordingHooks hooks;
    FrameJob job;
    job.camera = cam.get();
    job.display = &s.display;
    job.processed = &s.processed;
    job.raw = &s.raw;
    job.hooks = &hooks;
    FrameScratch scratch;
    ProcessFrame(job, scratch);
    EXPECT_EQ(hooks.whiteBalanceOn, 1);
    EXPECT_EQ(cam->m_ColorGain[3], 40);
    for (int i = 1; i < 19; ++i) ProcessFrame(job, scratch);
    EXPECT_EQ(hooks.whiteBalanceOff, 0);
    ProcessFrame(job, scratch);  // the twentieth
    EXPECT_EQ(hooks.whiteBalanceOff, 1);
    EXPECT_EQ(cam->m_BayerAutoWB, 0);
    ProcessFrame(job, scratch);
    EXPECT_EQ(hooks.gainReads, 20);
    EXPECT_EQ(hooks.found, std::vector<IFrameHooks::FoundGains>(20, IFrameHooks::FoundGains::Colour));
    EXPECT_EQ(hooks.whiteBalanceOn, 1);
}

TEST(ProcessFrame, PseudoColourOfTheMosaicThroughThePalette) {
    auto cam = MakeCamera(67, 2);
    cam->m_FalseColorMode = 1;
    for (int i = 0; i < 256; ++i) cam->m_Palette[i] = RGB(i, 255 - i, 7);
    Slot s;
    s.display.Create(4, 2, 24);
    s.processed.Create(4, 2, 8);
    s.processed.Row(0)[1] = 10;  // bottom row
    s.processed.Row(1)[1] = 20;
    RecordingHooks hooks;
    FrameJob job;
    job.camera = cam.get();
    job.display = &s.display;
    job.processed = &s.processed;
    job.flip = 1;
    job.hooks = &hooks;
    FrameScratch scratch;
    ProcessFrame(job, scratch);
    const uint8_t* p = s.display.Row(1) + 3;  // rows reversed
    EXPECT_EQ(p[0], 7);
    EXPECT_EQ(p[1], 245);
    EXPECT_EQ(p[2], 10);
    EXPECT_EQ(s.display.Row(0)[5], 20);
    EXPECT_EQ(hooks.calls, std::vector<std::string>{"multifocus"});  // no analysis in this branch
}

// --- The worker's claim rule ---

TEST(WorkerClaim, OneWorkerTakesEverySlot) {
    uint64_t claim = 0;
    for (int n = 0; n < 3; ++n) EXPECT_TRUE(ClaimFrame(0, 1, n + 1, n, claim));
}

TEST(WorkerClaim, SixWorkersShareTheSlotsByModulo) {
    for (int k = 0; k < 6; ++k) {
        uint64_t claim = 0;
        EXPECT_EQ(ClaimFrame(k, 6, 8, 7, claim), k == 1) << k;
    }
    EXPECT_EQ(NewestSlot(8, 18), 7);
    EXPECT_EQ(NewestSlot(0, 18), 17);
    EXPECT_EQ(NewestSlot(0, 3), 2);
    uint64_t claim = 0;
    EXPECT_FALSE(ClaimFrame(0, 0, 5, 0, claim));  // no workers: nothing, and no division by zero
}

TEST(WorkerClaim, AWorkerThatWakesAfterTwoFramesTakesOnlyTheNewest) {
    // Frames 6 and 7 went into slots 6 and 7 while worker 0 (slots 0, 6, 12) and worker 1 slept.
    uint64_t claim0 = 5, claim1 = 5;
    const uint64_t count = 7;
    const int newest = NewestSlot(8, 18);
    EXPECT_FALSE(ClaimFrame(0, 6, count, newest, claim0));  // frame 6 is never shown
    EXPECT_TRUE(ClaimFrame(1, 6, count, newest, claim1));
    EXPECT_EQ(claim1, 7u);
    EXPECT_FALSE(ClaimFrame(1, 6, count, newest, claim1));  // the same frame only once
}

TEST(WorkerClaim, OnlyANewerFrameBecomesTheOneShown) {
    std::atomic<uint64_t> processed{0};
    std::atomic<int> shown{0};
    std::mutex lock;
    PublishProcessed(9, 8, processed, shown, lock);
    EXPECT_EQ(processed.load(), 9u);
    EXPECT_EQ(shown.load(), 8);
    PublishProcessed(8, 7, processed, shown, lock);  // a slower worker finishing an older frame
    EXPECT_EQ(processed.load(), 9u);
    EXPECT_EQ(shown.load(), 8);
}

// Workers finishing frames at once, and the display thread reading the frame count and then the
// shown slot, as it does before it draws: the slot it reads must never hold a frame older than
// the count it marks as drawn (it would draw the old frame and skip the new one for good).
TEST(WorkerClaim, TheShownSlotIsNeverOlderThanTheCountReadBeforeIt) {
    constexpr int kSlots = 18;
    constexpr int kWriters = 4;
    constexpr uint64_t kFrames = 200000;
    std::atomic<uint64_t> processed{0};
    std::atomic<int> shown{0};
    std::atomic<uint64_t> slotFrame[kSlots] = {};  // the newest frame each slot holds
    std::atomic<uint64_t> next{1};
    std::atomic<bool> done{false};
    std::mutex lock;
    auto worker = [&] {
        for (uint64_t c = next.fetch_add(1); c <= kFrames; c = next.fetch_add(1)) {
            const int s = static_cast<int>(c % kSlots);
            uint64_t held = slotFrame[s].load();
            while (held < c && !slotFrame[s].compare_exchange_weak(held, c)) {
            }
            PublishProcessed(c, s, processed, shown, lock);
        }
    };
    uint64_t stale = 0;
    std::thread display([&] {
        while (!done.load()) {
            const uint64_t count = processed.load(std::memory_order_acquire);
            const int slot = shown.load(std::memory_order_acquire);
            if (slotFrame[slot].load() < count) ++stale;
        }
    });
    std::vector<std::thread> workers;
    for (int i = 0; i < kWriters; ++i) workers.emplace_back(worker);
    for (auto& t : workers) t.join();
    done = true;
    display.join();
    EXPECT_EQ(stale, 0u);
    EXPECT_EQ(processed.load(), kFrames);
    EXPECT_EQ(shown.load(), static_cast<int>(kFrames % kSlots));
}

// --- Rules ---

TEST(FrameRules, AreaOfInterest) {
    RECT td{}, bu{};
    const RECT visible{10, 6, 30, 20};
    EXPECT_EQ(AreaOfInterest(0, 1, &visible, 64, 48, &td, &bu), 0);
    EXPECT_EQ(AreaOfInterest(1, 0, &visible, 64, 48, &td, &bu), 0);
    ASSERT_EQ(AreaOfInterest(1, 1, &visible, 64, 48, &td, &bu), 1);
    EXPECT_EQ(td.left, 8);
    EXPECT_EQ(td.top, 4);
    EXPECT_EQ(td.right, 32);
    EXPECT_EQ(td.bottom, 22);
    EXPECT_EQ(bu.top, 48 - 22);
    EXPECT_EQ(bu.bottom, 48 - 4);
    const RECT nearlyAll{1, 2, 63, 46};  // widened it covers everything
    EXPECT_EQ(AreaOfInterest(1, 1, &nearlyAll, 64, 48, &td, &bu), 0);
}

TEST(FrameRules, DemosaicMethodFromTheCapabilitiesAndGains) {
    auto cam = MakeCamera(67, 2);
    BayerParams p;
    const RECT* d = nullptr;
    const RECT* s = nullptr;
    struct Case {
        DWORD caps, use;
        int type, gainR, method;
    } cases[] = {
        {0, 0, 67, 100, 0},
        {SIMD_SSE2, SIMD_SSE2, 67, 100, 1},
        {SIMD_SSE2 | SIMD_SSE3, SIMD_SSE2 | SIMD_SSE3, 67, 100, 2},
        {SIMD_SSE2 | SIMD_SSE3, SIMD_SSE2, 67, 100, 1},  // a bit counts only when in both words
        {SIMD_SSE2 | SIMD_SSE3, SIMD_SSE2 | SIMD_SSE3, 67, 201, 0},
        {SIMD_SSE2 | SIMD_SSE3, SIMD_SSE2 | SIMD_SSE3, 67, 200, 2},
        {SIMD_SSE2 | SIMD_SSE3, SIMD_SSE2 | SIMD_SSE3, 113, 100, 0},
    };
    for (const Case& c : cases) {
        CpuCapsRecord caps;
        caps.m_dwSimdCaps = c.caps;
        caps.m_dwSimdUse = c.use;
        cam->m_Type = c.type;
        cam->m_BayerRGain = c.gainR;
        PrepareDemosaic(*cam, caps, 0, nullptr, nullptr, &p, &d, &s);
        EXPECT_EQ(p.nMethod, c.method) << c.caps << " " << c.use << " " << c.type << " " << c.gainR;
        EXPECT_EQ(p.bPostPass, 1);
        EXPECT_EQ(p.nGainR, c.gainR);
    }
}

TEST(FrameRules, OddAreaWithFlipSwapsThePhaseAndReadsTheTopDownRectangle) {
    auto cam = MakeCamera(67, 2);
    const CpuCapsRecord caps;
    const RECT odd{0, 3, 10, 8}, oddUp{0, 40, 10, 45}, even{0, 2, 10, 8}, evenUp{0, 40, 10, 46};
    const RECT* d = nullptr;
    const RECT* s = nullptr;
    BayerParams p;
    p.nPhase = 2;
    PrepareDemosaic(*cam, caps, 1, &odd, &oddUp, &p, &d, &s);
    EXPECT_EQ(p.nPhase, 3);
    EXPECT_EQ(s, &odd);
    EXPECT_EQ(d, &oddUp);
    p.nPhase = 2;
    PrepareDemosaic(*cam, caps, 1, &even, &evenUp, &p, &d, &s);
    EXPECT_EQ(p.nPhase, 2);
    EXPECT_EQ(s, &evenUp);
    p.nPhase = 2;
    PrepareDemosaic(*cam, caps, 0, &odd, &oddUp, &p, &d, &s);
    EXPECT_EQ(p.nPhase, 2);
    EXPECT_EQ(s, &oddUp);
    EXPECT_EQ(p.bFlip, 0);

    cam->m_BayerMode = 0;
    EXPECT_EQ(DemosaicPhase(*cam), 0);
    cam->m_Type = 85;
    cam->m_MirrorV = 1;
    EXPECT_EQ(DemosaicPhase(*cam), 1);
    cam->m_BayerMode = 3;
    EXPECT_EQ(DemosaicPhase(*cam), 2);
}

TEST(FrameRules, SoftwareFlip) {
    EXPECT_EQ(NeedsSoftwareFlipFor(67, 0, 1), 1);
    EXPECT_EQ(NeedsSoftwareFlipFor(67, 0, 0), 0);
    EXPECT_EQ(NeedsSoftwareFlipFor(67, 1, 1), 0);
    for (int type : {59, 82, 83, 84, 85}) EXPECT_EQ(NeedsSoftwareFlipFor(type, 0, 1), 0) << type;
}

TEST(FrameRules, ToneTableByBitDepth) {
    auto cam = MakeCamera(67, 1);
    struct Case {
        int type, depth;
        const uint16_t* table;
    } cases[] = {
        {67, 10, cam->m_ToneLut10}, {67, 12, cam->m_ToneLut12}, {67, 14, cam->m_ToneLut14},
        {67, 16, cam->m_ToneLut16}, {67, 13, cam->m_ToneLut10}, {67, 8, cam->m_ToneLut10},
        {18, 12, cam->m_ToneLut16}, {43, 10, cam->m_ToneLut16}, {44, 12, cam->m_ToneLut12},
    };
    for (const Case& c : cases) {
        cam->m_Type = c.type;
        EXPECT_EQ(ToneTableFor(*cam, c.depth).get(), c.table) << c.type << " " << c.depth;
    }
}

TEST(FrameRules, LevelLineFindsThePeakAndItsEdges) {
    // 9 x 7 grey picture (grey palette): a bright column 4 and a bright row 2 (from the top).
    auto cam = MakeCamera(67, 2);
    for (int i = 0; i < 256; ++i) cam->m_Palette[i] = RGB(i, i, i);
    cam->m_LevelThreshold = 50;
    cam->m_LevelMargin = 10;
    const int w = 9, h = 7;
    CDibImage a;
    a.CreateBuffer(w, h, 24);
    auto set = [&](int x, int yTop, int v) { std::memset(a.Row(h - 1 - yTop) + 3 * x, v, 3); };
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) set(x, y, 20);
    for (int y = 1; y <= 5; ++y) set(4, y, 200);  // column 4 bright from row 1 to 5
    for (int x = 2; x <= 7; ++x) set(x, 2, 200);  // row 2 bright from column 2 to 7
    set(4, 2, 250);
    cam->m_LevelLeft = cam->m_LevelRight = cam->m_LevelTop = cam->m_LevelBottom = -5;
    FrameScratch scratch;
    ApplyLevelLine(a, *cam, scratch);
    EXPECT_EQ(cam->m_LevelPeakX, 4);
    EXPECT_EQ(cam->m_LevelPeakY, 2);
    // Level = 250 - 10 = 240: every neighbour is below, so each search stops at once.
    EXPECT_EQ(cam->m_LevelLeft, 3);
    EXPECT_EQ(cam->m_LevelRight, 5);
    EXPECT_EQ(cam->m_LevelTop, 1);     // the search upwards in the buffer, stored from the top
    EXPECT_EQ(cam->m_LevelBottom, 3);

    // A lower margin lets the searches run along the bright lines.
    cam->m_LevelMargin = 60;  // level 190
    ApplyLevelLine(a, *cam, scratch);
    EXPECT_EQ(cam->m_LevelLeft, 1);
    EXPECT_EQ(cam->m_LevelRight, 8);   // the last index visited: nothing below the level
    EXPECT_EQ(cam->m_LevelTop, 0);     // row 0 from the top is dark
    EXPECT_EQ(cam->m_LevelBottom, 6);
}

TEST(FrameRules, LevelLineAtTheEdgeLeavesFieldsWithNothingToVisit) {
    auto cam = MakeCamera(67, 2);
    for (int i = 0; i < 256; ++i) cam->m_Palette[i] = RGB(i, i, i);
    CDibImage a;
    a.CreateBuffer(3, 3, 24);
    std::memset(a.Row(2), 0, a.m_nStride);
    a.Row(2)[0] = a.Row(2)[1] = a.Row(2)[2] = 255;  // top-left corner
    cam->m_LevelLeft = 42;
    cam->m_LevelTop = 43;
    FrameScratch scratch;
    ApplyLevelLine(a, *cam, scratch);
    EXPECT_EQ(cam->m_LevelPeakX, 0);
    EXPECT_EQ(cam->m_LevelPeakY, 0);
    EXPECT_EQ(cam->m_LevelLeft, 42);
    EXPECT_EQ(cam->m_LevelTop, 43);
}

TEST(FrameRules, QuadrantFlips) {
    const int w = 4, h = 4;
    CDibImage a;
    a.CreateBuffer(w, h, 8);
    for (int r = 0; r < h; ++r)
        for (int x = 0; x < w; ++x) a.Row(r)[x] = uint8_t(10 * r + x);
    CDibImage before;
    before.Copy(&a);
    std::vector<uint8_t> row;
    const int none[4] = {0, 0, 0, 0};
    FlipQuadrants(a, none, row);
    EXPECT_TRUE(SamePixels(a, before));
    const int upperLeft[4] = {1, 0, 0, 0};
    FlipQuadrants(a, upperLeft, row);
    EXPECT_EQ(a.Row(2)[0], 30);
    EXPECT_EQ(a.Row(2)[1], 31);
    EXPECT_EQ(a.Row(3)[0], 20);
    EXPECT_EQ(a.Row(2)[2], 22);  // the right half keeps its rows
    EXPECT_EQ(a.Row(0)[0], 0);   // the lower half too
    const int lowerRight[4] = {0, 0, 0, 1};
    FlipQuadrants(a, lowerRight, row);
    EXPECT_EQ(a.Row(0)[3], 13);
    EXPECT_EQ(a.Row(1)[2], 2);
    EXPECT_EQ(a.Row(0)[1], 1);

    // 24-bit, odd height: half the row bytes is 1.5 pixels' worth; the upper half has the extra row.
    CDibImage c;
    c.CreateBuffer(2, 3, 24);
    for (int r = 0; r < 3; ++r)
        for (int b = 0; b < 6; ++b) c.Row(r)[b] = uint8_t(10 * r + b);
    FlipQuadrants(c, upperLeft, row);
    EXPECT_EQ(c.Row(1)[0], 20);
    EXPECT_EQ(c.Row(2)[2], 12);
    EXPECT_EQ(c.Row(1)[3], 13);
    EXPECT_EQ(c.Row(0)[0], 0);
}

TEST(FrameRules, ColumnRepairOfType17) {
    CDibImage a;
    a.CreateBuffer(6, 2, 8);
    for (int r = 0; r < 2; ++r)
        for (int x = 0; x < 6; ++x) a.Row(r)[x] = uint8_t(x * 10 + r);
    a.Row(0)[2] = a.Row(1)[2] = 255;
    const std::vector<std::pair<int, int>> pairs = {{2, 1}, {5, 1}, {0, 1}, {-1, 1}};
    EXPECT_EQ(RepairColumns(a, 16, pairs), 1);
    EXPECT_EQ(a.Row(0)[2], 255);  // other types: nothing
    EXPECT_EQ(RepairColumns(a, 17, pairs), 1);
    EXPECT_EQ(a.Row(0)[2], 20);
    EXPECT_EQ(a.Row(1)[2], 21);
    EXPECT_EQ(a.Row(0)[5], 50);  // pairs reaching outside the row are skipped
    EXPECT_EQ(a.Row(0)[0], 0);
    CDibImage empty;
    EXPECT_EQ(RepairColumns(empty, 17, pairs), 0);

    CDibImage c;  // 24-bit: the column is counted in pixels, the distance in bytes
    c.CreateBuffer(4, 1, 24);
    for (int b = 0; b < 12; ++b) c.Row(0)[b] = uint8_t(b * 2);
    RepairColumns(c, 17, {{2, 3}});
    EXPECT_EQ(c.Row(0)[6], (6 + 18) >> 1);
}

// Pairs from a damaged repair file: those whose bytes lie outside the row leave every pixel as it
// was (the largest ints wrapped past the bounds test before); those inside repair.
TEST(FrameRules, ColumnRepairPairsOutsideTheRowTouchNothing) {
    constexpr int kWidth = 16;
    struct Case {
        int bpp, column, distance;
        bool repairs;
    } const cases[] = {
        {8, 0, 1, false},           {8, 1, 1, true},           {8, kWidth - 2, 1, true},
        {8, kWidth - 1, 1, false},  {8, kWidth, 1, false},     {8, 2147483647, 1, false},
        {8, -1, 1, false},          {8, 3, -1, false},         {8, 1073741823, 1073741824, false},
        {16, 0x3FFFFFFF, 0x7FFFFFFE, false}, {16, 2147483647, 2147483647, false}, {16, 7, 3, true},
        {16, kWidth, 0, false},     {16, kWidth - 1, 1, true}, {16, -5, 2147483647, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.bpp << "-bit (" << c.column << ", " << c.distance << ")");
        CDibImage a;
        ASSERT_EQ(a.CreateBuffer(kWidth, 2, c.bpp), 1);
        const size_t rowBytes = static_cast<size_t>(kWidth) * c.bpp / 8;
        // Alternating bytes: a repair over an odd distance always changes the byte it writes.
        for (int r = 0; r < 2; ++r)
            for (size_t b = 0; b < rowBytes; ++b) a.Row(r)[b] = static_cast<uint8_t>(b % 2 ? 200 : 10);
        std::vector<uint8_t> before(a.m_pBits, a.m_pBits + a.BufferSize());
        EXPECT_EQ(RepairColumns(a, 17, {{c.column, c.distance}}), 1);
        const bool changed = std::memcmp(before.data(), a.m_pBits, a.BufferSize()) != 0;
        EXPECT_EQ(changed, c.repairs);
    }
}

}  // namespace
