// The frame-memory heads behind the FPGA's sensor bridge: the bridge word forms, window geometry
// and slot programming, exposure in lines and from time, gain tables and steps, the 3320 trigger,
// the 3330 calibration load and the 3310 temperature.
#include <gtest/gtest.h>

#include <cstdint>
#include <cmath>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "Clock.h"
#include "RegisterFakeController.h"
#include "camera/t2/heads/SensorFpgaBridge.h"

namespace {

// The register fake plus the FPGA-ready flag, the user EEPROM, and each strobe of the bridge
// decoded into the sensor word it sends (56-bit, 22-bit or short command form).
class BridgeFakeController : public RegisterFakeController {
public:
    // Chooses how Decode reads the bridge bytes when the strobe fires.
    enum class Form { k56, k22, kCommand };
    struct Word {
        uint32_t reg;
        uint64_t value;
        // Equality lets EXPECT_EQ compare whole words.
        bool operator==(const Word& other) const { return reg == other.reg && value == other.value; }
    };

    // The bridge heads address the sensor at 0x40 with one address byte.
    explicit BridgeFakeController(Form f) : RegisterFakeController(0x40, 1), form(f) {}

    // A write to 0x30 with bit 0 set is the strobe. The word is decoded from the FPGA bytes as
    // they stand at that moment, so the head must write them first. A failed write records no
    // word.
    int WriteFpgaRegister(uint8_t reg, uint8_t value) override {
        const int ok = RegisterFakeController::WriteFpgaRegister(reg, value);
        if (ok && reg == 0x30 && (value & 1)) words.push_back(Decode());
        return ok;
    }
    // readyAfterPolls 0 is ready on the first poll, 5 on the sixth, and -1 never.
    int GetFpgaReadyFlag(uint8_t* flag) override {
        ++readyPolls;
        *flag = readyAfterPolls >= 0 && readyPolls > readyAfterPolls ? 1 : 0;
        return 1;
    }
    // An address missing from the map reads as a failure, so a test makes an entry unreadable by
    // leaving it out.
    int ReadEepromByte(uint16_t address, uint8_t* value) override {
        auto it = eeprom.find(address);
        if (it == eeprom.end()) return 0;
        *value = it->second;
        return 1;
    }
    // The last word sent to a sensor register.
    uint64_t Last(uint32_t reg) const {
        for (auto it = words.rbegin(); it != words.rend(); ++it)
            if (it->reg == reg) return it->value;
        ADD_FAILURE() << "no word for register " << reg;
        return 0;
    }
    uint32_t Fpga16(int reg) const { return fpga[reg] | fpga[reg + 1] << 8; }
    // fpga[reg] is the low byte. For example, 3 bytes at 124 read fpga[126], fpga[125], fpga[124]
    // from high to low.
    uint32_t FpgaLe(int reg, int bytes) const {
        uint32_t v = 0;
        for (int i = bytes - 1; i >= 0; --i) v = v << 8 | fpga[reg + i];
        return v;
    }

