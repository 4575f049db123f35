// Exposure and global gain of the camera record over every type code: which adapter routine is
// called with what part of the value, the read-back truncations, and the limits and defaults.
#include <gtest/gtest.h>

#include "CameraUnitFixture.h"

namespace {

// The exposure setter call of the text's table for a value of 0x12345 (low 16 bits 0x2345).
std::vector<std::string> ExposureSetCall(int code) {
    // 0x12345 is 74565 and needs 17 bits, so any code that keeps only the low 16 bits sends
    // 0x2345, which is 9029.
    const std::string whole = std::to_string(0x12345), low16 = std::to_string(0x2345);
    // Order matters: codes 80, 83 and 84 lie inside 44..99 and must be tried before it, and the
    // 7..11 truncation must be tried apart from the whole-value Usb3 codes.
    if (IsT2(code)) return {"T2::SetShutterTime " + whole};
    if (In(code, {{2, 6}, {12, 17}})) return {"Usb3::SetExposure " + whole};
    if (In(code, {{7, 11}})) return {"Usb3::SetExposure " + low16};
    if (code == 75 || code == 94 || code == 95) return {"Usb2::SetExposure " + low16};
    if (code == 80 || code == 83 || code == 84) return {"Usb2::SetExposureWithArg " + whole + " 0"};
    if (In(code, {{44, 99}})) return {"Usb2::SetExposure " + whole};
    // An empty list means the setter makes no call and should answer 0.
    return {};
}

// The gain setter call for a value of 0x1234 (low 8 bits 0x34).
std::vector<std::string> GainSetCall(int code) {
    // 0x1234 is 4660 and its low byte 0x34 is 52; code 73 adds 16 before wrapping to a byte, so
    // (4660 + 16) % 256 = 68.
    const std::string whole = std::to_string(0x1234), low8 = std::to_string(0x34);
    if (IsT2(code)) return {"T2::SetGain " + whole};
    // Unlike exposure, every Usb3 code 2..17 gets the whole gain value, with no truncation for
    // 7..11.
    if (In(code, {{2, 17}})) return {"Usb3::SetGain " + whole};
    // Codes 46, 73, 80, 83, 84, 94 and 95 all lie inside 44..99, so their special cases must come
    // before the catch-all Usb2 branch.
    if (code == 46 || code == 94 || code == 95) return {"Usb2::SetGain " + low8};
    if (code == 73) return {"Usb2::SetGain " + std::to_string((0x1234 + 16) % 256)};
    if (code == 80 || code == 83 || code == 84) return {"Usb2::SetGainWithArg " + whole + " 0"};
    if (In(code, {{44, 99}})) return {"Usb2::SetGain " + whole};
    return {};
}

}  // namespace

class CameraUnitExposureTest : public CameraUnitFixture {};

// Exposure and gain share one record per code; the Log() call after the exposure check empties the
// log so the gain calls are judged on their own.
TEST_F(CameraUnitExposureTest, SettersCallTheCodesRoutineWithTheRightPartOfTheValue) {
    for (int code : AllCodes()) {
        Make(code);
        Reply("T2::SetShutterTime", 7);
        Reply("Usb3::SetExposure", 7);
        Reply("Usb2::SetExposure", 7);
        Reply("Usb2::SetExposureWithArg", 7);
        const std::vector<std::string> exposureCall = ExposureSetCall(code);
        // The replies of 7 pass through the setter, so 7 proves the routine ran and 0 proves no
        // routine exists for the code.
        EXPECT_EQ(exposureCall.empty() ? 0 : 7, m_camera->SetExposure(0x12345)) << "code " << code;
        EXPECT_EQ(exposureCall, Log()) << "code " << code;

        // A different reply of 5 keeps a gain result from being mistaken for a leftover exposure
        // answer.
        Reply("T2::SetGain", 5);
        Reply("Usb3::SetGain", 5);
        Reply("Usb2::SetGain", 5);
        Reply("Usb2::SetGainWithArg", 5);
        const std::vector<std::string> gainCall = GainSetCall(code);
        EXPECT_EQ(gainCall.empty() ? 0 : 5, m_camera->SetGain(0x1234)) << "code " << code;
        EXPECT_EQ(gainCall, Log()) << "code " << code;
    }
}

