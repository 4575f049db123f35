#include <gtest/gtest.h>

#include <cstring>
#include <iterator>
#include <random>
#include <vector>

#include "image/Analysis.h"
#include "image/HistogramCount.h"

namespace {

// How the samples of a test picture are drawn.
enum class Levels {
    Any,       // every level of the depth
    Runs,      // long runs of two levels, as in a flat picture with an edge
    Below4096, // 16 bpp: up to 12 significant bits
    AtLimit,   // 16 bpp: 4095 and 4096, either side of the partial tables' reach
    MixedRows, // 16 bpp: rows of 10-bit samples between rows of full 16-bit ones
    One,       // a single level throughout, as in a saturated frame
};

// A picture with padded rows whose pad bytes hold 0xEE (a level that shows when counted), top-down
// or bottom-up (negative stride, pBits at the last memory row).
struct PaddedPicture {
    std::vector<uint8_t> bytes;
    ImageDesc d{};

    PaddedPicture(int w, int h, int bpp, int pad, bool bottomUp) {
        const int stride = w * bpp / 8 + pad;
        bytes.assign(static_cast<size_t>(stride) * h, 0xEE);
        uint8_t* base = bottomUp ? bytes.data() + static_cast<size_t>(stride) * (h - 1) : bytes.data();
        d = {kImageDescSize, w, h, bottomUp ? -stride : stride, bpp, base, {0, 0, w, h}};
    }
    uint8_t* Row(int y) { return PixelAt(&d, 0, y); }
};

void Fill(PaddedPicture& p, Levels levels, std::mt19937& rng) {
    auto pick = [&](unsigned lo, unsigned hi) { return std::uniform_int_distribution<unsigned>(lo, hi)(rng); };
    const int bytesPerPixel = p.d.nBitCount / 8;
    for (int y = 0; y < p.d.nHeight; ++y) {
        const bool wideRow = pick(0, 2) == 0;
        unsigned run = pick(0, 0xFFFF);
        for (int x = 0; x < p.d.nWidth * bytesPerPixel; x += (bytesPerPixel == 2 ? 2 : 1)) {
            unsigned v = 0;
            switch (levels) {
            case Levels::Any: v = pick(0, 0xFFFF); break;
            case Levels::Runs:
                if (pick(0, 20) == 0) run = pick(0, 0xFFFF);
                v = run;
                break;
            case Levels::Below4096: v = pick(0, 4095); break;
            case Levels::AtLimit: v = pick(4095, 4096); break;
            case Levels::MixedRows: v = wideRow ? pick(0, 0xFFFF) : pick(0, 1023); break;
            case Levels::One: v = 0xA7A7; break;
            }
            if (bytesPerPixel == 2) {
                const uint16_t s = static_cast<uint16_t>(v);
                std::memcpy(p.Row(y) + x, &s, 2);
            } else {
                p.Row(y)[x] = static_cast<uint8_t>(v);
            }
        }
    }
}

// Entries of the caller's array at a shift: 256 (8 bpp), 768 (24 bpp), 65,536 >> shift (16 bpp).
size_t Bins(int bpp, int shift) {
    if (bpp == 8) return 256;
    if (bpp == 24) return 768;
    return shift >= 16 ? 1 : size_t{65536} >> shift;
}

struct DepthCase {
    int bpp;
    int shift;
    Levels levels;
};

// Every depth and sample layout the entry takes: 16 bpp LSB-aligned (shift 0) and MSB-aligned
// with 16, 14, 12, 10 and 8 significant bits, and the shifts of 0 and more than 16 bits.
const DepthCase kDepthCases[] = {
    {8, 0, Levels::Any},         {8, 0, Levels::Runs},        {24, 0, Levels::Any},
    {24, 0, Levels::Runs},       {16, 0, Levels::Any},        {16, 0, Levels::Below4096},
    {16, 0, Levels::AtLimit},    {16, 0, Levels::MixedRows},  {16, 0, Levels::Runs},
    {16, 2, Levels::Any},        {16, 4, Levels::Any},        {16, 4, Levels::AtLimit},
    {16, 6, Levels::Any},        {16, 6, Levels::MixedRows},  {16, 8, Levels::Runs},
    {16, 16, Levels::Any},       {16, 28, Levels::Any},
};

}  // namespace