    Form form;
    std::vector<Word> words;
    int readyPolls = 0;
    int readyAfterPolls = 0;  // -1: never ready
    std::map<uint16_t, uint8_t> eeprom;

private:
    Word Decode() const {
        switch (form) {
        // Bytes 0x20..0x23 hold 10 register bits then 22 value bits. Four 0xFF bytes give register
        // 0x3FF and value 0x3FFFFF.
        case Form::k22:
            return {static_cast<uint32_t>(fpga[0x20] << 2 | fpga[0x21] >> 6),
                    static_cast<uint64_t>((fpga[0x21] & 0x3F) << 16 | fpga[0x22] << 8 | fpga[0x23])};
        // Register from 0x31, with a 16-bit value taken high byte from 0x20 and low byte from
        // 0x21.
        case Form::kCommand: return {fpga[0x31], static_cast<uint64_t>(fpga[0x20] << 8 | fpga[0x21])};
        case Form::k56: break;
        }
        // The 56-bit form: register in 0x20, then seven big-endian value bytes from 0x21 to 0x27.
        uint64_t v = 0;
        for (int i = 0x21; i <= 0x27; ++i) v = v << 8 | fpga[i];
        return {fpga[0x20], v};
    }
};
using Form = BridgeFakeController::Form;

class FpgaBridgeTest : public ::testing::Test {
protected:
    FpgaBridgeTest() : m_scope(m_clock) {}
    dv::ManualClock m_clock;
    dv::ScopedClock m_scope;
};

// Puts v above bit 31, so Upper(a) + b assembles a word from its upper and lower parts.
constexpr uint64_t Upper(uint64_t v) { return v << 32; }

// Window geometry and slots.

TEST_F(FpgaBridgeTest, The3310FullWindowTakesSlotsOfItsDepth) {
    struct Case {
        uint8_t depth;  // FPGA 110
        uint32_t bytesKiB, slotUnits256, slots;
    };
    // 19568 x 12588 is 246321984 bytes, rounded up to 16 KiB units as 15035 x 16384, or 246333440.
    // Depth 2 doubles the bytes and halves the slots (2 of 512 MiB instead of 4 of 256 MiB).
    for (const Case& c : {Case{0, 246333440 / 1024, (1u << 28) / 256, 4}, Case{2, 492650496 / 1024, (1u << 29) / 256, 2}}) {
        SCOPED_TRACE(c.depth);
        BridgeFakeController f(Form::k56);
        CSensorPid3310 head(&f);
        f.fpga[110] = c.depth;
        ASSERT_EQ(head.SetWindow(0, 19568, 0, 12588, 0), 1);
        EXPECT_EQ(head.m_nFrameBytes, uint64_t{c.bytesKiB} * 1024);
        EXPECT_EQ(head.m_nFrameSlots, c.slots);
        EXPECT_EQ(f.Fpga16(58), c.slots);
        EXPECT_EQ(f.FpgaLe(120, 4), c.slotUnits256);
        EXPECT_EQ(f.FpgaLe(124, 3), c.bytesKiB);
        EXPECT_EQ(f.fpga[63], 3) << "frames over 4 MiB";
        EXPECT_EQ(f.Fpga16(82), 12588u);
        // Columns go to register 88 in units of 16.
        EXPECT_EQ(f.Fpga16(88), 19568u / 16);
        EXPECT_EQ(f.fpga[140], 0) << "the FPGA runs again";
        EXPECT_EQ(head.m_Params.nFrameLength, 12588 + 332);
        // The low field is the frame length, 12588 + 332, which is 12920.
        EXPECT_EQ(f.Last(17), Upper(0x244A) + (0xC9F5C000u | 12920));
    }
}

TEST_F(FpgaBridgeTest, The3310SmallWindowProgramsRowsAndColumns) {
    BridgeFakeController f(Form::k56);
    CSensorPid3310 head(&f);
    ASSERT_EQ(head.SetWindow(2464, 2464, 100, 200, 1), 1);
    EXPECT_EQ(f.fpga[63], 0) << "2464 x 200 is 492800 bytes, under 4 MiB";
    const uint64_t rows = uint64_t((50 + 100 + 37) & 0x1FFF) << 16 | ((50 + 28) & 0x1FFF);
    EXPECT_EQ(f.Last(23), Upper(0x18BC00) + (rows << 8) + 0x1B);
    // c1 = (154 + 8) mod 154 = 8, c2 = (309 + 8) mod 154 = 9 then 8, b1 = 1, b2 = 5072 / 2464 = 2.
    EXPECT_EQ(f.Last(25), 0x00FF0208010805ull);
    int x = 0, w = 0, y = 0, h = 0, bin = 7;
    head.GetWindow(&x, &w, &y, &h, &bin);
    EXPECT_EQ(bin, 0) << "no binning";
    // The binning request is kept in the record, but GetWindow reports 0.
    EXPECT_EQ(head.m_Params.nBinning, 1) << "kept, without effect";
}

TEST_F(FpgaBridgeTest, EachHeadRefusesWindowsOffItsGrid) {
    struct Case {
        int head, x, w, y, h, ok;
    };
    // Grids shown: on 3310, x 16 is accepted but 8 is not. On 3320, x 6 is accepted but 3 is not.
    // On 3330, x 4 is accepted but 2 is not, and height 10 is refused. On 3340, height 3336 fits
    // but 3338 does not, and neither x 6 nor a negative x is accepted.
    const Case cases[] = {
        {0x3310, 16, 32, 2, 8, 1},  {0x3310, 8, 32, 0, 8, 0},   {0x3310, 0, 32, 1, 8, 0},
        {0x3310, 0, 19584, 0, 8, 0}, {0x3320, 3, 12, 0, 8, 0},  {0x3320, 6, 12, 0, 8, 1},
        {0x3320, 0, 6, 0, 8, 0},     {0x3330, 4, 8, 4, 8, 1},   {0x3330, 2, 8, 4, 8, 0},
        {0x3330, 0, 8, 0, 10, 0},    {0x3340, 0, 5688, 0, 3336, 1}, {0x3340, 0, 5688, 0, 3338, 0},
        {0x3340, 6, 12, 0, 8, 0},    {0x3340, -12, 24, 0, 8, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.head) + " " + std::to_string(c.x) + "," + std::to_string(c.w) + "," +
                     std::to_string(c.y) + "," + std::to_string(c.h));
        BridgeFakeController f(Form::k56);
        std::unique_ptr<CSensorBase> head;
        switch (c.head) {
        case 0x3310: head = std::make_unique<CSensorPid3310>(&f); break;
        case 0x3320: head = std::make_unique<CSensorPid3320>(&f); break;
        case 0x3330: head = std::make_unique<CSensorPid3330>(&f); break;
        default: head = std::make_unique<CSensorPid3340>(&f); break;
        }
        EXPECT_EQ(head->SetWindow(c.x, c.w, c.y, c.h, 0), c.ok);
        if (!c.ok) {
            // Every refusal must come before any FPGA or sensor access.
            EXPECT_TRUE(f.log.empty()) << "a refused window writes nothing";
        }
    }
}