TEST_F(CameraUnitExposureTest, ReadBackKeepsTheBitsOfEachCode) {
    for (int code : AllCodes()) {
        Make(code);
        Reply("T2::GetShutterTime", 0x12345);
        Reply("Usb3::GetExposure", 0x12345);
        Reply("Usb2::GetExposure", 0x12345);
        int expected = 0;
        // Codes 75, 94 and 95 truncate on write but give back the full 74565 on read; code 83
        // answers -1 without asking, and the other 44..99 codes keep only 0x2345 = 9029.
        if (IsT2(code) || In(code, {{2, 17}, {70, 72}}) || code == 75 || code == 94 || code == 95)
            expected = 0x12345;
        else if (code == 83)
            expected = -1;
        else if (In(code, {{44, 99}}))
            expected = 0x2345;
        EXPECT_EQ(expected, m_camera->GetExposure()) << "code " << code;

        Reply("T2::GetGain", 0x1234);
        Reply("Usb3::GetGain", 0x1234);
        Reply("Usb2::GetGain", 0x1234);
        int gain = 0;
        // Code 73 reads the low byte minus 16, 52 - 16 = 36; the listed codes keep only the byte
        // 52, and since they lie inside 44..99 they must be tested before the whole-value branch.
        if (code == 73)
            gain = 0x34 - 16;
        else if (In(code, {{44, 45}, {47, 55}, {67, 69}, {74, 74}, {76, 77}, {83, 83}, {91, 93}}))
            gain = 0x34;
        else if (IsT2(code) || In(code, {{2, 17}, {44, 99}}))
            gain = 0x1234;
        EXPECT_EQ(gain, m_camera->GetGain()) << "code " << code;
    }
}

TEST_F(CameraUnitExposureTest, Code73GainIsTheRegisterValueMinus16) {
    Make(73);
    // A gain of 10 goes to the register as 10 + 16 = 26, and reading 26 back gives 10.
    EXPECT_EQ(1, m_camera->SetGain(10));
    EXPECT_EQ(Calls({"Usb2::SetGain 26"}), Log());
    Reply("Usb2::GetGain", 26);
    EXPECT_EQ(10, m_camera->GetGain());
    // A negative gain wraps like the register byte rather than going negative.
    m_camera->SetGain(-20);
    // -20 + 16 = -4 wraps to 252 in a byte; this path also reads the gain first, so GetGain
    // appears in the log before the write.
    EXPECT_EQ(Calls({"Usb2::GetGain", "Usb2::SetGain 252"}), Log());
}

// Code 83 answers -1 for exposure with no adapter call, even though it has an adapter.
TEST_F(CameraUnitExposureTest, Code83ExposureReadsAsMinusOneWithoutAsking) {
    Make(83);
    EXPECT_EQ(-1, m_camera->GetExposure());
    EXPECT_TRUE(Log().empty());
}

