// Geometry, mirror, clock and transfer modes of the camera record over every type code.
#include <gtest/gtest.h>

#include "CameraUnitFixture.h"
#include "Clock.h"

namespace {

// Builds the log line a fake adapter writes for a capture window, "<who>::SetCaptureWindow x y w h
// mode", so expectations can name the numbers directly.
std::string Window(const char* who, int x, int y, int w, int h, int mode) {
    return std::string(who) + "::SetCaptureWindow " + std::to_string(x) + " " + std::to_string(y) +
           " " + std::to_string(w) + " " + std::to_string(h) + " " + std::to_string(mode);
}

}  // namespace

class CameraUnitGeometryTest : public CameraUnitFixture {};

TEST_F(CameraUnitGeometryTest, SensorSizeIsAConstantForEveryCodeButT2) {
    for (int code : AllCodes()) {
        Make(code);
        // Both getters run before the T2 skip, so T2 codes still go through them, even though
        // their size is checked in a test of its own.
        const int w = m_camera->GetMaxWidth(), h = m_camera->GetMaxHeight();
        if (IsT2(code)) continue;
        // Codes 1..113 report a non-zero sensor size, while -1, 0 and 114..116 report 0 in both
        // ways.
        const bool known = code >= 1 && code <= 113;
        EXPECT_EQ(known, w > 0) << "code " << code;
        EXPECT_EQ(known, h > 0) << "code " << code;
        EXPECT_TRUE(Log().empty()) << "code " << code;
    }
    const struct {
        int code, w, h;
    } rows[] = {{1, 5000, 5000},  {2, 2048, 1080}, {12, 1024, 1024}, {14, 2336, 1752},
                {17, 6576, 4384}, {44, 752, 480},  {48, 1292, 1040}, {49, 1280, 720},
                {54, 4608, 3288}, {59, 2560, 2560}, {62, 2448, 2048}, {72, 3840, 2748},
                {77, 248, 248},   {82, 1600, 1282}, {83, 2288, 1700}, {84, 2894, 2048},
                {85, 2894, 2060}, {90, 1280, 950}, {94, 2560, 1920}, {95, 3664, 2748},
                {101, 860, 570},  {102, 860, 570}, {107, 640, 480},  {113, 1620, 1220}};
    for (const auto& r : rows) {
        // Built without an adapter to show these sizes are constants and need no device.
        Make(r.code, false);
        EXPECT_EQ(r.w, m_camera->GetMaxWidth()) << r.code;
        EXPECT_EQ(r.h, m_camera->GetMaxHeight()) << r.code;
    }
}

TEST_F(CameraUnitGeometryTest, T2SensorSizeComesFromTheHead) {
    Make(26);
    Reply("T2::GetMaxWidth", 4896);
    Reply("T2::GetMaxHeight", 3264);
    EXPECT_EQ(4896, m_camera->GetMaxWidth());
    EXPECT_EQ(3264, m_camera->GetMaxHeight());
    // Without the head the maximum falls to 0, yet the default size below keeps the head's
    // dimensions, because it is a constant.
    Make(26, false);
    EXPECT_EQ(0, m_camera->GetMaxWidth());
    EXPECT_EQ(0, m_camera->GetMaxHeight());
    // The default output size is a constant, adapter or not.
    EXPECT_EQ(4896, m_camera->GetDefaultWidth());
    EXPECT_EQ(3264, m_camera->GetDefaultHeight());
}

TEST_F(CameraUnitGeometryTest, DefaultSizeIsTheSensorSizeExceptForListedCodes) {
    const struct {
        int code, w, h;
    } differing[] = {{1, 640, 480},   {51, 2560, 1920}, {59, 2560, 1920}, {70, 2560, 1920},
                     {84, 2560, 1920}, {85, 2560, 1920}, {94, 2560, 1920}, {106, 2560, 1920},
                     {101, 640, 480}, {102, 720, 480}, {18, 4608, 3288}, {38, 19568, 12588},
                     {42, 13272, 9176}, {29, 4000, 3000}, {82, 1600, 1200}};
    for (const auto& r : differing) {
        Make(r.code, false);
        EXPECT_EQ(r.w, m_camera->GetDefaultWidth()) << r.code;
        EXPECT_EQ(r.h, m_camera->GetDefaultHeight()) << r.code;
    }
    for (int code : {2, 7, 17, 44, 54, 72, 95, 100, 113}) {
        Make(code, false);
        EXPECT_EQ(m_camera->GetMaxWidth(), m_camera->GetDefaultWidth()) << code;
        EXPECT_EQ(m_camera->GetMaxHeight(), m_camera->GetDefaultHeight()) << code;
    }
    // Every T2 code has a positive default size even with no head, unlike its maximum size.
    for (int code = 18; code <= 43; ++code) {
        Make(code, false);
        EXPECT_GT(m_camera->GetDefaultWidth(), 0) << code;
        EXPECT_GT(m_camera->GetDefaultHeight(), 0) << code;
    }
    for (int code : {0, 114, -3}) {
        Make(code, false);
        EXPECT_EQ(0, m_camera->GetDefaultWidth());
        EXPECT_EQ(0, m_camera->GetDefaultHeight());
    }
}

