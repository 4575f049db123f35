// The common head accessors: each getter reports its word of the parameter record and returns 1.
#include <gtest/gtest.h>

#include "camera/t2/heads/SensorCommon.h"

namespace {

using Getter = int (CSensorCommon::*)(int*);

// A getter as a member-function pointer, paired with a pointer to the SensorParams word it should
// report.
struct Case {
    const char* name;
    Getter getter;
    int32_t SensorParams::*word;
};

const Case kGetters[] = {
    {"GetExposureTime", &CSensorCommon::GetExposureTime, &SensorParams::nExposure},
    {"GetGain", &CSensorCommon::GetGain, &SensorParams::nGain},
    {"GetColorGainR", &CSensorCommon::GetColorGainR, &SensorParams::nColorGainR},
    {"GetColorGainG1", &CSensorCommon::GetColorGainG1, &SensorParams::nColorGainG1},
    {"GetColorGainG2", &CSensorCommon::GetColorGainG2, &SensorParams::nColorGainG2},
    {"GetColorGainB", &CSensorCommon::GetColorGainB, &SensorParams::nColorGainB},
    {"GetExposureTimeMin", &CSensorCommon::GetExposureTimeMin, &SensorParams::nExposureMin},
    {"GetExposureTimeMax", &CSensorCommon::GetExposureTimeMax, &SensorParams::nExposureMax},
    {"GetExposureTimeDefault", &CSensorCommon::GetExposureTimeDefault, &SensorParams::nExposureDefault},
    {"GetGainMin", &CSensorCommon::GetGainMin, &SensorParams::nGainMin},
    {"GetGainMax", &CSensorCommon::GetGainMax, &SensorParams::nGainMax},
    {"GetGainDefault", &CSensorCommon::GetGainDefault, &SensorParams::nGainDefault},
    {"GetColorGainMin", &CSensorCommon::GetColorGainMin, &SensorParams::nColorGainMin},
    {"GetColorGainMax", &CSensorCommon::GetColorGainMax, &SensorParams::nColorGainMax},
    {"GetColorGainDefault", &CSensorCommon::GetColorGainDefault, &SensorParams::nColorGainDefault},
    {"GetShutterTime", &CSensorCommon::GetShutterTime, &SensorParams::nShutter},
    {"GetShutterTimeMin", &CSensorCommon::GetShutterTimeMin, &SensorParams::nShutterMin},
    {"GetShutterTimeMax", &CSensorCommon::GetShutterTimeMax, &SensorParams::nShutterMax},
    {"GetShutterTimeDefault", &CSensorCommon::GetShutterTimeDefault, &SensorParams::nShutterDefault},
    {"GetMirrorV", &CSensorCommon::GetMirrorV, &SensorParams::nMirrorV},
    {"GetMirrorH", &CSensorCommon::GetMirrorH, &SensorParams::nMirrorH},
};

// Every word holds its own number, so a getter that reads the wrong word shows.
void Number(SensorParams& p) {
    // The record is treated as kSensorParamWords consecutive int32 words. Word i gets 1000 + i, so
    // word 2 holds 1002.
    auto* words = reinterpret_cast<int32_t*>(&p);
    for (int i = 0; i < kSensorParamWords; ++i) words[i] = 1000 + i;
}

// Two calls must agree with each other and with the word, which shows a getter neither reads the
// wrong word nor changes the record.
TEST(SensorCommon, EachGetterReportsItsWordWithoutChangingTheRecord) {
    CSensorCommon head;
    Number(head.m_Params);
    for (const Case& c : kGetters) {
        int first = -1, second = -1;
        EXPECT_EQ((head.*c.getter)(&first), 1) << c.name;
        EXPECT_EQ((head.*c.getter)(&second), 1) << c.name;
        EXPECT_EQ(first, head.m_Params.*c.word) << c.name;
        EXPECT_EQ(second, first) << c.name;
        // A null output pointer is accepted and still returns 1.
        EXPECT_EQ((head.*c.getter)(nullptr), 1) << c.name;
    }
}

// A default-built head reports a colour gain minimum of 0 and returns 1.
TEST(SensorCommon, AnEmptyColourGroupStillReportsSupport) {
    CSensorCommon head;
    int value = -1;
    EXPECT_EQ(head.GetColorGainMin(&value), 1);
    EXPECT_EQ(value, 0);
}

// The second SensorCommonForm field decides whether binning is reported. With it set, b gets the
// record's 3; without it, b gets 0 although the record still holds 3.
TEST(SensorCommon, WindowInArgumentOrderWithOrWithoutBinning) {
    struct Case {
        bool binning;
        int expected;
    };
    for (const Case c : {Case{true, 3}, Case{false, 0}}) {
        CSensorCommon head(nullptr, 0, SensorCommonForm{true, c.binning});
        head.m_Params.nWindowX = 10;
        head.m_Params.nWindowY = 20;
        head.m_Params.nWindowWidth = 640;
        head.m_Params.nWindowHeight = 480;
        head.m_Params.nBinning = 3;
        int x = 0, w = 0, y = 0, h = 0, b = -1;
        EXPECT_EQ(head.GetWindow(&x, &w, &y, &h, &b), 1);
        EXPECT_EQ((std::vector<int>{x, w, y, h, b}), (std::vector<int>{10, 640, 20, 480, c.expected}));
    }
}

// The first form field decides only the return value, 1 or 0. The mode is written to the output
// either way.
TEST(SensorCommon, TriggerModeInBothForms) {
    for (bool reported : {true, false}) {
        CSensorCommon head(nullptr, 0, SensorCommonForm{reported, true});
        head.m_nTriggerMode = 2;
        int mode = -1;
        EXPECT_EQ(head.GetTriggerMode(&mode), reported ? 1 : 0);
        EXPECT_EQ(mode, 2) << "written in both forms";
    }
}

}  // namespace