TEST_F(FpgaBridgeTest, The3320And3340WindowsProgramFpgaUnitsAndReapplyTheShutter) {
    BridgeFakeController f22(Form::k22);
    CSensorPid3320 h3320(&f22);
    // FPGA 56 = 1 selects 8-bit, so one byte per pixel.
    f22.fpga[56] = 1;  // 8-bit
    ASSERT_EQ(h3320.SetWindow(12, 2580, 4, 2048, 0), 1);
    // Height 2048 is written halved as 1024. Columns go in units of 6, with 14 added to the start
    // (12 / 6 + 14 = 16).
    EXPECT_EQ(f22.Fpga16(82), 1024u);
    EXPECT_EQ(f22.Fpga16(86), 12u / 6 + 14);
    EXPECT_EQ(f22.Fpga16(88), 2580u / 6);
    // 2580 x 2048 is 5283840 bytes. That is 322.5 units of 16 KiB, rounded up to 323, giving 5168
    // KiB.
    EXPECT_EQ(f22.FpgaLe(124, 3), (2580u * 2048 + 16383) / 16384 * 16);
    EXPECT_EQ(f22.FpgaLe(120, 4), (1u << 24) / 256) << "one 16 MiB slot unit";
    EXPECT_EQ(f22.Fpga16(58), 64u);
    EXPECT_EQ(f22.Last(148), static_cast<uint64_t>(((1024 + 2 - 1) << 11) | 2));
    EXPECT_EQ(h3320.m_Params.nFrameLength, 2048 + 116);
    EXPECT_EQ(f22.Last(18), 2167u) << "the shutter (2165 lines) re-applied to the new frame";

    BridgeFakeController f56(Form::k56);
    CSensorPid3340 h3340(&f56);
    ASSERT_EQ(h3340.SetWindow(24, 5664, 2, 100, 0), 1);
    // The 3340 also halves the height (100 becomes 50), uses 12-column units with an offset of 10,
    // and gets 16 slots.
    EXPECT_EQ(f56.Fpga16(82), 50u);
    EXPECT_EQ(f56.Fpga16(86), 24u / 12 + 10);
    EXPECT_EQ(f56.Fpga16(88), 5664u / 12);
    EXPECT_EQ(f56.Fpga16(58), 16u);
    const uint64_t bytes = (5664ull * 100 * 2 + 16383) / 16384 * 16384;
    // 5664 x 100 x 2 is 1132800 bytes, rounded up to 70 x 16384 = 1146880. Adding 16384 and
    // dividing by 256 gives 4544.
    EXPECT_EQ(f56.FpgaLe(120, 4), (bytes + 16384) / 256);
    const uint64_t p = uint64_t((50 + 1 + 41) & 0x7FF) << 11 | ((1 + 42) & 0x7FF);
    EXPECT_EQ(f56.Last(28), Upper(0x9550) + (p << 14) + 0x28C4);
    EXPECT_EQ(h3340.m_Params.nFrameLength, 196);
    // Each of these FPGA registers is written exactly once per window change.
    for (int reg : {72, 73, 76, 77}) EXPECT_EQ(f56.With("F" + std::to_string(reg) + "=").size(), 1u) << reg;
}

TEST_F(FpgaBridgeTest, The3330WindowUsesSixteenByteSlotUnits) {
    BridgeFakeController f(Form::kCommand);
    CSensorPid3330 head(&f);
    ASSERT_EQ(head.SetWindow(0, 2160, 0, 1280, 0), 1);
    const uint64_t bytes = (2160ull * 1280 * 2 + 16383) / 16384 * 16384;
    // 2160 x 1280 x 2 rounds up to 338 x 16384 = 5537792 bytes. With 16384 added, that is 347136
    // units of 16 bytes.
    EXPECT_EQ(f.FpgaLe(120, 4), (bytes + 16384) / 16);
    EXPECT_EQ(f.FpgaLe(124, 3), bytes / 1024);
    EXPECT_EQ(f.Fpga16(58), 10u);
    EXPECT_TRUE(f.words.empty()) << "no sensor word on a window change";
}

// Bridge forms.

TEST_F(FpgaBridgeTest, The56BitBridgeSendsSevenBytesAroundTheStrobe) {
    BridgeFakeController f(Form::k56);
    CSensorPid3340 head(&f);
    // Presetting 0x30 to 0x80 shows that the strobe keeps the control register's other bits.
    f.fpga[0x30] = 0x80;
    ASSERT_EQ(head.WriteRegister(0x16123456, 0x89ABCDEF), 1);
    // The top byte of the address is the register. The rest of the address, 0x123456, comes before
    // the 32-bit value.
    EXPECT_EQ(f.words.back(), (BridgeFakeController::Word{0x16, 0x12345689ABCDEFull}));
    const std::vector<std::string> tail(f.log.end() - 5, f.log.end());
    // 239 is 0xEF, the last value byte, landing in 0x27. 7 is the byte count in 0x31. 129 and 128
    // are 0x80 with the strobe set and then cleared.
    EXPECT_EQ(tail, (std::vector<std::string>{"F39=239", "F49=7", "F48?", "F48=129", "F48=128"}))
        << "the count, then the strobe set and cleared over the control's other bits";
}

