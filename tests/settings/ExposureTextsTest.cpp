// The number and text rules of the exposure and defect-correction parts, without windows.
#include <gtest/gtest.h>

#include <string>

#include "settings/PartsDefectPixelCorrectionDlg.h"
#include "settings/PartsExposureDlg.h"
#include "settings/PartsExposureUnitDlg.h"

namespace {
using U = CPartsExposureUnitDlg;

// Seconds stay in seconds only above 1: exactly 1 becomes 1000 ms, 0.001 becomes 1 ms, anything
// below 1 ms goes to microseconds down to 0.000001, and below that to nanoseconds, where 0 also
// lands.
TEST(ExposureUnit, UnitOfExposureAndSplitAtTheThresholds) {
    const struct {
        double seconds;
        int unit;
        double number;
    } cases[] = {
        {60, U::kSeconds, 60},          {1.0000001, U::kSeconds, 1.0000001}, {1, U::kMilliseconds, 1000},
        {0.001, U::kMilliseconds, 1},   {0.015625, U::kMilliseconds, 15.625}, {0.000999, U::kMicroseconds, 999},
        {0.000001, U::kMicroseconds, 1}, {0.00001, U::kMicroseconds, 10},   {0.0000009, U::kNanoseconds, 900},
        {0, U::kNanoseconds, 0},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(U::UnitOfExposure(c.seconds), c.unit) << c.seconds;
        // Starts at -1, so a split that never writes the unit fails the check below.
        int unit = -1;
        // The tolerance grows with the number: for 1000 ms it is 1e-9 × 1001, about 1e-6.
        EXPECT_NEAR(U::SplitExposure(c.seconds, &unit), c.number, 1e-9 * (1 + c.number)) << c.seconds;
        EXPECT_EQ(unit, c.unit) << c.seconds;
    }
}

// 16.5 shows three decimals and 0.0005 six; whole numbers show none, and 1.0000001 prints as "1".
TEST(ExposureUnit, EditTextShowsThreeOrSixDecimalsOnlyForAFraction) {
    const struct {
        double value;
        const wchar_t* text;
    } cases[] = {{16.5, L"16.500"}, {0.0005, L"0.000500"}, {100, L"100"}, {15.625, L"15.625"},
                 {15625, L"15625"}, {1.0000001, L"1"},     {0, L"0"}};
    for (const auto& c : cases) EXPECT_EQ(U::EditText(c.value), c.text) << c.value;
}

// The first argument counts tenths of a millisecond: 100 gives 10.0 msec, or 1/100 sec. 9000 is
// exactly 900 ms and stays in msec; 9001 passes nine tenths of a second and switches to 0.9sec.
// Language 1 is English, 0 Japanese; the third argument separates the two parts.
TEST(ExposureTime, TextSwitchesToSecondsAboveNineTenths) {
    EXPECT_EQ(CPartsExposureDlg::ExposureTimeText(9000, 1, L"\t"), L"1/1.11sec\t900.0msec");
    EXPECT_EQ(CPartsExposureDlg::ExposureTimeText(9001, 1, L"\t"), L"1/1.11sec\t0.9sec");
    EXPECT_EQ(CPartsExposureDlg::ExposureTimeText(100, 1, L"\t"), L"1/100.00sec\t10.0msec");
    EXPECT_EQ(CPartsExposureDlg::ExposureTimeText(100, 0, L"  "), L"1/100.00秒  10.0ミリ秒");
    EXPECT_EQ(CPartsExposureDlg::ExposureTimeText(20000, 0, L"\t"), L"1/0.50秒\t2.0秒");
    // No time for no exposure (the inverse of 0 s has no meaning).
    EXPECT_EQ(CPartsExposureDlg::ExposureTimeText(0, 1, L"\t"), L"");
}

// 20% of 65535 is 13107 and 60% is 39321; a level up to 20% is High, up to 60% Mid, above that
// Low. On 0..4095, 20% is 819. Levels are placed within min..max: on 1000..2000, 1100 is 10% in,
// so High.
TEST(DefectLevels, EntriesAtTwentyAndSixtyPercentAndBack) {
    using D = CPartsDefectPixelCorrectionDlg;
    const struct {
        unsigned level, min, max;
        int entry;
    } cases[] = {{13107, 0, 65535, D::kHigh}, {13108, 0, 65535, D::kMid}, {39321, 0, 65535, D::kMid},
                 {39322, 0, 65535, D::kLow},  {65535, 0, 65535, D::kLow}, {0, 0, 4095, D::kHigh},
                 {819, 0, 4095, D::kHigh},    {820, 0, 4095, D::kMid},    {1100, 1000, 2000, D::kHigh}};
    for (const auto& c : cases) EXPECT_EQ(D::EntryOfLevel(c.level, c.min, c.max), c.entry) << c.level;
    EXPECT_EQ(D::LevelOfEntry(D::kHigh, 0, 65535), 13107u);
    EXPECT_EQ(D::LevelOfEntry(D::kMid, 0, 65535), 39321u);
    EXPECT_EQ(D::LevelOfEntry(D::kLow, 0, 65535), 65535u);
    // An entry outside the three gives the maximum.
    EXPECT_EQ(D::LevelOfEntry(-1, 0, 4095), 4095u);
    EXPECT_EQ(D::LevelOfEntry(D::kHigh, 0, 4095), 819u);
    // Mid on 1000..2000 is 1000 + 60% of 1000, 1600.
    EXPECT_EQ(D::LevelOfEntry(D::kMid, 1000, 2000), 1600u);
    // Each entry's level falls back into the same entry.
    for (int entry : {D::kHigh, D::kMid, D::kLow})
        EXPECT_EQ(D::EntryOfLevel(D::LevelOfEntry(entry, 0, 65535), 0, 65535), entry);
}

}  // namespace
