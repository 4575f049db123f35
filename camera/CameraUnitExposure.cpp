// Exposure and global gain of CCameraUnit. A T2 camera with its adapter answers through the T2
// adapter; every other code goes by the tables below: which codes call their model's routine, what
// part of the value reaches it, and the constant limits and defaults of each model.
#include <climits>
#include <cstdint>

#include "camera/CameraAdapterFactory.h"
#include "camera/CameraCodeSet.h"
#include "camera/CameraUnit.h"
#include "camera/t2/TavrelU3T2Base.h"
#include "camera/usb2/QVMSdkLib.h"
#include "camera/usb2/disk/DiskModelCalls.h"
#include "camera/usb2/disk/TavrelUSB3Lib.h"

namespace {

// A mask that keeps every bit, for rows whose value passes unchanged.
constexpr uint32_t kWhole = 0xFFFFFFFFu;

// (value + add) & mask in unsigned arithmetic, so that no value overflows.
int Keep(int value, uint32_t mask, int add = 0) {
    // Adding in uint32_t wraps modulo 2^32 instead of overflowing a signed int, and the mask then
    // trims the sum. Example: value 10, add 16 and mask 0xFF give 26.
    const uint32_t sum = static_cast<uint32_t>(value) + static_cast<uint32_t>(add);
    return static_cast<int>(sum & mask);
}

// A setter row: the value reaching the model is (value + add) & mask; withArg models take a second
// argument 0.
struct SetterRow {
    CameraCodeSet codes;
    uint32_t mask;
    // Added before masking; only the gain row of code 73 uses a nonzero add.
    int add;
    // On the USB 2.0 path this selects SetExposureWithArg or SetGainWithArg, with 0 as the second
    // argument. The disk-class path returns before this flag is read.
    bool withArg;
};

// Each code appears in at most one row. Codes in no row (1, 18 to 43 and 100 to 113) answer 0
// without a call. The 0xFFFF rows send only the low 16 bits, so 70000 reaches the model as 4464.
constexpr SetterRow kExposureSetters[] = {
    {{{2, 6}, {12, 17}}, kWhole, 0, false},
    {{{7, 11}}, 0xFFFF, 0, false},
    {{{44, 74}, {76, 79}, 81, 82, {85, 93}, {96, 99}}, kWhole, 0, false},
    {{75, 94, 95}, 0xFFFF, 0, false},
    {{80, 83, 84}, kWhole, 0, true},
};

// Setting the gain of code 73 to 10 sends (10 + 16) & 0xFF = 26, and kGainReaders turns a read of
// 26 back into 10.
constexpr SetterRow kGainSetters[] = {
    {{{2, 17}}, kWhole, 0, false},
    {{44, 45, {47, 72}, {74, 79}, 81, 82, {85, 93}, {96, 99}}, kWhole, 0, false},
    {{80, 83, 84}, kWhole, 0, true},
    {{46, 94, 95}, 0xFF, 0, false},
    // The gain of code 73 is its register value minus 16.
    {{73}, 0xFF, 16, false},
};

// A read-back row: the answer is (read & mask) + add. The first row holding the code applies.
struct ReaderRow {
    CameraCodeSet codes;
    uint32_t mask;
    // The reading is masked first and add is applied after, so the answer can fall below zero.
    int add;
};

// Order matters here. Codes 70 to 72, 75, 94 and 95 also lie in the second row, but they take the
// first, whole-value row. Code 83 is in neither row because GetExposure answers it before the
// lookup.
constexpr ReaderRow kExposureReaders[] = {
    {{{2, 17}, {70, 72}, 75, 94, 95}, kWhole, 0},
    {{{44, 82}, {84, 99}}, 0xFFFF, 0},
};

// Code 73 matches the first row before the second: a read of 26 gives 10, and a read of 5 gives
// -11. Code 46 and codes 2 to 17 fall through to the last row and keep 16 bits.
constexpr ReaderRow kGainReaders[] = {
    {{73}, 0xFF, -16},
    {{44, 45, {47, 55}, {67, 69}, 73, 74, 76, 77, 83, {91, 93}}, 0xFF, 0},
    {{{2, 17}, {44, 99}}, 0xFFFF, 0},
};

constexpr int kExposureOfCode83 = -1;

// Limits and defaults. kFromModel: the model's own routine answers (GetDefaultExposure or
// GetDefaultGain of the adapter).
constexpr int kFromModel = INT_MIN;

struct LimitRow {
    CameraCodeSet codes;
    int exposureMax, exposureMin, exposureDefault;
    int gainMax, gainMin, gainDefault;
};

// Every code from 1 to 113 has exactly one row; a code past that range finds none, and each limit
// getter then answers 0. kFromModel appears only in the default columns (exposure of codes 69, 74
// and 94, gain of code 74), so the maximum and minimum getters return their column as it stands.
constexpr LimitRow kLimits[] = {
    // codes             exp max  min  default     gain max  min  default
    {{1},                0,       0,   0,          0,        0,   0},
    {{2},                16383,   1,   1970,       63,       0,   32},
    {{3},                16383,   1,   1970,       63,       0,   16},
    {{4},                8191,    1,   2600,       127,      0,   32},
    {{5},                8192,    1,   2748,       127,      0,   100},
    {{6},                8191,    1,   600,        125,      1,   100},
    {{7},                524,     2,   3,          1023,     0,   100},
    {{8},                1068,    8,   8,          1023,     0,   512},
    {{9},                1058,    1,   512,        1023,     0,   256},
    {{10},               1251,    2,   2,          1023,     0,   100},
    {{11},               2078,    2,   1024,       1023,     0,   360},
    {{12},               4453,    2,   2,          1023,     0,   100},
    {{13},               1267,    1,   1,          1023,     0,   100},
    {{14},               1803,    1,   100,        1023,     0,   100},
    {{15},               2523,    1,   1,          511,      0,   100},
    {{16},               3335,    1,   100,        1023,     0,   100},
    {{17},               4455,    1,   100,        1023,     0,   100},
    {{{18, 43}},         0,       0,   0,          0,        0,   0},  // T2 code without adapter
    {{44},               32767,   1,   480,        63,       0,   16},
    {{45},               16383,   1,   1049,       63,       0,   14},
    {{46},               65534,   1,   512,        255,      0,   0},
    {{47},               8512,    1,   1049,       15,       0,   11},
    {{48},               32767,   0,   637,        11,       0,   0},
    {{49},               32767,   1,   637,        11,       0,   0},
    {{50},               16383,   1,   1561,       63,       0,   14},
    {{51},               16383,   1,   1970,       63,       0,   14},
    {{52},               8191,    1,   2600,       127,      0,   32},
    {{53},               16383,   1,   2600,       127,      0,   64},
    {{54},               16383,   1,   1200,       127,      0,   32},
    {{55},               16383,   1,   960,        127,      0,   32},
    {{56, 57},           1074,    8,   8,          1023,     0,   512},
    {{58},               1070,    3,   3,          1023,     0,   512},
    {{59},               1014,    0,   1014,       1023,     0,   512},
    {{60},               524,     2,   2,          1023,     0,   310},
    {{61},               8191,    1,   960,        119,      0,   40},
    {{62},               32767,   1,   2048,       480,      0,   0},
    {{63},               32767,   1,   1561,       480,      0,   0},
    {{64},               1252,    2,   2,          1023,     0,   512},
    {{65},               1003,    3,   3,          1023,     0,   512},
    {{66},               2078,    2,   2,          1023,     0,   310},
    {{67},               16383,   1,   1049,       63,       0,   14},
    {{68},               16383,   1,   1049,       63,       0,   14},
    {{69},               16383,   1,   kFromModel, 63,       0,   14},
    {{70},               16383,   1,   1970,       63,       0,   14},
    {{71},               8191,    1,   2600,       127,      0,   32},
    {{72},               8191,    1,   2600,       127,      0,   64},
    {{73},               32767,   1,   480,        63,       0,   16},
    {{74},               2047,    1,   kFromModel, 63,       0,   kFromModel},
    {{75},               65535,   1,   0,          511,      0,   14},
    {{76},               65535,   0,   1232,       255,      0,   32},
    {{77},               249,     0,   1,          3,        0,   0},
    {{78},               524,     0,   0,          511,      0,   0},
    {{79},               525,     11,  64,         1023,     0,   512},
    {{80},               1067,    0,   0,          255,      0,   128},
    {{81},               1068,    8,   8,          1023,     0,   512},
    {{82},               1023,    0,   6,          511,      0,   0},
    {{83},               7,       0,   0,          231,      0,   128},
    {{84},               1057,    0,   256,        1023,     0,   256},
    {{85},               1013,    1,   1013,       1023,     0,   512},
    {{86},               1068,    8,   8,          1023,     0,   600},
    {{87},               1252,    2,   2,          1023,     0,   512},
    {{88},               2079,    2,   64,         1023,     0,   256},
    {{89},               1083,    3,   64,         1023,     0,   144},
    {{90},               1083,    3,   64,         1023,     0,   800},
    {{{91, 93}},         16383,   1,   1049,       63,       0,   14},
    {{94},               16383,   1,   kFromModel, 63,       0,   14},
    {{95},               8191,    1,   2600,       127,      0,   64},
    {{96, 97},           1068,    8,   8,          1023,     0,   400},
    {{98},               2079,    2,   1370,       1023,     0,   256},
    {{99},               2079,    2,   2,          1023,     0,   400},
    {{{100, 102}},       0,       0,   0,          0,        0,   0},
    {{{103, 108}},       0,       0,   1000,       0,        0,   14},
    {{109, 110},         0,       0,   1000,       0,        0,   512},
    {{111},              0,       0,   1000,       0,        0,   128},
    {{112, 113},         0,       0,   1000,       0,        0,   512},
};

// Disk-class models whose exposure maximum halves while the capture window bins.
struct BinnedRow {
    CameraCodeSet codes;
    // Replaces exposureMax only while GetBinningMode reports nonzero. Each value is the unbinned
    // maximum halved and rounded up: 3335 for code 16 gives 1668.
    int exposureMax;
};
constexpr BinnedRow kBinnedExposureMax[] = {
    {{14}, 902},
    {{16}, 1668},
    {{17}, 2228},
};

// Null for a code with no row, and every caller then answers 0.
const LimitRow* LimitsOf(int type) { return FindCodeRow(kLimits, type); }

}  // namespace

