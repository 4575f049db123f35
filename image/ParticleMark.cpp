/*
 * Writes MARK_SET or MARK_CLEAR into each cell of a 32-bit mark map for one picture rectangle, by
 * one of three rules: the diagonal-neighbour mean against the pixel, the colour distance to a
 * reference, or the grey distance to a reference. Each callback takes its record from `a`, and
 * MakeWalk then pairs the map's cell rows with the rectangle's picture rows. The callback then
 * decides every cell. ColorDistance is the colour rule's measure.
 */
#include "image/ParticleMark.h"

#include <cmath>
#include <cstdlib>

#include "image/DiagonalMean.h"

namespace {

// Cells are read and written as uint32_t, so a map with any other pixel size is refused.
constexpr int kMapBpp = 4;

template <typename Record>
const Record* RecordOf(intptr_t a) {
    // `a` is the address of a pointer, so one dereference yields the record; an `a` of zero yields
    // null, which the callers turn into a return of 0.
    const auto* holder = reinterpret_cast<const Record* const*>(a);
    return holder ? *holder : nullptr;
}

// The rectangle and both images of one marking call; cells are 32-bit words at the map's pitch.
struct MarkWalk {
    uint8_t* map;
    const uint8_t* pic;
    RECT r;
    int x, y, srcBpp, mapStride, picStride;

    int Rows() const { return r.bottom - r.top; }
    int Cols() const { return r.right - r.left; }
    uint32_t* Cells(int i) const {
        // Map rows start at the frame's y and columns at its x, while picture rows start at r.top
        // and columns at r.left, so the two images may be addressed at different offsets.
        return reinterpret_cast<uint32_t*>(map + static_cast<intptr_t>(y + i) * mapStride) + x;
    }
    const uint8_t* Pixels(int i) const {
        return pic + static_cast<intptr_t>(r.top + i) * picStride + static_cast<intptr_t>(r.left) * srcBpp;
    }
};

bool MakeWalk(uint8_t* dst, uint8_t* src, const RECT* r, int x, int y, int dstBpp, int srcBpp, int dstStride,
              int srcStride, int minSrcBpp, MarkWalk* w) {
    // minSrcBpp is 1 for rules reading only the first byte and 3 for the colour rule, which reads
    // bytes 0 to 2.
    if (!dst || !src || !r || dstBpp != kMapBpp || srcBpp < minSrcBpp) return false;
    *w = MarkWalk{dst, src, *r, x, y, srcBpp, dstStride, srcStride};
    return true;
}

// Every cell of the rectangle becomes MARK_SET where `hit` holds for its pixel.
template <typename Hit>
void MarkEach(const MarkWalk& w, Hit hit) {
    for (int i = 0; i < w.Rows(); ++i) {
        uint32_t* cell = w.Cells(i);
        const uint8_t* p = w.Pixels(i);
        for (int j = 0; j < w.Cols(); ++j, p += w.srcBpp) cell[j] = hit(p) ? MARK_SET : MARK_CLEAR;
    }
}

constexpr auto FirstByte = [](const uint8_t* p) { return int{p[0]}; };

int MarkNeighbourMean(uint8_t* dst, uint8_t* src, const RECT* srcRect, int x, int y, int dstBpp, int srcBpp,
                      int dstStride, int srcStride, intptr_t a) {
    const auto* p = RecordOf<MarkLevelParams>(a);
    MarkWalk w;
    if (!p || !MakeWalk(dst, src, srcRect, x, y, dstBpp, srcBpp, dstStride, srcStride, 1, &w)) return 0;
    const int rows = w.Rows(), cols = w.Cols(), level = p->nLevel;
    const int d = DiagonalDistance(p->nDistance, rows, cols);
    for (int i = 0; i < rows; ++i) {
        // The neighbour rows are gathered once per row and reused for every column of it.
        const DiagonalRows around = DiagonalRowsOf([&w](int k) { return w.Pixels(k); }, i, d, rows);
        uint32_t* cell = w.Cells(i);
        const uint8_t* px = w.Pixels(i);
        for (int j = 0; j < cols; ++j, px += srcBpp) {
            int m = 0;
            // A pixel with no mean stays clear. With a mean of 120 and a pixel of 100, level 15
            // gives 20 > 15 and sets the cell, while level 20 leaves it clear.
            const bool hit = DiagonalMean(around, j, d, cols, srcBpp, FirstByte, &m) && m - px[0] > level;
            cell[j] = hit ? MARK_SET : MARK_CLEAR;
        }
    }
    return 1;
}

}  // namespace

