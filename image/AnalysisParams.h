// Parameter block of the image analysis (kind 7): inputs (sample layout, gradient kernels,
// magnitude and level windows) and the results the entries accumulate into it.
#pragma once
#include <cstdint>
#include "image/ImageDesc.h"

// Level window, running sums and means of the mean-level measurement.
struct LevelStats {
    double dSum;            // levels counted
    double dChannelSum[3];  // bytes 0, 1, 2 of 24-bpp pixels
    int32_t nCount;         // pixels counted
    int32_t nMean;
    int32_t nChannelMean[3];
    double dMean;
    double dChannelMean[3];
    int32_t nMin;  // level window, both bounds inclusive
    int32_t nMax;
};
static_assert(sizeof(LevelStats) == 96);

struct AnalysisParams : ImgParams {
    int32_t nReserved;
    int32_t nBits;        // significant bits of 16-bpp samples
    int32_t bLsbAligned;  // 16-bpp samples hold their value in the low (1) or high (0) bits
    int32_t kernelX[9];   // gradient kernels, row by row
    int32_t kernelY[9];
    float fMagMin;  // magnitudes strictly between these are counted
    float fMagMax;
    float fMagSum;  // results of the focus measurement
    int32_t nMagCount;
    int32_t nFocusValue;  // mean magnitude, truncated
    float fMagMean;
    LevelStats meanStats;   // mean-level window and results
    LevelStats spareStats;  // same layout, read by nothing
    int32_t* pHistogram;    // caller's histogram array

    AnalysisParams() { Init(); }
    // Fresh sums and the default settings: 10 bits LSB-aligned, Sobel kernels, window 50..256.
    void Init() {
        nSize = static_cast<int32_t>(sizeof(AnalysisParams));
        nKind = PARAM_KIND_ANALYSIS;
        bFlip = 0;
        nReserved = 0;
        nBits = 10;
        bLsbAligned = 1;
        static constexpr int32_t kSobelX[9] = {-1, 0, 1, -2, 0, 2, -1, 0, 1};
        static constexpr int32_t kSobelY[9] = {-1, -2, -1, 0, 0, 0, 1, 2, 1};
        for (int k = 0; k < 9; ++k) kernelX[k] = kSobelX[k], kernelY[k] = kSobelY[k];
        fMagMin = 50.0f;
        fMagMax = 256.0f;
        fMagSum = 0.0f;
        nMagCount = 0;
        nFocusValue = 0;
        fMagMean = 0.0f;
        meanStats = LevelStats{};
        meanStats.nMax = 255;
        spareStats = meanStats;
        pHistogram = nullptr;
    }
};
static_assert(sizeof(AnalysisParams) == 320 || sizeof(void*) != 4, "analysis block is 320 bytes on 32-bit");
static_assert(kParamKindSize[PARAM_KIND_ANALYSIS] == sizeof(AnalysisParams));