// A T2 camera with its adapter gets the value untouched. For other codes the row decides the mask
// and the argument form, and a code with no row answers 0 before any adapter is looked at.
int CCameraUnit::SetExposure(int exposure) {
    if (IsT2Present()) return m_pT2Camera->SetShutterTime(exposure);
    const SetterRow* row = FindCodeRow(kExposureSetters, m_Type);
    if (!row) return 0;
    const int value = Keep(exposure, row->mask, row->add);
    if (IsDiskUsb3TypeCode(m_Type))
        return CallDiskModel(CurrentDiskModelCalls(m_Type), &DiskModelCalls::setExposure, m_pUsb3Camera, value);
    if (!m_pUsb2Camera) return 0;
    return row->withArg ? m_pUsb2Camera->SetExposureWithArg(value, 0)
                        : m_pUsb2Camera->SetExposure(value);
}

int CCameraUnit::SetGain(int gain) {
    // The T2 adapter takes only the low 16 bits as an unsigned short: 70000 becomes 4464, and -1
    // becomes 65535.
    if (IsT2Present()) return m_pT2Camera->SetGain(static_cast<unsigned short>(gain & 0xFFFF));
    const SetterRow* row = FindCodeRow(kGainSetters, m_Type);
    if (!row) return 0;
    const int value = Keep(gain, row->mask, row->add);
    if (IsDiskUsb3TypeCode(m_Type))
        return CallDiskModel(CurrentDiskModelCalls(m_Type), &DiskModelCalls::setGain, m_pUsb3Camera, value);
    if (!m_pUsb2Camera) return 0;
    return row->withArg ? m_pUsb2Camera->SetGainWithArg(value, 0) : m_pUsb2Camera->SetGain(value);
}