TEST_F(FpgaBridgeTest, The22BitBridgeSkipsAWordTheBridgeAlreadyHolds) {
    BridgeFakeController f(Form::k22);
    CSensorPid3320 head(&f);
    // Oversized inputs are cut to 10 and 22 bits, and 0x31 holds 3.
    ASSERT_EQ(head.WriteRegister(0x7FF, 0xFFFFFFFF), 1);
    ASSERT_EQ(f.words.size(), 1u);
    EXPECT_EQ(f.words[0], (BridgeFakeController::Word{0x3FF, 0x3FFFFF}));
    EXPECT_EQ(f.fpga[0x31], 3);
    f.log.clear();
    // The same word again is only read back and compared: no FPGA write and no strobe.
    ASSERT_EQ(head.WriteRegister(0x3FF, 0x3FFFFF), 1);
    EXPECT_EQ(f.words.size(), 1u);
    EXPECT_TRUE(f.WritesWith("F").empty()) << "unchanged: read back only";
    ASSERT_EQ(head.WriteRegister(0x3FE, 0x3FFFFF), 1);
    EXPECT_EQ(f.words.size(), 2u);
}

// Exposure in lines.

TEST_F(FpgaBridgeTest, The3310ExposureUsesAtLeastThreeLinesAndSetsTheFrameTiming) {
    BridgeFakeController f(Form::k56);
    CSensorPid3310 head(&f);
    ASSERT_EQ(head.SetExposureTime(1), 1);
    // One line leaves 12720 - 3 = 12717 below 0x3FFF. Register 50 is the exposure plus 16 lines,
    // 12736.
    EXPECT_EQ(f.Last(11), Upper(0x10000) + (0x50000 | (12720 - 3 > 0x3FFF ? 0x3FFF : 12720 - 3)));
    EXPECT_EQ(f.Fpga16(50), 12720u + 16);
    ASSERT_EQ(head.SetExposureTime(20000), 1);
    // An exposure past the frame empties the low field, and register 50 follows it as 20000 + 16.
    EXPECT_EQ(f.Last(11), Upper(0x10000) + 0x50000) << "longer than the frame";
    EXPECT_EQ(f.Fpga16(50), 20016u);
    ASSERT_EQ(head.SetExposureTime(70000), 1);
    EXPECT_EQ(f.Fpga16(50), 0xFFFFu);
    // Register 50 saturates at 0xFFFF for 70000 lines.
    EXPECT_EQ(head.m_Params.nExposure, 0) << "the lines are not stored";
}

TEST_F(FpgaBridgeTest, The3310SkipsFramesTheTransferCannotKeep) {
    BridgeFakeController f(Form::k56);
    CSensorPid3310 head(&f);
    ASSERT_EQ(head.SetWindow(0, 19568, 0, 12588, 0), 1);
    head.m_Params.dExposureEx.Set(0.0001);
    ASSERT_EQ(head.SetExposureTime(3), 1);
    // Transfer 0.752 s; frame period 12936 lines x 33.47 us = 0.433 s; 3 slots kept: 1.30 s.
    EXPECT_EQ(f.fpga[138], 0);
    head.m_nFrameSlots = 2;
    ASSERT_EQ(head.SetExposureTime(3), 1);
    EXPECT_EQ(f.fpga[138], 1) << "0.752 / 0.433";
}

TEST_F(FpgaBridgeTest, The3320FreeRunningExposureFitsTheFrameOrCountsFrames) {
    BridgeFakeController f(Form::k22);
    CSensorPid3320 head(&f);
    ASSERT_EQ(head.SetExposureTime(100), 1);
    // 100 lines in the 2172-line frame: 25 gets 2172 - 100, and 27 and 22 get 2170 and 2168.
    EXPECT_EQ(f.Last(18), 2172u);
    EXPECT_EQ(f.Last(25), 2072u);
    EXPECT_EQ(f.Last(27), 2170u);
    EXPECT_EQ(f.Last(22), 2168u);
    const double period = 2172.0 * 276 / 36;
    // 2172 x 276 / 36 is 16652. 10000000 / 16652 is 600.5, truncated to 600, and one less is 599.
    EXPECT_EQ(f.Fpga16(50), static_cast<uint32_t>(10000000 / period) - 1);
    ASSERT_EQ(head.SetExposureTime(5000), 1);
    // 5000 lines do not fit, so the frame becomes 5000 + 2 and 25 drops to 0.
    EXPECT_EQ(f.Last(18), 5002u) << "the frame stretched";
    EXPECT_EQ(f.Last(25), 0u);
    EXPECT_EQ(f.fpga[140] & 0x40, 0);
    f.fpga[140] = 0x01;
    ASSERT_EQ(head.SetExposureTime(20000), 1);
    EXPECT_EQ(f.fpga[140], 0x41) << "long exposure on, other bits kept";
    // Long mode sets bit 6 over the preset bit 0 and counts whole frames: 20000 / 2172 = 9.
    EXPECT_EQ(f.Fpga16(136), 20000u / 2172);
    EXPECT_EQ(f.Last(18), 2172u) << "the frame keeps its length";
}

