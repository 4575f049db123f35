// A synthetic focus stack: a textured picture (the truth) and five copies, each sharp in one
// horizontal band and blurred elsewhere. Every fuser must bring the sharp bands together: the
// fused picture is far closer to the truth than any single copy, and as detailed as the truth.
// The pictures are kept in the build folder (artefacts\test_image_fusion) for a look.
#include <gtest/gtest.h>
#include <windows.h>

#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "image/DibImage.h"
#include "image/PictureFile.h"
#include "image/fusion/FusionImage.h"
#include "support/WindowHarness.h"

namespace {

// 240 rows split into five bands of 48 rows each.
constexpr int kW = 320, kH = 240, kBands = 5;

// Holds a 24-bit picture in the layout CFusionImage reads and writes: rows of pitch bytes as given
// by RowPitch, three bytes per pixel, every byte zero at first.
struct Picture {
    int pitch = CFusionImage::RowPitch(kW, 24);
    std::vector<uint8_t> bytes = std::vector<uint8_t>(static_cast<size_t>(pitch) * kH, 0);
    uint8_t& At(int x, int y, int c) { return bytes[static_cast<size_t>(y) * pitch + 3 * x + c]; }
    uint8_t At(int x, int y, int c) const { return bytes[static_cast<size_t>(y) * pitch + 3 * x + c]; }
};

// Rounds to the nearest integer and saturates, so 255.6 gives 255 and -3 gives 0.
uint8_t Clamp(double v) { return static_cast<uint8_t>(v < 0 ? 0 : (v > 255 ? 255 : std::lround(v))); }

// Fine grain, middle-sized waves and a slow ramp, different in each channel.
Picture Truth() {
    Picture p;
    uint32_t seed = 12345;
    for (int y = 0; y < kH; ++y)
        for (int x = 0; x < kW; ++x)
            for (int c = 0; c < 3; ++c) {
                // Takes a linear congruential step. Its top byte, centred and scaled by 0.35,
                // gives grain within about ±44.6.
                seed = seed * 1664525u + 1013904223u;
                const double grain = (static_cast<double>(seed >> 24) - 127.5) * 0.35;
                const double waves = 40 * std::sin(0.45 * x + c) * std::cos(0.31 * y - c) + 25 * std::sin(0.09 * (x + 2 * y));
                p.At(x, y, c) = Clamp(110 + 0.15 * x + 0.1 * y + 10 * c + waves + grain);
            }
    return p;
}

// A Gaussian blur (sigma 2.5), edges clamped.
Picture Blurred(const Picture& src) {
    // A radius of 8 reaches past three sigmas. The taps are normalised to sum to one, so flat
    // areas keep their level.
    const int r = 8;
    std::vector<double> k(2 * r + 1);
    double sum = 0;
    for (int i = -r; i <= r; ++i) sum += k[i + r] = std::exp(-i * i / (2 * 2.5 * 2.5));
    for (double& v : k) v /= sum;
    // The blur is separable. The horizontal pass writes doubles and only the vertical pass rounds,
    // so each sample is rounded once.
    std::vector<double> tmp(static_cast<size_t>(kW) * kH * 3);
    for (int y = 0; y < kH; ++y)
        for (int x = 0; x < kW; ++x)
            for (int c = 0; c < 3; ++c) {
                double s = 0;
                for (int i = -r; i <= r; ++i) s += k[i + r] * src.At(std::clamp(x + i, 0, kW - 1), y, c);
                tmp[(static_cast<size_t>(y) * kW + x) * 3 + c] = s;
            }
    Picture out;
    for (int y = 0; y < kH; ++y)
        for (int x = 0; x < kW; ++x)
            for (int c = 0; c < 3; ++c) {
                double s = 0;
                for (int i = -r; i <= r; ++i) s += k[i + r] * tmp[(static_cast<size_t>(std::clamp(y + i, 0, kH - 1)) * kW + x) * 3 + c];
                out.At(x, y, c) = Clamp(s);
            }
    return out;
}

// Copy `band` of the stack: the truth in its rows, the blurred picture elsewhere.
Picture SharpIn(int band, const Picture& truth, const Picture& blurred) {
    Picture p = blurred;
    // Each band is 48 rows. Only the 3*kW pixel bytes of a row are copied, not the row padding.
    const int rows = kH / kBands;
    for (int y = band * rows; y < (band + 1) * rows; ++y)
        for (int x = 0; x < 3 * kW; ++x) p.bytes[static_cast<size_t>(y) * p.pitch + x] = truth.bytes[static_cast<size_t>(y) * p.pitch + x];
    return p;
}

double Psnr(const Picture& a, const Picture& b) {
    double se = 0;
    for (int y = 0; y < kH; ++y)
        for (int x = 0; x < kW; ++x)
            for (int c = 0; c < 3; ++c) {
                const double d = a.At(x, y, c) - b.At(x, y, c);
                se += d * d;
            }
    // Averages the squared error over every channel sample, then expresses it in decibels against
    // a peak of 255.
    return 10 * std::log10(255.0 * 255.0 / (se / (3.0 * kW * kH)));
}

// Sum of squared differences to the right and upper neighbours, every channel.
double GradientEnergy(const Picture& p) {
    double e = 0;
    for (int y = 0; y + 1 < kH; ++y)
        for (int x = 0; x + 1 < kW; ++x)
            for (int c = 0; c < 3; ++c) {
                const double dx = p.At(x + 1, y, c) - p.At(x, y, c), dy = p.At(x, y + 1, c) - p.At(x, y, c);
                e += dx * dx + dy * dy;
            }
    return e;
}

// Creates both folder levels in turn. A failure because a folder already exists is ignored.
std::wstring ArtefactDir() {
    std::wstring dir = testing_support::BinDir() + L"\\artefacts";
    CreateDirectoryW(dir.c_str(), nullptr);
    dir += L"\\test_image_fusion";
    CreateDirectoryW(dir.c_str(), nullptr);
    return dir;
}

void Keep(const Picture& p, const std::wstring& name) {
    CDibImage img;
    ASSERT_EQ(img.CreateBuffer(kW, kH, 24), 1);
    // Copies only the pixel bytes of each row into the DIB, which keeps its own row layout.
    for (int y = 0; y < kH; ++y) std::copy_n(&p.bytes[static_cast<size_t>(y) * p.pitch], 3 * kW, img.Row(y));
    const std::wstring path = ArtefactDir() + L"\\" + name;
    EXPECT_EQ(SaveImageFile(path.c_str(), img, 90, 8, 1), 1) << std::string(name.begin(), name.end());
}

}  // namespace