TEST_F(CameraUnitGeometryTest, OutputWindowRoutesOfEveryCode) {
    for (int code : AllCodes()) {
        Make(code);
        Reply("T2::GetMaxWidth", 3000);
        Reply("T2::GetMaxHeight", 2000);
        Reply("Usb2::SetCaptureWindow", 0);
        Reply("Usb3::SetCaptureWindow", 0);
        // The 99 and the null GUID appear in no window call, and codes 7..11 are not in any
        // branch, so they fall to the last case: no call and a result of 1.
        const int result = m_camera->SetOutputSize(10, 20, 800, 600, 1, 99, GUID_NULL);
        std::vector<std::string> expected;
        int expectedResult = 0;
        // Code 1 sets a DirectShow format with -1 and a null subtype; code 22 asks the head and
        // always opens the full 3000 by 2000 window; code 29 flips y to 1080 - 800/2... rather
        // 1080 - 300 - 20 = 760.
        if (code == 1) {
            expected = {"CCapture::SetFormat 800 600 -1 null"};
            expectedResult = 1;
        } else if (In(code, {{2, 6}, {12, 17}})) {
            expected = {Window("Usb3", 10, 20, 800, 600, 1)};
        } else if (code == 22) {
            expected = {"T2::GetMaxWidth", "T2::GetMaxHeight", Window("T2", 0, 0, 3000, 2000, 1)};
        } else if (code == 29) {
            expected = {Window("T2", 10, 1080 - 300 - 20, 800, 600, 1)};
        } else if (IsT2(code)) {
            expected = {Window("T2", 10, 20, 800, 600, 1)};
        } else if (code == 73) {
            expected = {Window("Usb2", 66, 20, 800, 600, 1)};
        } else if (code == 64) {
            expected = {Window("Usb2", 0, 0, 1600, 1200, 0)};
        } else if (In(code, {{44, 55}, {61, 63}, {67, 72}, {74, 76}, {91, 95}})) {
            expected = {Window("Usb2", 10, 20, 800, 600, 1)};
        } else {
            expectedResult = 1;
        }
        EXPECT_EQ(expectedResult, result) << "code " << code;
        EXPECT_EQ(expected, Log()) << "code " << code;
    }
}

TEST_F(CameraUnitGeometryTest, T2WindowAnswersZeroOnSuccessMinusOneOnFailureOneWithoutAdapter) {
    Make(30);
    Reply("T2::SetCaptureWindow", 1);
    // A T2 reply of 1 becomes a result of 0 and a reply of 0 becomes -1, while a missing head
    // answers 1 with no call.
    EXPECT_EQ(0, m_camera->SetOutputSize(0, 0, 100, 100, 0, 0, GUID_NULL));
    Reply("T2::SetCaptureWindow", 0);
    EXPECT_EQ(-1, m_camera->SetOutputSize(0, 0, 100, 100, 0, 0, GUID_NULL));
    Make(30, false);
    EXPECT_EQ(1, m_camera->SetOutputSize(0, 0, 100, 100, 0, 0, GUID_NULL));
    // A model's error code is passed through.
    Make(45);
    Reply("Usb2::SetCaptureWindow", 5);
    EXPECT_EQ(5, m_camera->SetOutputSize(0, 0, 100, 100, 0, 0, GUID_NULL));
}