TEST_F(FpgaBridgeTest, The3320TriggerReappliesTheExposureForItsMode) {
    BridgeFakeController f(Form::k22);
    CSensorPid3320 head(&f);
    head.m_Params.nWindowHeight = 1000;
    ASSERT_EQ(head.SetTriggerMode(3), 1);
    // Mode 3 goes into the 0x1003 word as 3 x 256, giving 0x1303.
    EXPECT_EQ(f.words.front(), (BridgeFakeController::Word{16, 0x1003 + 3 * 256}));
    EXPECT_EQ(head.m_Params.nTrigger, 3);
    EXPECT_EQ(f.fpga[140], 1);
    // 0.0166 s / 7.667 us = 2165 lines; c = 558: d = c - 4.
    EXPECT_EQ(f.Last(18), 558u);
    EXPECT_EQ(f.Last(20), 2165u);
    EXPECT_EQ(f.Last(22), 554u);
    // Register 28 gets c - 2.
    EXPECT_EQ(f.Last(28), 556u);
    ASSERT_EQ(head.SetTriggerMode(1), 1);
    // Mode 1 gives FPGA 140 the value 5, and mode 2 clears it.
    EXPECT_EQ(f.fpga[140], 5);
    ASSERT_EQ(head.SetTriggerMode(2), 1);
    EXPECT_EQ(f.fpga[140], 0);
}

TEST_F(FpgaBridgeTest, The3330ExposureSwitchesToItsLongControlPast557Lines) {
    BridgeFakeController f(Form::kCommand);
    CSensorPid3330 head(&f);
    // 0x81 shows which bits the short form leaves alone and which the long form adds.
    f.fpga[98] = 0x81;
    ASSERT_EQ(head.SetExposureTime(100), 1);
    // The short form sends 557 - 100 = 457.
    EXPECT_EQ(f.words.back(), (BridgeFakeController::Word{0x41, 457}));
    EXPECT_EQ(f.fpga[98], 0x81);
    EXPECT_EQ(head.m_Params.nExposure, 100);
    const size_t commands = f.words.size();
    ASSERT_EQ(head.SetExposureTime(1000), 1);
    EXPECT_EQ(f.words.size(), commands) << "no command in the long form";
    // The long form sets bit 1 and writes lines - 1 = 999 to register 100 instead of sending a
    // command.
    EXPECT_EQ(f.fpga[98], 0x83);
    EXPECT_EQ(f.Fpga16(100), 999u);
    ASSERT_EQ(head.SetExposureTime(0), 1);
    EXPECT_EQ(head.m_Params.nExposure, 1) << "clamped to the minimum";
    // 0 is raised to 1 line, so 557 - 1 = 556 is sent.
    EXPECT_EQ(f.words.back(), (BridgeFakeController::Word{0x41, 556}));
}

TEST_F(FpgaBridgeTest, The3340ExposureTakesTheLongFormPast0x3FFFLines) {
    BridgeFakeController f(Form::k56);
    CSensorPid3340 head(&f);
    ASSERT_EQ(head.SetExposureTime(1000), 1);
    // d = 3432 - 1002 = 2430.
    EXPECT_EQ(f.Last(15), Upper(0x10200) + ((2430u << 4) | 0x100002));
    // Registers 12 and 13 carry 3432 - 2 and 3432 - 5.
    EXPECT_EQ(f.Last(12), Upper(0xFFFFFF) + (0xFFFFC000u | 3430));
    EXPECT_EQ(f.Last(13), Upper(0xFFFFFF) + (0xF0010000u | 3427));
    // 603 x 3432 / 60 is 34491.6. 10000000 / 34491.6 is 289.9, so the rate starts at 289, and
    // floor(10000000 / 289) = 34602 already reaches the period.
    const double period = 603.0 * 3432 / 60;
    uint32_t rate = static_cast<uint32_t>(10000000 / period);
    while (std::floor(10000000.0 / rate) < period) --rate;
    EXPECT_EQ(f.Fpga16(50), rate);
    // 16383 - 1717 = 14666 lines. 14666 + 2 + 1716 is 16384, just past 0x3FFF, which takes the
    // long form.
    ASSERT_EQ(head.SetExposureTime(0x3FFF - 1716 - 1), 1);
    EXPECT_EQ(f.Last(15), Upper(0x10200) + 0x600082) << "n + 2 + F/2 past 0x3FFF";
    EXPECT_EQ(f.Last(12), Upper(0xFFFFFF) + (0xFFFFC000u | 4));
    EXPECT_EQ(f.Last(13), Upper(0xFFFFFF) + (0xF0010001u));
    ASSERT_EQ(head.SetExposureTime(100000), 1);
    EXPECT_EQ(f.Fpga16(50), 9u) << "the slowest value whose period holds the exposure";
}