// Answers 0 when the code has no reader row, when the USB 2.0 adapter is missing, or when the disk
// read call returns false.
int CCameraUnit::GetExposure() {
    if (IsT2Present()) return m_pT2Camera->GetShutterTime();
    // Code 83 answers kExposureOfCode83 before the table and before any adapter is asked.
    if (m_Type == 83) return kExposureOfCode83;
    const ReaderRow* row = FindCodeRow(kExposureReaders, m_Type);
    if (!row) return 0;
    int read = 0;
    if (IsDiskUsb3TypeCode(m_Type)) {
        if (!CallDiskModel(CurrentDiskModelCalls(m_Type), &DiskModelCalls::getExposure, m_pUsb3Camera, &read))
            return 0;
    } else {
        if (!m_pUsb2Camera) return 0;
        read = m_pUsb2Camera->GetExposure();
    }
    // Mask first, then add. Both exposure rows use add 0, so a 0xFFFF row keeps only the low 16
    // bits of the reading.
    return Keep(read, row->mask) + row->add;
}

// Unlike GetExposure, the disk-class call here returns the gain itself rather than a success flag.
// The adapter pointer is therefore checked first, and the result goes straight into the mask.
int CCameraUnit::GetGain() {
    if (IsT2Present()) return m_pT2Camera->GetGain();
    const ReaderRow* row = FindCodeRow(kGainReaders, m_Type);
    if (!row) return 0;
    int read = 0;
    if (IsDiskUsb3TypeCode(m_Type)) {
        if (!m_pUsb3Camera) return 0;
        read = CallDiskModel(CurrentDiskModelCalls(m_Type), &DiskModelCalls::getGain, m_pUsb3Camera);
    } else {
        if (!m_pUsb2Camera) return 0;
        read = m_pUsb2Camera->GetGain();
    }
    return Keep(read, row->mask) + row->add;
}