TEST_F(CameraUnitExposureTest, LimitsAndDefaultsOfTheModels) {
    struct Row {
        int code, expMax, expMin, expDef, gainMax, gainMin, gainDef;
    };
    // Rows of the text's table.
    const Row rows[] = {
        {1, 0, 0, 0, 0, 0, 0},          {2, 16383, 1, 1970, 63, 0, 32},
        {5, 8192, 1, 2748, 127, 0, 100}, {6, 8191, 1, 600, 125, 1, 100},
        {7, 524, 2, 3, 1023, 0, 100},    {11, 2078, 2, 1024, 1023, 0, 360},
        {14, 1803, 1, 100, 1023, 0, 100}, {17, 4455, 1, 100, 1023, 0, 100},
        {44, 32767, 1, 480, 63, 0, 16},  {46, 65534, 1, 512, 255, 0, 0},
        {48, 32767, 0, 637, 11, 0, 0},   {49, 32767, 1, 637, 11, 0, 0},
        {59, 1014, 0, 1014, 1023, 0, 512}, {62, 32767, 1, 2048, 480, 0, 0},
        {75, 65535, 1, 0, 511, 0, 14},   {77, 249, 0, 1, 3, 0, 0},
        {79, 525, 11, 64, 1023, 0, 512}, {83, 7, 0, 0, 231, 0, 128},
        {90, 1083, 3, 64, 1023, 0, 800}, {92, 16383, 1, 1049, 63, 0, 14},
        {97, 1068, 8, 8, 1023, 0, 400},  {98, 2079, 2, 1370, 1023, 0, 256},
        {99, 2079, 2, 2, 1023, 0, 400},  {101, 0, 0, 0, 0, 0, 0},
        {103, 0, 0, 1000, 0, 0, 14},     {108, 0, 0, 1000, 0, 0, 14},
        {109, 0, 0, 1000, 0, 0, 512},    {111, 0, 0, 1000, 0, 0, 128},
        {113, 0, 0, 1000, 0, 0, 512},    {0, 0, 0, 0, 0, 0, 0},
        {114, 0, 0, 0, 0, 0, 0},
    };
    for (const Row& r : rows) {
        Make(r.code);
        EXPECT_EQ(r.expMax, m_camera->GetExposureMax()) << "code " << r.code;
        EXPECT_EQ(r.expMin, m_camera->GetExposureMin()) << "code " << r.code;
        EXPECT_EQ(r.expDef, m_camera->GetDefaultExposure()) << "code " << r.code;
        EXPECT_EQ(r.gainMax, m_camera->GetGainMax()) << "code " << r.code;
        EXPECT_EQ(r.gainMin, m_camera->GetGainMin()) << "code " << r.code;
        EXPECT_EQ(r.gainDef, m_camera->GetDefaultGain()) << "code " << r.code;
        // An empty log proves every one of these six answers comes from a constant, not from an
        // adapter routine.
        EXPECT_TRUE(Log().empty()) << "constants ask no adapter, code " << r.code;
    }
}

TEST_F(CameraUnitExposureTest, EveryCameraCodeHasConsistentConstantLimits) {
    // Every model with exposure has a range that holds its constant default (code 75's default 0
    // lies below its minimum, as the model states).
    for (int code = 2; code <= 99; ++code) {
        // T2 limits come from the head, and code 75's default sits below its minimum, so neither
        // fits the checks below.
        if (IsT2(code) || code == 75) continue;
        // Without an adapter, codes whose default comes from a model routine answer 0, which can
        // fall below the minimum; codes 69, 74 and 94 are therefore kept out of the exposure
        // default bounds.
        Make(code, false);
        const int max = m_camera->GetExposureMax(), min = m_camera->GetExposureMin();
        const int def = m_camera->GetDefaultExposure();
        EXPECT_GT(max, 0) << "code " << code;
        EXPECT_LE(min, max) << "code " << code;
        if (code != 69 && code != 74 && code != 94) {
            EXPECT_LE(min, def) << "code " << code;
            EXPECT_LE(def, max) << "code " << code;
        }
        EXPECT_GT(m_camera->GetGainMax(), 0) << "code " << code;
        EXPECT_LE(m_camera->GetGainMin(), m_camera->GetGainMax()) << "code " << code;
        if (code != 74) {
            EXPECT_LE(m_camera->GetDefaultGain(), m_camera->GetGainMax()) << code;
        }
    }
}

TEST_F(CameraUnitExposureTest, ModelDefaultsComeFromTheModelRoutine) {
    const struct {
        int code, gainDefault;
    } cases[] = {{69, 14}, {74, 33}, {94, 14}};
    for (const auto& c : cases) {
        Make(c.code);
        Reply("Usb2::GetDefaultExposure", 777);
        Reply("Usb2::GetDefaultGain", 33);
        EXPECT_EQ(777, m_camera->GetDefaultExposure()) << c.code;
        EXPECT_EQ(c.gainDefault, m_camera->GetDefaultGain()) << c.code;
    }
    // Without the adapter the routine cannot answer: 0.
    Make(74, false);
    // With no adapter the model routine cannot run, so both defaults fall back to 0.
    EXPECT_EQ(0, m_camera->GetDefaultExposure());
    EXPECT_EQ(0, m_camera->GetDefaultGain());
}