// bestInput is the highest PSNR any single copy reaches. The fused picture must beat it by at
// least 6 dB and keep its gradient energy within 10% of the truth's, so it is neither blurred nor
// over-sharpened.
TEST(FusionQuality, EveryFuserBringsTheSharpBandsOfAFocusStackTogether) {
    const Picture truth = Truth(), blurred = Blurred(truth);
    std::vector<Picture> stack;
    double bestInput = 0;
    for (int band = 0; band < kBands; ++band) {
        stack.push_back(SharpIn(band, truth, blurred));
        bestInput = std::max(bestInput, Psnr(stack.back(), truth));
    }
    Keep(truth, L"truth.png");
    Keep(stack[2], L"input_band2.png");
    const double truthEnergy = GradientEnergy(truth);
    const struct { int method; const wchar_t* file; const char* name; } fusers[] = {
        {CFusionImage::kLaplace, L"fused_laplace.png", "Laplacian pyramid"},
        {CFusionImage::kWavelet, L"fused_dwt.bmp", "wavelet"},
        {CFusionImage::kDualTreeWavelet, L"fused_cdwt.png", "dual-tree wavelet"},
    };
    for (const auto& f : fusers) {
        CFusionImage fusion(f.method);
        ASSERT_EQ(fusion.SetSize(kW, kH), 0);
        for (const Picture& p : stack) ASSERT_EQ(fusion.AddImage(24, p.bytes.data()), 0) << f.name;
        Picture fused;
        ASSERT_EQ(fusion.GetResult(24, fused.bytes.data()), 0) << f.name;
        Keep(fused, f.file);
        // Energy is taken as a ratio to the truth's, so 1.0 means equally detailed.
        const double psnr = Psnr(fused, truth), energy = GradientEnergy(fused) / truthEnergy;
        std::printf("  %-18s PSNR %.2f dB (best input %.2f dB), gradient energy %.3f of the truth's\n", f.name, psnr,
                    bestInput, energy);
        EXPECT_GE(psnr, bestInput + 6.0) << f.name;
        EXPECT_NEAR(energy, 1.0, 0.10) << f.name;
    }
}
