// The FPGA-register heads: records, gain and exposure registers, the exposure and shutter forms
// of each head, windows (stored or programmed as lines), start-up forms, the 0x3190 trigger and
// the cooler and thermistor of 0x3220.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "Clock.h"
#include "RegisterFakeController.h"
#include "camera/t2/heads/SensorFpgaRegister.h"
#include "camera/t2/heads/SensorPid3220.h"

namespace {

using S = RegisterFakeController;

// Maps a product id to its head class. Any id not listed, including 0x3210, gets the 0x3210 head,
// so the 0x3210 cases below go through the default branch.
std::unique_ptr<CSensorFpgaRegister> MakeHead(int productId, CControllerBase* controller) {
    switch (productId) {
    case 0x3150: return std::make_unique<CSensorPid3150>(controller);
    case 0x3170: return std::make_unique<CSensorPid3170>(controller);
    case 0x3220: return std::make_unique<CSensorPid3220>(controller);
    case 0x3190: return std::make_unique<CSensorPid3190>(controller);
    case 0x31A0: return std::make_unique<CSensorPid31A0>(controller);
    case 0x31D0: return std::make_unique<CSensorPid31D0>(controller);
    default: return std::make_unique<CSensorPid3210>(controller);
    }
}

// The three exposure bytes as the log shows them.
std::vector<std::string> ExposureWrites(uint32_t value) {
    // Splits the value into its low, middle and high bytes for registers 226 to 228, printed in
    // decimal. For example 62493 gives F226=29, F227=244, F228=0, since 244 x 256 + 29 = 62493.
    // Bits above the 24th are dropped.
    return {"F226=" + std::to_string(value & 0xFF), "F227=" + std::to_string(value >> 8 & 0xFF),
            "F228=" + std::to_string(value >> 16 & 0xFF)};
}

class FpgaHeadTest : public ::testing::Test {
protected:
    // The scoped clock lets the heads' waits advance the manual clock instead of sleeping. m_start
    // records the time at construction, so Elapsed measures the waits of one test.
    FpgaHeadTest() : m_clockScope(m_clock), m_start(m_clock.TimeGetTime()) {}
    DWORD Elapsed() { return m_clock.TimeGetTime() - m_start; }
    dv::ManualClock m_clock;
    dv::ScopedClock m_clockScope;
    DWORD m_start;
    S m_controller;
};

TEST_F(FpgaHeadTest, EachHeadHasItsRecord) {
    struct Case {
        int productId, width, height, window, exposureMin, exposureMax, exposure, shutterMin, shutterMax, shutter,
            clock, lineAttributes, color;
    };
    // Per product: sensor size, window height, exposure and shutter limits and defaults, pixel
    // clock, line attribute and colour support. The line heads (31D0, 3210, 31A0, 3190) report a
    // height of 32768 but a window as high as they are wide.
    for (const Case& c : {Case{0x3150, 640, 512, 512, 0, 16777215, 62499, 1, 10000, 100, 6250, 0, 0},
                          Case{0x3170, 320, 256, 256, 0, 16777215, 62499, 1, 10000, 100, 6250, 0, 0},
                          Case{0x3220, 320, 256, 256, 0, 1677721, 5039, 500, 1000000, 500, 6250, 0, 1},
                          Case{0x31D0, 1024, 32768, 1024, 136, 5039, 1500, 136, 5039, 1500, 5000, 1, 1},
                          Case{0x3210, 2048, 32768, 2048, 89, 5039, 1500, 89, 5039, 1500, 5000, 1, 1},
                          Case{0x31A0, 256, 32768, 256, 89, 5039, 3000, 89, 5039, 3000, 5000, 1, 0},
                          Case{0x3190, 512, 32768, 512, 89, 5039, 3000, 89, 5039, 3000, 5000, 1, 0}}) {
        SCOPED_TRACE(std::to_string(c.productId));
        // The head is built with no controller, so only the constructor's record and the calls
        // that store without a device are checked.
        auto head = MakeHead(c.productId, nullptr);
        const SensorParams& p = head->m_Params;
        EXPECT_EQ(p.nSensorWidth, c.width);
        EXPECT_EQ(p.nSensorHeight, c.height);
        EXPECT_EQ(p.nWindowHeight, c.window);
        EXPECT_EQ(p.nFrameLength, c.window);
        EXPECT_EQ(p.nLineLength, c.width);
        EXPECT_EQ(p.nGainMax, 255);
        EXPECT_EQ(p.nGain, 64);
        EXPECT_EQ(p.nExposureMin, c.exposureMin);
        EXPECT_EQ(p.nExposureMax, c.exposureMax);
        EXPECT_EQ(p.nExposure, c.exposure);
        EXPECT_EQ(p.nShutterMin, c.shutterMin);
        EXPECT_EQ(p.nShutterMax, c.shutterMax);
        EXPECT_EQ(p.nShutter, c.shutter);
        EXPECT_EQ(p.nPixelClock, c.clock);
        EXPECT_EQ(p.nAttribute6, c.lineAttributes);
        EXPECT_EQ(head->IsColorSupported(), c.color);
        EXPECT_EQ(p.bMirrorHSupported, c.productId == 0x3220 ? 1 : 0);
        EXPECT_EQ(p.nOrientation, c.productId == 0x3220 ? 2 : 0);
        EXPECT_EQ(head->SetMirrorV(1), 0) << "flips are only recorded";
        EXPECT_EQ(p.nMirrorV, 1);
        EXPECT_EQ(head->SetBitMode16(1), 1);
        EXPECT_EQ(head->UserDataAccess(0, nullptr), 1);
    }
    // Only a default-constructed 3150 head is checked for the exposure-in-seconds limit.
    CSensorPid3150 head;
    EXPECT_DOUBLE_EQ(head.m_Params.dExposureExMax.Get(), 2.684);
    EXPECT_EQ(head.IsExposureExSupported(), 1);
}

TEST_F(FpgaHeadTest, GainIsRegister146) {
    auto head = MakeHead(0x3150, &m_controller);
    // 300 exceeds the gain maximum of 255, yet the register gets 44, the low byte of 300 (300 -
    // 256). The record follows the written byte.
    ASSERT_EQ(head->SetGain(300), 1);
    EXPECT_EQ(m_controller.log, std::vector<std::string>{"F146=44"});
    EXPECT_EQ(head->m_Params.nGain, 44);
    m_controller.fpga[146] = 99;
    int gain = 0;
    ASSERT_EQ(head->GetGain(&gain), 1);
    EXPECT_EQ(gain, 99);
    EXPECT_EQ(head->m_Params.nGain, 99);
    // With answer at 0 the fake controller reports failure, and both set and get return 0.
    m_controller.answer = 0;
    EXPECT_EQ(head->SetGain(5), 0);
    EXPECT_EQ(head->GetGain(&gain), 0);
}

TEST_F(FpgaHeadTest, ExposureFormsClampAndStorePerHead) {
    struct Case {
        int productId, value;
        uint32_t written;
        int stored;
    };
    // Columns: requested value, the 24-bit value expected in the exposure registers, and the
    // expected m_Params.nExposure. The 3150 and 3220 clamp to their maxima, the 3170 writes the
    // low 24 bits of 20000000, and the 3210 clamps into 89..5039. Where stored equals the record
    // default (62499, 5039, 1500, 3000), the record is expected to stay unchanged by the write.
    for (const Case& c : {Case{0x3150, 20000000, 16777215, 16777215}, Case{0x3150, 100, 100, 62499},
                          Case{0x3220, 2000000, 1677721, 5039}, Case{0x3170, 20000000, 20000000 & 0xFFFFFF, 62499},
                          Case{0x31D0, 10, 10, 1500}, Case{0x3210, 10, 89, 89}, Case{0x3210, 6000, 5039, 5039},
                          Case{0x3210, 1000, 1000, 1000}, Case{0x3190, 6000, 6000, 3000}}) {
        SCOPED_TRACE(std::to_string(c.productId) + " " + std::to_string(c.value));
        S controller;
        auto head = MakeHead(c.productId, &controller);
        EXPECT_EQ(head->SetExposureTime(c.value), 1);
        EXPECT_EQ(controller.log, ExposureWrites(c.written));
        EXPECT_EQ(head->m_Params.nExposure, c.stored);
        int read = 0;
        EXPECT_EQ(head->GetExposureTime(&read), 1);
        // The read-back is expected to equal the written bytes even where the record holds a
        // different value.
        EXPECT_EQ(static_cast<uint32_t>(read), c.written);
    }
}

TEST_F(FpgaHeadTest, ShutterFormsOfTheAreaHeads) {
    auto h3150 = MakeHead(0x3150, &m_controller);
    ASSERT_EQ(h3150->SetShutterTime(100), 1);
    // Shutter 100 enters the formula as 10000, and the result 62493.75 is truncated to 62493. The
    // record keeps the time as 0.01 seconds.
    EXPECT_EQ(m_controller.log, ExposureWrites(62493)) << "10000 / 1000 x 6250 - 6.25";
    EXPECT_DOUBLE_EQ(h3150->m_Params.dExposureEx.Get(), 0.01);
    m_controller.log.clear();
    ASSERT_EQ(h3150->SetShutterTime(20000), 1);
    EXPECT_EQ(h3150->m_Params.nShutter, 10000) << "clamped to the maximum";

    // For the same shutter of 100, the 3170 writes 62500, without the 6.25 offset the 3150
    // subtracts.
    S c3170;
    auto h3170 = MakeHead(0x3170, &c3170);
    EXPECT_EQ(h3170->SetShutterTime(100), 1) << "the head was programmed: success";
    EXPECT_EQ(c3170.log, ExposureWrites(62500));
    EXPECT_EQ(h3170->m_Params.nShutter, 100);
    c3170.answer = 0;
    EXPECT_EQ(h3170->SetShutterTime(200), 0) << "not programmed";

    struct Case {
        int t, exposure, stored;
    };
    // Columns: requested shutter, exposure register value, stored shutter. The expected values fit
    // t / 80 - 6.25, truncated, after t is clamped to 500..1000000. So 1000 gives 6.25, written as
    // 6; 100 is raised to 500 and gives 0; 2000000 is cut to 1000000 and gives 12493.75, written
    // as 12493.
    for (const Case& c : {Case{1000, 6, 1000}, Case{100, 0, 500}, Case{2000000, 12493, 1000000}}) {
        SCOPED_TRACE(c.t);
        S controller;
        auto h3220 = MakeHead(0x3220, &controller);
        ASSERT_EQ(h3220->SetShutterTime(c.t), 1);
        EXPECT_EQ(controller.log, ExposureWrites(c.exposure));
        EXPECT_EQ(h3220->m_Params.nShutter, c.stored);
    }

    S line;
    auto h31D0 = MakeHead(0x31D0, &line);
    ASSERT_EQ(h31D0->SetShutterTime(2500), 1);
    EXPECT_EQ(line.log, ExposureWrites(2500)) << "the line heads' shutter is the exposure value";
    EXPECT_EQ(h31D0->m_Params.nShutter, 2500);
}

TEST_F(FpgaHeadTest, ExposureInSecondsOf3150) {
    CSensorPid3150 head(&m_controller);
    // 5.0 s is above the 2.684 s limit, so the clamp comes first and the register value is 2684 x
    // 6250 - 6.25 = 16774993.75, just under the 24-bit maximum. The nShutter near 26840 is the
    // same time in tenths of a millisecond.
    ASSERT_EQ(head.SetExposureEx(5.0), 1);
    EXPECT_DOUBLE_EQ(head.m_Params.dExposureEx.Get(), 2.684) << "clamped before the conversion";
    int value = 0;
    head.GetExposureTime(&value);
    EXPECT_NEAR(value, 16774993, 7) << "2684 ms x 6250 - 6.25";
    EXPECT_LT(value, 16777215);
    EXPECT_NEAR(head.m_Params.nShutter, 26840, 1);
    // Zero seconds would give -6.25 through the formula. The head is expected to write 0 instead.
    ASSERT_EQ(head.SetExposureEx(0.0), 1);
    head.GetExposureTime(&value);
    EXPECT_EQ(value, 0) << "the shortest, not a wrapped longest";
}

TEST_F(FpgaHeadTest, WindowsStoredOrProgrammedAsLines) {
    struct Case {
        int productId, x, width, y, height;
        int result;
        std::vector<std::string> writes;
        int storedX, storedWidth, storedY, storedHeight;
    };
    // Columns: request, expected result, expected register writes, and the window GetWindow
    // reports afterwards. The line heads program only the height, as a 16-bit line count in
    // registers 64 and 65. The area heads 3150 and 3220 only store.
    for (const Case& c : {
             Case{0x31D0, 0, 1024, 0, 100, 1, {"F64=100", "F65=0"}, 0, 1024, 0, 100},
             Case{0x3190, 1, 511, 0, 64, 1, {"F64=64", "F65=0"}, 1, 511, 0, 64},
             Case{0x31A0, 1, 255, 0, 64, 0, {}, 0, 256, 0, 256},
             Case{0x3210, 0, 2048, 0, 1001, 1, {"F64=234", "F65=3"}, 0, 2048, 0, 1002},
             Case{0x3150, 0, 637, 1, 509, 1, {}, 0, 640, 2, 510},
             Case{0x3150, 2, 638, 0, 512, 0, {}, 0, 640, 0, 512},
             Case{0x3220, 0, 320, 0, 258, 0, {}, 0, 320, 0, 256},
         }) {
        SCOPED_TRACE(std::to_string(c.productId) + " x " + std::to_string(c.x));
        S controller;
        auto head = MakeHead(c.productId, &controller);
        EXPECT_EQ(head->SetWindow(c.x, c.width, c.y, c.height, 1), c.result);
        EXPECT_EQ(controller.log, c.writes);
        int x = 0, width = 0, y = 0, height = 0, binning = -1;
        head->GetWindow(&x, &width, &y, &height, &binning);
        EXPECT_EQ(std::vector<int>({x, width, y, height}),
                  std::vector<int>({c.storedX, c.storedWidth, c.storedY, c.storedHeight}));
        // SetWindow was given binning 1, but GetWindow reports 0.
        EXPECT_EQ(binning, 0) << "the mode is not stored";
    }
}

TEST_F(FpgaHeadTest, StartUpForms) {
    // A: the head-ready wait, the exposure read back as the default.
    m_controller.fpga[226] = 0x10;
    m_controller.fpga[227] = 0x27;
    auto area = MakeHead(0x3150, &m_controller);
    ASSERT_EQ(area->Init(), 1);
    EXPECT_EQ(Elapsed(), 10u * 1000u) << "ten reads of register 22, a second apart, then on";
    EXPECT_EQ(m_controller.With("F22?").size(), 10u);
    EXPECT_EQ(area->m_Params.nExposureDefault, 0x2710);
    EXPECT_EQ(area->m_Params.nExposure, 0x2710);
    // Init also writes the default gain of 64 to register 146.
    EXPECT_EQ(m_controller.fpga[146], 64);

    struct Case {
        int productId;
        std::vector<std::string> writes;
    };
    for (const Case& c : {
             // Expected writes per line head: gain 64, then its default exposure (31D0: 5 x 256 +
             // 220 = 1500; 31A0 and 3190: 11 x 256 + 184 = 3000), then the window height in 64 and
             // 65 (64 lines, or 256 for the 31A0). The 31A0 and 3190 also write 8 to register 242
             // with 0 in 243, and the 3190 writes 0 to register 144 before and after that pair.
             Case{0x31D0, {"F146=64", "F226=220", "F227=5", "F228=0", "F64=64", "F65=0"}},
             Case{0x31A0, {"F146=64", "F226=184", "F227=11", "F228=0", "F242=8", "F243=0", "F64=0", "F65=1"}},
             Case{0x3190,
                  {"F146=64", "F226=184", "F227=11", "F228=0", "F144=0", "F242=8", "F243=0", "F144=0", "F64=64", "F65=0"}},
         }) {
        SCOPED_TRACE(std::to_string(c.productId));
        S controller;
        // Register 22 at 1 answers the ready wait at once, so no waiting comes before the writes.
        controller.fpga[22] = 1;
        auto head = MakeHead(c.productId, &controller);
        ASSERT_EQ(head->Init(), 1);
        EXPECT_EQ(controller.WritesWith("F"), c.writes);
    }
    S ready;
    ready.fpga[22] = 1;
    CSensorPid3220 cooled(&ready);
    const DWORD before = Elapsed();
    ASSERT_EQ(cooled.Init(), 1);
    EXPECT_EQ(Elapsed(), before) << "ready at once";
    // After Init the 3220 shutter maximum is 100000000, not the 1000000 in its constructor record.
    EXPECT_EQ(cooled.m_Params.nShutterMax, 100000000);
}

TEST_F(FpgaHeadTest, TriggerOf3190) {
    CSensorPid3190 head(&m_controller);
    // A non-zero mode, here 5, puts 2 in register 36, and GetTriggerMode reports that as 1.
    ASSERT_EQ(head.SetTriggerMode(5), 1);
    EXPECT_EQ(m_controller.fpga[36], 2);
    int mode = -1;
    ASSERT_EQ(head.GetTriggerMode(&mode), 1);
    EXPECT_EQ(mode, 1);
    ASSERT_EQ(head.SetTriggerMode(0), 1);
    head.GetTriggerMode(&mode);
    EXPECT_EQ(mode, 0);
    // Without a controller both calls fail.
    CSensorPid3190 alone;
    EXPECT_EQ(alone.SetTriggerMode(1), 0);
    EXPECT_EQ(alone.GetTriggerMode(&mode), 0);
}

// The thermistor: B = 3950, 10 kiloohm at 25 degrees.
TEST_F(FpgaHeadTest, CooledHeadTargetAndReadings) {
    CSensorPid3220 head(&m_controller);
    double celsius = 0;
    int target = 0;
    // Before SetCoolerOn neither reading works, and a new target is only kept.
    EXPECT_EQ(head.GetTemperature(&celsius), 0) << "cooler off";
    EXPECT_EQ(head.GetCoolerTarget(&target), 0);
    EXPECT_EQ(head.SetCoolerTarget(-10), 0);
    EXPECT_EQ(head.m_nCoolerTarget, -10) << "kept for the next switch-on";
    m_controller.log.clear();
    ASSERT_EQ(head.SetCoolerOn(1), 1);
    // The order is checked: registers 81, 80, 83 and 84 are written before register 82 goes from 0
    // to 1.
    EXPECT_EQ(m_controller.WritesWith("F"),
              (std::vector<std::string>{"F81=1", "F80=146", "F83=0", "F84=0", "F82=0", "F82=1"}));
    EXPECT_EQ(head.IsCoolerOn(), 1);
    // The thermistor code is a little-endian 16-bit value in registers 4 and 5. 505 sits just
    // below the 505.8 of 25 degrees, so it reads as 24.9.
    m_controller.fpga[4] = 505 & 0xFF;
    m_controller.fpga[5] = 505 >> 8;
    m_controller.log.clear();
    ASSERT_EQ(head.GetTemperature(&celsius), 1);
    EXPECT_NEAR(celsius, 24.9, 0.05);
    // Each reading writes 2 to register 84 and moves register 82 from 0 to 2 before the code is
    // taken.
    EXPECT_EQ(m_controller.WritesWith("F"), (std::vector<std::string>{"F84=2", "F82=0", "F82=2"}));
    ASSERT_EQ(head.GetCoolerTarget(&target), 1);
    EXPECT_EQ(target, -10) << "-10.13, truncated toward zero";
    // The codes probed are zero, 1024 and 4000, and each must fail.
    for (int code : {0, 1024, 4000}) {
        m_controller.fpga[4] = static_cast<uint8_t>(code);
        m_controller.fpga[5] = static_cast<uint8_t>(code >> 8);
        EXPECT_EQ(head.GetTemperature(&celsius), 0) << code << ": no positive resistance, no temperature";
    }
    // A null output pointer is refused as well.
    EXPECT_EQ(head.GetTemperature(nullptr), 0);
    ASSERT_EQ(head.SetCoolerOn(0), 1);
    EXPECT_EQ(head.IsCoolerOn(), 0);
    // CodeOfCelsius is static and truncates, so 25 degrees maps to the code that read back as 24.9
    // above.
    EXPECT_EQ(CSensorPid3220::CodeOfCelsius(25), 505) << "10 kiloohm: 9994.24 / 19.76 = 505.8";
}

}  // namespace