// The fast count against the plain one on random pictures: widths around the sixteen-, eight- and
// four-pixel steps, padded and unpadded rows, top-down and bottom-up, regions touching each edge
// or inside. Both add to what the array holds (near the 32-bit wrap in places) and neither may
// write past its entries.
TEST(HistogramCount, FastCountMatchesPlainCount) {
    std::mt19937 rng(29);
    auto pick = [&](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); };
    const int widths[] = {1, 3, 4, 7, 8, 9, 15, 16, 17, 31, 33, 64, 77};
    const int pads[] = {0, 1, 3, 16};
    for (const DepthCase& dc : kDepthCases) {
        for (int round = 0; round < 60; ++round) {
            const int w = widths[round % std::size(widths)], h = pick(1, 9);
            PaddedPicture p(w, h, dc.bpp, pads[round % std::size(pads)], round % 5 == 4);
            Fill(p, dc.levels, rng);
            const bool whole = round % 3 == 0;
            const int l = whole ? 0 : pick(0, w - 1), t = whole ? 0 : pick(0, h - 1);
            p.d.rcRoi = {l, t, whole ? w : pick(l + 1, w), whole ? h : pick(t + 1, h)};

            const size_t bins = Bins(dc.bpp, dc.shift);
            std::vector<int32_t> fast(bins + 16);
            for (size_t i = 0; i < fast.size(); ++i) fast[i] = i % 7 == 0 ? -2 : static_cast<int32_t>(i % 5);
            std::vector<int32_t> plain = fast;
            CountHistogram(&p.d, dc.shift, fast.data());
            CountHistogramPlain(&p.d, dc.shift, plain.data());
            ASSERT_EQ(fast, plain) << dc.bpp << " bpp, shift " << dc.shift << ", round " << round << ", " << w << "x"
                                   << h << ", stride " << p.d.nStride;
            for (size_t i = bins; i < fast.size(); ++i) ASSERT_EQ(fast[i], plain[i]);  // guards untouched
        }
    }
}

// A whole frame of a camera's size, where the partial tables fill with millions of counts: the
// fast count still equals the plain one (8, 16 with 10 bits LSB- and MSB-aligned, 24 bpp).
TEST(HistogramCount, LargeFrameMatchesPlainCount) {
    std::mt19937 rng(5);
    const DepthCase cases[] = {{8, 0, Levels::Runs}, {16, 0, Levels::MixedRows}, {16, 6, Levels::Any}, {24, 0, Levels::Any}};
    for (const DepthCase& dc : cases) {
        PaddedPicture p(1283, 517, dc.bpp, 5, false);
        Fill(p, dc.levels, rng);
        std::vector<int32_t> fast(Bins(dc.bpp, dc.shift)), plain(fast.size());
        CountHistogram(&p.d, dc.shift, fast.data());
        CountHistogramPlain(&p.d, dc.shift, plain.data());
        ASSERT_EQ(fast, plain) << dc.bpp << " bpp, shift " << dc.shift;
    }
}

// The entry takes the shift from the block: MSB-aligned samples of N bits go into 2^N counts.
TEST(HistogramCount, EntryShiftsMsbAlignedSamplesByTheirBits) {
    std::mt19937 rng(3);
    for (int bits : {8, 10, 12, 14, 16}) {
        PaddedPicture p(37, 5, 16, 2, false);
        Fill(p, Levels::Any, rng);
        const int shift = 16 - bits;
        std::vector<int32_t> viaEntry((size_t{1} << bits) + 8, 1), plain = viaEntry;
        AnalysisParams a;
        a.bLsbAligned = 0;
        a.nBits = bits;
        a.pHistogram = viaEntry.data();
        ASSERT_EQ(ComputeHistogram(&p.d, nullptr, &a, 0, 0), IMG_OK);
        CountHistogramPlain(&p.d, shift, plain.data());
        ASSERT_EQ(viaEntry, plain) << bits << " bits";
    }
}

// Regions large enough for the pair table of 8 and 24 bpp: odd widths and odd left edges (pairs
// that start on an odd byte, a last pixel left over), padded and bottom-up rows, a single level
// throughout; the caller's counts sit just below the 32-bit wrap.
TEST(HistogramCount, LargeRegionsMatchPlainCount) {
    struct Shape {
        int w, h, pad;
        bool bottomUp;
        RECT roi;
    };
    const Shape shapes[] = {
        {1001, 263, 0, false, {0, 0, 1001, 263}},
        {1024, 300, 3, true, {1, 2, 1022, 299}},
        {777, 400, 16, false, {5, 0, 771, 400}},
    };
    const DepthCase cases[] = {{8, 0, Levels::Any}, {8, 0, Levels::Runs}, {8, 0, Levels::One},
                               {24, 0, Levels::Any}, {24, 0, Levels::Runs}, {24, 0, Levels::One}};
    std::mt19937 rng(11);
    for (const DepthCase& dc : cases) {
        for (const Shape& s : shapes) {
            PaddedPicture p(s.w, s.h, dc.bpp, s.pad, s.bottomUp);
            Fill(p, dc.levels, rng);
            p.d.rcRoi = s.roi;
            std::vector<int32_t> fast(Bins(dc.bpp, dc.shift) + 16);
            for (size_t i = 0; i < fast.size(); ++i) fast[i] = i % 3 ? -2 - static_cast<int32_t>(i % 11) : 0x7FFFFFF0;
            std::vector<int32_t> plain = fast;
            CountHistogram(&p.d, dc.shift, fast.data());
            CountHistogramPlain(&p.d, dc.shift, plain.data());
            ASSERT_EQ(fast, plain) << dc.bpp << " bpp, " << s.w << "x" << s.h << ", stride " << p.d.nStride;
        }
    }
}