TEST_F(CameraUnitGeometryTest, Code29WindowTransformation) {
    const struct {
        int y, w, h, mode;
        int wantY, wantW, wantH;
    } cases[] = {
        {100, 4000, 3000, 0, 100, 4000, 3000},   // the full height keeps y
        {100, 4000, 1000, 0, 1900, 4000, 1000},  // rows counted from the other end
        {2500, 4000, 1000, 0, 0, 4000, 1000},    // below 0 becomes 0
        {100, 4000, 3000, 1, 100, 2048, 1080},   // larger than the binned output in both ways
        {100, 1000, 600, 1, 680, 1000, 600},     // 1080 - 300 - 100
        {100, 3000, 601, 1, 680, 2048, 601},     // the half rounds toward zero; width limited
        {100, 1000, 1500, 1, 0, 1000, 1080},     // taller than the output: y 0
        {900, 1000, 600, 1, 0, 1000, 600},       // below 0 becomes 0
    };
    // With mode 0, a window shorter than the 3000-row height has its y counted from the far end:
    // 3000 - 1000 - 100 = 1900. With mode 1, width and height are held to 2048 by 1080, and y
    // follows 1080 - h/2 - y, so 601 rows give 1080 - 300 - 100 = 680. Any negative y becomes 0.
    for (const auto& c : cases) {
        Make(29);
        Reply("T2::SetCaptureWindow", 1);
        // The head's reply of 1 maps to a result of 0, as the previous test shows; x stays at 7
        // and the mode passes through in every case.
        EXPECT_EQ(0, m_camera->SetOutputSize(7, c.y, c.w, c.h, c.mode, 0, GUID_NULL));
        EXPECT_EQ(Calls({Window("T2", 7, c.wantY, c.wantW, c.wantH, c.mode)}), Log())
            << "y " << c.y << " w " << c.w << " h " << c.h << " mode " << c.mode;
    }
}

TEST_F(CameraUnitGeometryTest, DirectShowFormatKeepsWhatIsNotGiven) {
    Make(1);
    const GUID yuy2 = {0x32595559, 0x0000, 0x0010, {0x80, 0x00, 0x00, 0xAA, 0x00, 0x38, 0x9B, 0x71}};
    // Only code 1 has a capture object; the second call passes zero sizes and a null subtype, and
    // the checks show both leave the earlier 1280 by 720 format in place.
    EXPECT_EQ(1, m_camera->SetOutputSize(0, 0, 1280, 720, 0, 0, yuy2));
    EXPECT_EQ(1, m_camera->SetOutputSize(0, 0, 0, 0, 0, 0, GUID_NULL));
    EXPECT_EQ(1280, m_camera->m_pCapture->GetWidth());
    EXPECT_EQ(720, m_camera->m_pCapture->GetHeight());
    EXPECT_TRUE(IsEqualGUID(yuy2, m_camera->m_pCapture->GetSubType()));
    EXPECT_EQ(333333, m_camera->m_pCapture->GetFrameTime());
}

TEST_F(CameraUnitGeometryTest, MirrorSettersOfEveryCode) {
    for (int code : AllCodes()) {
        Make(code);
        Reply("T2::SetMirrorH", 7);
        Reply("T2::SetMirrorV", 7);
        Reply("Usb3::SetMirrorH", 7);
        Reply("Usb3::SetMirrorV", 7);
        Reply("Usb2::SetMirrorH", 7);
        Reply("Usb2::SetMirrorV", 7);
        const char* family = IsT2(code) ? "T2" : In(code, {{2, 17}}) ? "Usb3" : "Usb2";
        // -1: the routine is called; otherwise the fixed answer.
        int h = 1, v = 1;
        // T2, Usb3 and these Usb2 ranges call both routines; 67, 68, 91 and 93 answer 0 for
        // horizontal but call the vertical one; the third list answers 0 for both; any other code
        // answers 1 with no call.
        if (IsT2(code) || In(code, {{2, 17}, {44, 66}, {70, 73}, {75, 77}, {92, 92}, {94, 95}})) {
            h = v = -1;
        } else if (In(code, {{67, 68}, {91, 91}, {93, 93}})) {
            h = 0;
            v = -1;
        } else if (In(code, {{69, 69}, {74, 74}, {79, 81}, {83, 90}, {96, 102}})) {
            h = v = 0;
        }
        EXPECT_EQ(h < 0 ? 7 : h, m_camera->SetMirrorH(1)) << "code " << code;
        EXPECT_EQ(v < 0 ? 7 : v, m_camera->SetMirrorV(1)) << "code " << code;
        std::vector<std::string> expected;
        if (h < 0) expected.push_back(std::string(family) + "::SetMirrorH 1");
        if (v < 0) expected.push_back(std::string(family) + "::SetMirrorV 1");
        EXPECT_EQ(expected, Log()) << "code " << code;
    }
    // A T2 code without its head has no routine and gets the fixed answer 1.
    Make(40, false);
    EXPECT_EQ(1, m_camera->SetMirrorH(1));
    EXPECT_EQ(1, m_camera->SetMirrorV(1));
}