int MarkByNeighbourMean(uint8_t* dst, uint8_t* src, const RECT* srcRect, int x, int y, int dstBpp, int srcBpp,
                        int dstStride, int srcStride, intptr_t a, intptr_t) {
    return MarkNeighbourMean(dst, src, srcRect, x, y, dstBpp, srcBpp, dstStride, srcStride, a);
}

int MarkByNeighbourMeanRect(uint8_t* dst, uint8_t* src, const RECT* srcRect, int x, int y, int dstBpp, int srcBpp,
                            int dstStride, int srcStride, intptr_t a, intptr_t) {
    return MarkNeighbourMean(dst, src, srcRect, x, y, dstBpp, srcBpp, dstStride, srcStride, a);
}

int MarkByColorDistance(uint8_t* dst, uint8_t* src, const RECT* srcRect, int x, int y, int dstBpp, int srcBpp,
                        int dstStride, int srcStride, intptr_t a, intptr_t) {
    const auto* p = RecordOf<MarkColorParams>(a);
    MarkWalk w;
    if (!p || !MakeWalk(dst, src, srcRect, x, y, dstBpp, srcBpp, dstStride, srcStride, 3, &w)) return 0;
    // The lambda works on a local copy of the record.
    const MarkColorParams ref = *p;
    MarkEach(w, [&ref](const uint8_t* px) {
        // Byte 2 goes in as red and byte 0 as blue. The test is strict, so a distance equal to the
        // tolerance stays clear.
        return ref.nTolerance > ColorDistance(px[2], px[1], px[0], ref.nRed, ref.nGreen, ref.nBlue);
    });
    return 1;
}

int MarkByGrayDistance(uint8_t* dst, uint8_t* src, const RECT* srcRect, int x, int y, int dstBpp, int srcBpp,
                       int dstStride, int srcStride, intptr_t a, intptr_t) {
    const auto* p = RecordOf<MarkGrayParams>(a);
    MarkWalk w;
    if (!p || !MakeWalk(dst, src, srcRect, x, y, dstBpp, srcBpp, dstStride, srcStride, 1, &w)) return 0;
    const MarkGrayParams ref = *p;
    // With grey 100 and tolerance 5, first bytes 96..104 are set, while 95 and 105 stay clear.
    MarkEach(w, [&ref](const uint8_t* px) { return std::llabs(int64_t{px[0]} - ref.nGrey) < ref.nTolerance; });
    return 1;
}

double ColorDistance(int red, int green, int blue, int refRed, int refGreen, int refBlue) {
    // Swapping reference and pixel only negates P, Q and L, which leaves the squared sum
    // unchanged.
    const double dR = refRed - red, dG = refGreen - green, dB = refBlue - blue;
    const double p = 0.819152 * dR - 0.906307 * dG + 0.087139 * dB;
    const double q = 0.573576 * dR + 0.422618 * dG - 0.996126 * dB;
    const double l = 0.5 * (0.3 * dR + 0.11 * dG + 0.59 * dB);
    // dR = 10, dG = dB = 0 gives P = 8.19152, Q = 5.73576 and L = 1.5. P² + Q² = 100 and L² =
    // 2.25, so the result is about 10.11.
    return std::sqrt(p * p + q * q + l * l);
}