TEST_F(CameraUnitExposureTest, BinningHalvesTheExposureMaximumOfThreeDiskModels) {
    const struct {
        int code, unbinned, binned;
    } cases[] = {{14, 1803, 902}, {16, 3335, 1668}, {17, 4455, 2228}, {15, 2523, 2523}};
    for (const auto& c : cases) {
        Make(c.code);
        EXPECT_EQ(c.unbinned, m_camera->GetExposureMax()) << c.code;
        // The fifth argument of SetOutputSize switches the halving on, and passing 0 later
        // switches it off, so the maximum follows the last window set.
        m_camera->SetOutputSize(0, 0, 100, 100, 1, 0, GUID_NULL);
        EXPECT_EQ(c.binned, m_camera->GetExposureMax()) << c.code;
        m_camera->SetOutputSize(0, 0, 100, 100, 0, 0, GUID_NULL);
        EXPECT_EQ(c.unbinned, m_camera->GetExposureMax()) << c.code;
    }
}

TEST_F(CameraUnitExposureTest, T2CamerasAnswerThroughTheirAdapter) {
    Make(25);
    // Every limit and default of a T2 code comes from these head routines, so each expectation
    // below matches its reply exactly.
    Reply("T2::GetShutterTimeMax", 90000);
    Reply("T2::GetShutterTimeMin", 1);
    Reply("T2::GetShutterTimeDefault", 500);
    Reply("T2::GetGainMax", 48);
    Reply("T2::GetGainMin", 2);
    Reply("T2::GetGainDefault", 4);
    EXPECT_EQ(90000, m_camera->GetExposureMax());
    EXPECT_EQ(1, m_camera->GetExposureMin());
    EXPECT_EQ(500, m_camera->GetDefaultExposure());
    EXPECT_EQ(48, m_camera->GetGainMax());
    EXPECT_EQ(2, m_camera->GetGainMin());
    EXPECT_EQ(4, m_camera->GetDefaultGain());
    // The gain slot takes 16 bits.
    m_camera->SetGain(0x12345);
    std::vector<std::string> log = Log();
    // log.back() is used because the range queries above are still in the log; 0x12345 reaches the
    // head as its low 16 bits, 0x2345 = 9029.
    EXPECT_EQ("T2::SetGain " + std::to_string(0x2345), log.back());

    // Without its adapter a T2 code has no exposure or gain at all.
    Make(25, false);
    // Without its adapter a T2 code has no constants to fall back on, so every limit, setter and
    // read answers 0.
    EXPECT_EQ(0, m_camera->GetExposureMax());
    EXPECT_EQ(0, m_camera->GetDefaultExposure());
    EXPECT_EQ(0, m_camera->SetExposure(100));
    EXPECT_EQ(0, m_camera->GetGain());
}

TEST_F(CameraUnitExposureTest, ExposureInSecondsOnlyOnT2Heads) {
    Make(30);
    Reply("T2::IsExposureExSupported", 1);
    Reply("T2::SetExposureEx", 0);  // a head without a seconds mode answers 0
    EXPECT_EQ(1, m_camera->IsExposureExSupported());
    EXPECT_EQ(0, m_camera->SetExposureEx(2.5));
    // 2.5 seconds reaches the head as 2500, so the value is multiplied by 1000; the setter answers
    // the head's reply of 0.
    EXPECT_EQ(Calls({"T2::IsExposureExSupported", "T2::SetExposureEx 2500"}), Log());

    // Probes codes on either side of the T2 range, plus unknown ones, to show that no other family
    // asks anything or supports the seconds mode.
    for (int code : {1, 17, 44, 99, 100, 110}) {
        Make(code);
        EXPECT_EQ(0, m_camera->IsExposureExSupported()) << code;
        EXPECT_EQ(0, m_camera->SetExposureEx(3.0)) << code;
        EXPECT_TRUE(Log().empty()) << code;
    }
    Make(30, false);
    EXPECT_EQ(0, m_camera->IsExposureExSupported());
    EXPECT_EQ(0, m_camera->SetExposureEx(1.0));
}