TEST_F(CameraUnitGeometryTest, DefaultVerticalMirror) {
    for (int code : AllCodes()) {
        Make(code);
        Reply("T2::GetMirrorVDefault", 0);
        // T2 codes get 0 here only through the head's reply; codes 2, 73 and 91..95 answer 0 as a
        // constant, and all others 1.
        const int expected = IsT2(code) || code == 2 || In(code, {{73, 73}, {91, 95}}) ? 0 : 1;
        EXPECT_EQ(expected, m_camera->GetDefaultMirrorV()) << "code " << code;
    }
    // The answer of 1 with no head shows the T2 value of 0 above came from the head and not from a
    // constant.
    Make(40, false);
    EXPECT_EQ(1, m_camera->GetDefaultMirrorV());
}

TEST_F(CameraUnitGeometryTest, DefaultBayerPhase) {
    const struct {
        int code, phase;
    } rows[] = {{2, 0}, {7, 0}, {38, 0}, {59, 0}, {61, 0}, {97, 0}, {49, 1}, {77, 1}, {99, 1},
                {3, 2}, {12, 2}, {19, 2}, {31, 2}, {69, 2}, {72, 2}, {94, 2}, {96, 2}, {1, 3},
                {9, 3}, {23, 3}, {52, 3}, {58, 3}, {76, 3}, {98, 3}, {100, 3}, {113, 3}, {0, 3},
                {120, 3}};
    // Built without adapters, so the phases are constants; unknown codes 0 and 120 share the phase
    // 3.
    for (const auto& r : rows) {
        Make(r.code, false);
        EXPECT_EQ(r.phase, m_camera->GetDefaultBayerMode()) << r.code;
    }
    // Code 22 by the head's version word, code 48 by the FPGA version byte.
    Make(22);
    // For code 22, FPGA bytes 0x12 and 0x13 at addresses 16 and 17 give phase 2, while 0x13 at
    // both gives 1.
    Answers().fpga = {{16, 0x12}, {17, 0x13}};
    EXPECT_EQ(2, m_camera->GetDefaultBayerMode());
    Answers().fpga = {{16, 0x13}, {17, 0x13}};
    EXPECT_EQ(1, m_camera->GetDefaultBayerMode());
    Make(48);
    // For code 48 the byte at 28 decides: 0x34 gives phase 2 and 0x33 gives 1.
    Answers().fpga = {{28, 0x34}};
    EXPECT_EQ(2, m_camera->GetDefaultBayerMode());
    Answers().fpga = {{28, 0x33}};
    EXPECT_EQ(1, m_camera->GetDefaultBayerMode());
}