// Exposure from time.

TEST_F(FpgaBridgeTest, TimeSettersConvertThroughTheLineTime) {
    BridgeFakeController f(Form::k56);
    CSensorPid3310 head(&f);
    ASSERT_EQ(head.SetShutterTime(20000), 1);
    // 20000 shutter units are 2 s, and 2 s / 59760 lines is about 33.47 us per line.
    EXPECT_EQ(f.Fpga16(50), 59760u + 16) << "2 s = 59760 lines";
    EXPECT_EQ(head.m_Params.nShutter, 20000);
    EXPECT_DOUBLE_EQ(head.m_Params.dExposureEx.Get(), 2.0);
    ASSERT_EQ(head.SetShutterTime(30000), 1);
    // The shutter clamps at 26000, and register 50 saturates.
    EXPECT_EQ(head.m_Params.nShutter, 26000) << "clamped";
    EXPECT_EQ(f.Fpga16(50), 0xFFFFu);
    ASSERT_EQ(head.SetExposureEx(0.5), 1);
    // 0.5 s becomes 5000 units and 14940 lines, a quarter of 59760.
    EXPECT_EQ(head.m_Params.nShutter, 5000);
    EXPECT_EQ(f.Fpga16(50), 14940u + 16);
    ASSERT_EQ(head.SetExposureEx(9.0), 1);
    // 9.0 s is held at 2.0 s.
    EXPECT_DOUBLE_EQ(head.m_Params.dExposureEx.Get(), 2.0);

    // A pixel clock of 0 leaves no line time, so the call fails before touching the record.
    head.m_Params.nPixelClock = 0;
    EXPECT_EQ(head.SetShutterTime(100), 0) << "no line time";
    EXPECT_EQ(head.m_Params.nShutter, 20000) << "unchanged";
}

TEST_F(FpgaBridgeTest, The3340ClampsEverySecondsRequestToNothing) {
    BridgeFakeController f(Form::k56);
    CSensorPid3340 head(&f);
    EXPECT_EQ(head.IsExposureExSupported(), 0);
    // Seconds requests are not supported, but the call succeeds with everything at 0 and a
    // one-line exposure.
    ASSERT_EQ(head.SetExposureEx(0.5), 1);
    EXPECT_EQ(head.m_Params.dExposureEx.Get(), 0.0);
    EXPECT_EQ(head.m_Params.nShutter, 0);
    // One line: d = 3432 - 3 = 3429.
    EXPECT_EQ(f.Last(15), Upper(0x10200) + ((3429u << 4) | 0x100002));
    ASSERT_EQ(head.SetShutterTime(100), 1);
    // 10000 us / 10.05 = 995 lines.
    EXPECT_EQ(f.Last(15), Upper(0x10200) + (((3432u - 995 - 2) << 4) | 0x100002));
}

TEST_F(FpgaBridgeTest, The3330AndThe3320ConvertTheirOwnWays) {
    BridgeFakeController fc(Form::kCommand);
    CSensorPid3330 h3330(&fc);
    ASSERT_EQ(h3330.SetShutterTime(10), 1);
    // 10 units become 33 lines on the 3330.
    EXPECT_EQ(h3330.m_Params.nExposure, 33) << "21000 x 1000 / 628 / 1000";
    BridgeFakeController f22(Form::k22);
    CSensorPid3320 h3320(&f22);
    ASSERT_EQ(h3320.SetShutterTime(10), 1);
    // On the 3320, 10 units become 130 lines out of the 2172-line frame.
    EXPECT_EQ(f22.Last(25), 2172u - 130) << "1000 us / 7.667 = 130 lines";
}

// Gain, user data, start-up, temperature.

TEST_F(FpgaBridgeTest, GainsFollowEachHeadsForm) {
    BridgeFakeController f10(Form::k56);
    CSensorPid3310 h3310(&f10);
    // Out-of-range gains are refused before any bridge word is sent.
    EXPECT_EQ(h3310.SetGain(4), 0);
    EXPECT_EQ(h3310.SetGain(-1), 0);
    EXPECT_TRUE(f10.words.empty());
    ASSERT_EQ(h3310.SetGain(2), 1);
    EXPECT_EQ(f10.Last(13), Upper(6) + 0x60010021);

    BridgeFakeController f20(Form::k22);
    CSensorPid3320 h3320(&f20);
    EXPECT_EQ(h3320.SetGain(64), 0);
    ASSERT_EQ(h3320.SetGain(0x35), 1);
    // 0x35 arrives in register 66 as 0x53.
    EXPECT_EQ(f20.Last(66), 0x53u);

    BridgeFakeController f30(Form::kCommand);
    CSensorPid3330 h3330(&f30);
    ASSERT_EQ(h3330.SetGain(9), 1);
    // A request of 9 is stored as 4.
    EXPECT_EQ(h3330.m_Params.nGain, 4);
    EXPECT_EQ(f30.words.back(), (BridgeFakeController::Word{0x21, 0x24}));

    BridgeFakeController f40(Form::k56);
    CSensorPid3340 h3340(&f40);
    EXPECT_EQ(h3340.SetGain(4), 0);
    ASSERT_EQ(h3340.SetGain(3), 1);
    // One 3340 gain step is five words, checked in order.
    ASSERT_EQ(f40.words.size(), 5u);
    EXPECT_EQ(f40.words[0], (BridgeFakeController::Word{4, Upper(0x100000) + 0x1000101}));
    EXPECT_EQ(f40.words[1], (BridgeFakeController::Word{5, Upper(0x800) + 0x8000001}));
    EXPECT_EQ(f40.words[2], (BridgeFakeController::Word{16, 0x1050F2}));
    EXPECT_EQ(f40.words[3], (BridgeFakeController::Word{31, 0x330000}));
    EXPECT_EQ(f40.words[4], (BridgeFakeController::Word{78, Upper(0xFF) + 0xFFF61D3B}));
}

