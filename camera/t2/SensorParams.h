// The parameter record of a T2 head driver: 94 signed 32-bit words holding the head's geometry,
// ranges, current values and support flags. The adapter reads the geometry words directly, the
// heads keep the rest, and GetParameters copies the whole record to a caller. A double occupies
// two consecutive words (copied in and out through WordPair, so the record keeps 4-byte words on
// both targets). Words without a name here are head-specific and stay zero unless a head sets them.
#pragma once
#include <cstddef>
#include <cstdint>
#include <cstring>

// Two consecutive words of the record holding one double.
struct WordPair {
    int32_t words[2];

    double Get() const {
        double value;
        std::memcpy(&value, words, sizeof(value));
        return value;
    }
    void Set(double value) { std::memcpy(words, &value, sizeof(value)); }
};
static_assert(sizeof(WordPair) == 8 && sizeof(double) == 8, "a double fills two words");

struct SensorParams {
    int32_t nSensorWidth;        // 0: largest image width
    int32_t nSensorHeight;       // 1: largest height (line sensors: most lines per frame)
    int32_t nOriginX;            // 2: default window origin
    int32_t nOriginY;            // 3
    int32_t nDefaultWidth;       // 4: default window size
    int32_t nDefaultHeight;      // 5
    int32_t nAttribute6;         // 6: reported by the adapter unchanged
    int32_t nAttribute7;         // 7
    int32_t nWindowX;            // 8: current window
    int32_t nWindowY;            // 9
    int32_t nWindowWidth;        // 10
    int32_t nWindowHeight;       // 11
    int32_t nLineLength;         // 12: pixels per line with blanking
    int32_t nFrameLength;        // 13: lines per frame with blanking
    int32_t nBinning;            // 14: 0 none, 1, 2
    int32_t nDefaultBinning;     // 15
    int32_t nAttribute16;        // 16
    int32_t nTrigger;            // 17
    int32_t nTriggerDefault;     // 18
    int32_t bTriggerSupported;   // 19
    int32_t nGainMin;            // 20
    int32_t nGainMax;            // 21
    int32_t nGain;               // 22
    int32_t nGainDefault;        // 23
    int32_t bGainSupported;      // 24
    int32_t nExposureMin;        // 25: exposure in sensor lines
    int32_t nExposureMax;        // 26
    int32_t nExposure;           // 27
    int32_t nExposureDefault;    // 28
    int32_t bExposureSupported;  // 29
    int32_t nColorGainMin;       // 30: range shared by the four channels
    int32_t nColorGainMax;       // 31
    int32_t nColorGainR;         // 32
    int32_t nColorGainDefault;   // 33
    int32_t bColorGainSupported; // 34
    int32_t nWord35;             // 35, 36, 38, 39: the first green channel's group
    int32_t nWord36;
    int32_t nColorGainG1;        // 37
    int32_t nWord38;
    int32_t nWord39;
    int32_t nWord40;             // 40, 41, 43, 44: the second green channel's group
    int32_t nWord41;
    int32_t nColorGainG2;        // 42
    int32_t nWord43;
    int32_t nWord44;
    int32_t nWord45;             // 45, 46, 48, 49: the blue channel's group
    int32_t nWord46;
    int32_t nColorGainB;         // 47
    int32_t nWord48;
    int32_t nWord49;
    int32_t nShutterMin;         // 50: exposure in 0.1 ms
    int32_t nShutterMax;         // 51
    int32_t nShutter;            // 52
    int32_t nShutterDefault;     // 53
    int32_t bShutterSupported;   // 54
    int32_t nPgaMin;             // 55: amplifier index range
    int32_t nPgaMax;             // 56
    int32_t bPgaSupported;       // 57
    int32_t nPgaLow;             // 58
    int32_t nPgaLowDefault;      // 59
    int32_t nPgaHigh;            // 60
    int32_t nPgaHighDefault;     // 61
    int32_t nBlackMin;           // 62
    int32_t nBlackMax;           // 63
    int32_t nBlack;              // 64
    int32_t nBlackDefault;       // 65
    int32_t bBlackSupported;     // 66
    int32_t bAutoBlackSupported; // 67
    int32_t nAutoBlack;          // 68
    int32_t nWord69;             // 69
    WordPair dExposureExMin;     // 70, 71: exposure in seconds
    WordPair dExposureExMax;     // 72, 73
    WordPair dExposureEx;        // 74, 75
    WordPair dExposureExDefault; // 76, 77
    int32_t bExposureExSupported;  // 78
    int32_t nWord79;             // 79 to 83
    int32_t nWord80;
    int32_t nWord81;
    int32_t nWord82;
    int32_t nWord83;
    int32_t nMirrorV;            // 84: vertical flip
    int32_t nMirrorVDefault;     // 85
    int32_t bMirrorVSupported;   // 86
    int32_t nMirrorH;            // 87: horizontal mirror
    int32_t nMirrorHDefault;     // 88
    int32_t bMirrorHSupported;   // 89
    int32_t nBitsPerPixel;       // 90: 8 or 16
    int32_t nPixelClock;         // 91: kHz
    int32_t nOrientation;        // 92: 1 as read, 2 mirrored, 3 flipped, 4 both
    int32_t nBinningCaps;        // 93
};

inline constexpr int kSensorParamWords = 94;
static_assert(sizeof(SensorParams) == kSensorParamWords * sizeof(int32_t),
              "the parameter record is 94 words");
static_assert(offsetof(SensorParams, nBinning) == 14 * 4 && offsetof(SensorParams, nGain) == 22 * 4 &&
                  offsetof(SensorParams, nColorGainG1) == 37 * 4 &&
                  offsetof(SensorParams, nColorGainG2) == 42 * 4 &&
                  offsetof(SensorParams, nColorGainB) == 47 * 4 &&
                  offsetof(SensorParams, nBlack) == 64 * 4 &&
                  offsetof(SensorParams, dExposureExMin) == 70 * 4 &&
                  offsetof(SensorParams, bExposureExSupported) == 78 * 4 &&
                  offsetof(SensorParams, nMirrorV) == 84 * 4 &&
                  offsetof(SensorParams, nMirrorH) == 87 * 4 &&
                  offsetof(SensorParams, nOrientation) == 92 * 4 &&
                  offsetof(SensorParams, nBinningCaps) == 93 * 4,
              "each word sits at its number");