TEST_F(CameraUnitGeometryTest, ClockOfEveryCode) {
    // The manual clock stands in for time for the whole test, so the wait after code 54's clock
    // change shows as a tick count instead of a real delay.
    dv::ManualClock clock;
    dv::ScopedClock useClock(clock);
    for (int code : AllCodes()) {
        Make(code);
        Reply("T2::SetClockMode", 7);
        Reply("Usb3::SetClock", 7);
        Reply("Usb2::SetClock", 7);
        Reply("Usb2::ApplyClock", 8);
        Reply("T2::GetClockMode value", 2);
        Reply("Usb3::GetClock value", 2);
        Reply("Usb2::GetClock value", 2);
        const bool usb2 = In(code, {{44, 61}, {64, 77}, {79, 81}, {83, 89}, {91, 99}});
        int set = 0;
        std::vector<std::string> expected;
        // Code 54 lies inside the Usb2 set, so its extra ApplyClock step and its result of 8 must
        // be tested first; codes 1, 62, 63 and 100..113 answer 1 with no call, and any other code
        // 0.
        if (IsT2(code)) {
            set = 7;
            expected = {"T2::SetClockMode 1", "T2::GetClockMode"};
        } else if (In(code, {{2, 17}})) {
            set = 7;
            expected = {"Usb3::SetClock 1", "Usb3::GetClock"};
        } else if (code == 54) {
            set = 8;
            expected = {"Usb2::SetClock 1", "Usb2::ApplyClock", "Usb2::GetClock"};
        } else if (usb2) {
            set = 7;
            expected = {"Usb2::SetClock 1", "Usb2::GetClock"};
        } else if (In(code, {{1, 1}, {62, 63}, {100, 113}})) {
            set = 1;
        }
        const DWORD before = clock.TickCount();
        EXPECT_EQ(set, m_camera->SetClock(1)) << "code " << code;
        // Only code 54 advances the clock, by 100 ticks between the set and the apply.
        EXPECT_EQ(code == 54 ? 100u : 0u, clock.TickCount() - before) << "code " << code;
        EXPECT_EQ(expected.empty() ? 0 : 2, m_camera->GetClock()) << "code " << code;
        EXPECT_EQ(expected, Log()) << "code " << code;
    }
    // A T2 code without its head has no clock routine, so both calls answer 0.
    Make(40, false);
    EXPECT_EQ(0, m_camera->SetClock(1));
    EXPECT_EQ(0, m_camera->GetClock());
}

TEST_F(CameraUnitGeometryTest, TransferModesAndLineTag) {
    for (int code : AllCodes()) {
        Make(code);
        Reply("T2::SetBitMode16", 5);
        // The Usb3 reply is 0, so those codes show a result of 0 even though their routine is
        // called.
        Reply("Usb3::SetBitMode16", 0);
        Reply("Usb2::SetBitMode16", 5);
        Reply("Usb2::SetColorMode", 6);
        std::vector<std::string> expected;
        int bits = 0;
        if (IsT2(code)) {
            bits = 5;
            expected.push_back("T2::SetBitMode16 1");
        } else if (In(code, {{2, 17}})) {
            expected.push_back("Usb3::SetBitMode16 1");
        } else if (In(code, {{44, 102}})) {
            bits = 5;
            expected.push_back("Usb2::SetBitMode16 1");
        }
        EXPECT_EQ(bits, m_camera->SetBitMode16(1)) << "code " << code;
        // Colour mode and the line tag offset exist only for codes 44..102; the offset is stored
        // on the Usb2 adapter's atomic member without a logged call and answers 1.
        const bool usb2 = In(code, {{44, 102}});
        if (usb2) expected.push_back("Usb2::SetColorMode 1");
        EXPECT_EQ(usb2 ? 6 : 0, m_camera->SetColorMode(1)) << "code " << code;
        EXPECT_EQ(usb2 ? 1 : 0, m_camera->SetLineTagOffset(12)) << "code " << code;
        if (usb2) {
            EXPECT_EQ(12, m_camera->m_pUsb2Camera->m_nLineTagOffset.load());
        }
        EXPECT_EQ(expected, Log()) << "code " << code;
    }
}

TEST_F(CameraUnitGeometryTest, BitDepthAndSubsamplingSteps) {
    const struct {
        int code, bits, steps;
    } rows[] = {{0, 10, 0},  {1, 10, 0},  {2, 10, 0},   {3, 12, 3},  {7, 10, 0},  {18, 12, 3},
                {25, 14, 0}, {26, 16, 0}, {27, 16, 0},  {28, 12, 2}, {34, 12, 0}, {40, 14, 0},
                {43, 12, 2}, {45, 10, 4}, {46, 10, 2},  {47, 12, 0}, {50, 10, 3}, {54, 12, 3},
                {55, 12, 2}, {62, 12, 2}, {67, 10, 4},  {69, 10, 3}, {70, 12, 4}, {72, 12, 3},
                {74, 10, 2}, {76, 10, 2}, {77, 10, 0},  {99, 10, 0}, {113, 10, 0}, {130, 10, 0}};
    for (const auto& r : rows) {
        // Both values are constants, so no adapter is needed; unknown codes 0 and 130 report 10
        // bits and no subsample steps.
        Make(r.code, false);
        EXPECT_EQ(r.bits, m_camera->GetBitDepth()) << r.code;
        EXPECT_EQ(r.steps, m_camera->GetSubSampleCount()) << r.code;
    }
}