// The binned maximum needs a kBinnedExposureMax row and the disk-class adapter in a nonzero
// binning mode; in every other case the kLimits maximum stands.
int CCameraUnit::GetExposureMax() {
    if (IsT2Present()) return m_pT2Camera->GetShutterTimeMax();
    const LimitRow* row = LimitsOf(m_Type);
    if (!row) return 0;
    if (const BinnedRow* binned = FindCodeRow(kBinnedExposureMax, m_Type)) {
        if (m_pUsb3Camera && m_pUsb3Camera->GetBinningMode() != 0) return binned->exposureMax;
    }
    return row->exposureMax;
}

int CCameraUnit::GetExposureMin() {
    if (IsT2Present()) return m_pT2Camera->GetShutterTimeMin();
    const LimitRow* row = LimitsOf(m_Type);
    return row ? row->exposureMin : 0;
}

// Codes 69, 74 and 94 have kFromModel here, so they ask the USB 2.0 model and answer 0 when it is
// missing.
int CCameraUnit::GetDefaultExposure() {
    if (IsT2Present()) return m_pT2Camera->GetShutterTimeDefault();
    const LimitRow* row = LimitsOf(m_Type);
    if (!row) return 0;
    if (row->exposureDefault != kFromModel) return row->exposureDefault;
    return m_pUsb2Camera ? m_pUsb2Camera->GetDefaultExposure() : 0;
}

int CCameraUnit::GetGainMax() {
    if (IsT2Present()) return m_pT2Camera->GetGainMax();
    const LimitRow* row = LimitsOf(m_Type);
    return row ? row->gainMax : 0;
}

int CCameraUnit::GetGainMin() {
    if (IsT2Present()) return m_pT2Camera->GetGainMin();
    const LimitRow* row = LimitsOf(m_Type);
    return row ? row->gainMin : 0;
}

// Only code 74 asks the model for its default gain.
int CCameraUnit::GetDefaultGain() {
    if (IsT2Present()) return m_pT2Camera->GetGainDefault();
    const LimitRow* row = LimitsOf(m_Type);
    if (!row) return 0;
    if (row->gainDefault != kFromModel) return row->gainDefault;
    return m_pUsb2Camera ? m_pUsb2Camera->GetDefaultGain() : 0;
}

// Only a T2 camera with its adapter can report or take the extended exposure; every other code
// answers 0 without a call.
int CCameraUnit::IsExposureExSupported() {
    return IsT2Present() ? m_pT2Camera->IsExposureExSupported() : 0;
}

int CCameraUnit::SetExposureEx(double seconds) {
    return IsT2Present() ? m_pT2Camera->SetExposureEx(seconds) : 0;
}