TEST_F(FpgaBridgeTest, The3340GainStepsWriteTheirPairsAndRefuseOthers) {
    BridgeFakeController f(Form::k56);
    CSensorPid3340 head(&f);
    for (int step : {18, -1}) {
        // Steps outside 0..17 are refused before any access.
        EXPECT_EQ(head.UserDataAccess(100, &step), 0) << step;
        EXPECT_TRUE(f.log.empty());
    }
    struct Case {
        int step;
        uint32_t a, b, e;
    };
    for (const Case& c : {Case{0, 1024, 1088, 1}, Case{7, 2048, 2112, 8}, Case{14, 8192, 8256, 4},
                          Case{16, 16384, 16448, 2}, Case{17, 32768, 32832, 1}}) {
        SCOPED_TRACE(c.step);
        int step = c.step;
        // Cleared first, so the expected 1 proves that each step writes register 48 itself.
        f.fpga[48] = 0;
        ASSERT_EQ(head.UserDataAccess(100, &step), 1);
        // Each step writes a to both 32 and 36, and b (which is a + 64) to both 40 and 44.
        EXPECT_EQ(f.Fpga16(32), c.a);
        EXPECT_EQ(f.Fpga16(36), c.a);
        EXPECT_EQ(f.Fpga16(40), c.b);
        EXPECT_EQ(f.Fpga16(44), c.b);
        EXPECT_EQ(f.fpga[46], c.e);
        EXPECT_EQ(f.fpga[48], 1);
    }
}

TEST_F(FpgaBridgeTest, UserDataWordGoesThroughRegisters80And81) {
    BridgeFakeController f(Form::k56);
    CSensorPid3310 head(&f);
    int word = 0x1234;
    // Mode 0 writes the word to registers 80 and 81, low byte first.
    ASSERT_EQ(head.UserDataAccess(0, &word), 1);
    EXPECT_EQ(f.Fpga16(80), 0x1234u);
    f.fpga[81] = 0xAB;
    int read = 0;
    // Mode 1 reads 80 as the low byte and 81 as the high byte: 0x34 left from the write, plus the
    // preset 0xAB.
    ASSERT_EQ(head.UserDataAccess(1, &read), 1);
    EXPECT_EQ(read, 0xAB34);
    // Mode 2 is refused. The 3330 has no user word at all, and a failing controller fails the
    // write.
    EXPECT_EQ(head.UserDataAccess(2, &read), 0);
    CSensorPid3330 h3330(&f);
    EXPECT_EQ(h3330.UserDataAccess(0, &word), 0);
    f.answer = 0;
    EXPECT_EQ(head.UserDataAccess(0, &word), 0);
}

TEST_F(FpgaBridgeTest, The3310StartWaitsForTheFpgaWithinItsBound) {
    BridgeFakeController f(Form::k56);
    CSensorPid3310 head(&f);
    f.readyAfterPolls = 5;
    f.fpga[110] = 2;
    ASSERT_EQ(head.Init(), 1);
    // Ready after 5 polls means the sixth poll succeeds.
    EXPECT_EQ(f.readyPolls, 6);
    EXPECT_EQ(f.fpga[52], 1);
    EXPECT_EQ(f.fpga[141], 1);
    // Depth 2 in FPGA 110 means 2 bytes per pixel.
    EXPECT_EQ(head.m_nBytesPerPixel, 2u);

    BridgeFakeController never(Form::k56);
    CSensorPid3310 stuck(&never);
    never.readyAfterPolls = -1;
    const DWORD start = m_clock.TickCount();
    EXPECT_EQ(stuck.Init(), 0);
    EXPECT_EQ(never.readyPolls, 1000);
    // The bound is 1000 polls and 30000 ticks of the manual clock, 30 per poll. Register 52 is
    // left unset.
    EXPECT_EQ(m_clock.TickCount() - start, 30000u);
    EXPECT_EQ(never.fpga[52], 0);
}

TEST_F(FpgaBridgeTest, The3320StartRecoversEvery200PollsAndGoesOn) {
    BridgeFakeController f(Form::k22);
    CSensorPid3320 head(&f);
    f.readyAfterPolls = -1;
    ASSERT_EQ(head.Init(), 1);
    // The 3320 stops after 999 polls and still returns 1.
    EXPECT_EQ(f.readyPolls, 999);
    // One 192 to register 108 per 200 polls: at 200, 400, 600 and 800.
    EXPECT_EQ(f.With("F108=192").size(), 4u);
    EXPECT_EQ(head.m_Params.nWindowWidth, 2592);
    EXPECT_EQ(head.m_Params.nWindowHeight, 2056);
    EXPECT_EQ(f.fpga[52], 1);
}

TEST_F(FpgaBridgeTest, The3330LoadsTheCalibrationEntriesItCanRead) {
    BridgeFakeController f(Form::kCommand);
    // Entry i is a little-endian pair at 0x10C0 + 2i for the first table and at 0x10E0 + 2i for
    // the second. Entry 5 is absent from both.
    for (int i = 0; i < 16; ++i) {
        if (i == 5) continue;  // one entry unreadable
        f.eeprom[static_cast<uint16_t>(0x10C0 + 2 * i)] = static_cast<uint8_t>(i);
        f.eeprom[static_cast<uint16_t>(0x10C1 + 2 * i)] = 0xA0;
        f.eeprom[static_cast<uint16_t>(0x10E0 + 2 * i)] = static_cast<uint8_t>(0x40 + i);
        f.eeprom[static_cast<uint16_t>(0x10E1 + 2 * i)] = 0xB0;
    }
    f.eeprom.erase(0x10E1 + 2 * 5);
    CSensorPid3330 head(&f);
    ASSERT_EQ(head.Init(), 1);
    EXPECT_EQ(f.WritesWith("F99=32").size(), 15u);
    EXPECT_EQ(f.WritesWith("F99=128").size(), 15u);
    // Entry 0 writes i, 0, 0xA0 and 0 to registers 102–105, then strobes 99 with 32 and clears it.
    // The second table gives 0, 0x40, 0xB0 and 0, strobed with 128.
    const std::vector<std::string> first = {"F102=0", "F103=0", "F104=160", "F105=0", "F99=32", "F99=0",
                                            "F102=0", "F103=64", "F104=176", "F105=0", "F99=128", "F99=0"};
    const auto writes = f.WritesWith("F");
    ASSERT_GE(writes.size(), 13u);
    // The first FPGA write comes before the entries and is skipped here.
    EXPECT_EQ(std::vector<std::string>(writes.begin() + 1, writes.begin() + 13), first);
    EXPECT_TRUE(f.With("F102=5").empty()) << "the unreadable entry is left out";
    CSensorPid3330 alone(nullptr);
    // Init without a controller still succeeds.
    EXPECT_EQ(alone.Init(), 1);
}

TEST_F(FpgaBridgeTest, The3310ReportsTheFpgaDieTemperature) {
    BridgeFakeController f(Form::k56);
    CSensorPid3310 head(&f);
    // The raw reading is 0x9C40, low byte in 142, and is expected to give 34.45 °C.
    f.fpga[142] = 0x40;
    f.fpga[143] = 0x9C;
    double celsius = 0;
    ASSERT_EQ(head.GetTemperature(&celsius), 1);
    EXPECT_NEAR(celsius, 34.45, 0.005);
    // A null output fails, as does the 3340, which has no temperature.
    EXPECT_EQ(head.GetTemperature(nullptr), 0);
    CSensorPid3340 other(&f);
    EXPECT_EQ(other.GetTemperature(&celsius), 0);
}

TEST_F(FpgaBridgeTest, DepthAndTriggerSwitches) {
    BridgeFakeController f(Form::k56);
    CSensorPid3330 h3330(&f);
    ASSERT_EQ(h3330.SetBitMode16(1), 1);
    // 16-bit on the 3330 sets FPGA 110 to 2, while 8-bit on the 3340 sets FPGA 56 to 1.
    EXPECT_EQ(f.fpga[110], 2);
    EXPECT_EQ(h3330.m_Params.nBitsPerPixel, 16);
    CSensorPid3340 h3340(&f);
    ASSERT_EQ(h3340.SetBitMode16(0), 1);
    EXPECT_EQ(f.fpga[56], 1);
    ASSERT_EQ(h3340.SetTriggerMode(2), 1);
    EXPECT_EQ(f.fpga[185], 1);
    CSensorPid3310 h3310(&f);
    ASSERT_EQ(h3310.SetMirrorH(1), 1);
    // A horizontal mirror is recorded as orientation 2.
    EXPECT_EQ(h3310.m_Params.nOrientation, 2);
    EXPECT_EQ(h3310.IsDefectCorrectionSupported(), 1);
    f.answer = 0;
    EXPECT_EQ(h3330.SetBitMode16(0), 0);
    // A failed depth write leaves the recorded 16 bits in place.
    EXPECT_EQ(h3330.m_Params.nBitsPerPixel, 16);
    EXPECT_EQ(h3340.SetTriggerMode(0), 0);
}

}  // namespace
