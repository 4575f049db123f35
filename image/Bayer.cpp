#include "image/Bayer.h"

#include <algorithm>

#include "image/BayerKernel.h"
#include "image/CpuCaps.h"

namespace bayer {

Pass MakePass(const ImageDesc& dst, const ImageDesc& src, const BayerParams& p, uint32_t top) {
    Pass s{};
    s.src = src.pBits;
    s.srcStride = src.nStride;
    s.dst = dst.pBits;
    s.dstStride = dst.nStride;
    s.dstPixelBytes = dst.nBitCount / 8;
    s.L = src.rcRoi.left;
    s.T = src.rcRoi.top;
    s.B = src.rcRoi.bottom;
    s.srcWidth = src.nWidth;
    s.Ld = dst.rcRoi.left;
    s.Td = dst.rcRoi.top;
    s.W = std::min(RoiWidth(&src), RoiWidth(&dst));
    s.H = std::min(RoiHeight(&src), RoiHeight(&dst));
    s.flip = p.bFlip != 0;
    const BayerPhase ph = BayerPhaseForRoi(p.nPhase, s.L, s.T);
    s.c0 = ph.nColParity;
    s.r0 = ph.nRowParity;
    s.gainB = BayerGainFactor(p.nGainB);
    s.gainR = BayerGainFactor(p.nGainR);
    s.top = top;
    s.rowBegin = 0;
    s.rowEnd = s.H;
    return s;
}

namespace {

// Plain kernel over one output row, two pixels per step so that the column parity is fixed.
template <int P, int Q0, class S, class Out, class A>
void PlainRow(const Pass& p, int i, uint32_t gB, uint32_t gR) {
    const int r = p.SrcRow(i);
    const Rows4<S> rw{p.SrcRowPtr<S>(r - 2), p.SrcRowPtr<S>(r - 1), p.SrcRowPtr<S>(r), p.SrcRowPtr<S>(r + 1)};
    const int step = p.dstPixelBytes / static_cast<int>(sizeof(Out));
    Out* out = p.DstPixel<Out>(i, 2);
    const uint32_t top = p.top;
    auto one = [&](auto sums, Out* o) {
        o[0] = static_cast<Out>(ScaleExact<A>(sums.blue, gB, top));
        const uint32_t g = sums.green2 >> 1;
        o[1] = static_cast<Out>(g > top ? top : g);
        o[2] = static_cast<Out>(ScaleExact<A>(sums.red, gR, top));
    };
    const int end = p.W - 3;  // last interior column
    int j = 2;
    for (; j + 1 <= end; j += 2, out += 2 * step) {
        const int x = p.L + j;
        one(KernelSums<P, Q0>(rw, x - 2, x - 1, x, x + 1), out);
        one(KernelSums<P, Q0 ^ 1>(rw, x - 1, x, x + 1, x + 2), out + step);
    }
    if (j <= end) {
        const int x = p.L + j;
        one(KernelSums<P, Q0>(rw, x - 2, x - 1, x, x + 1), out);
    }
}

template <class S, class Out, class A>
void RunPlain(const Pass& p, uint32_t gB, uint32_t gR) {
    if (p.W < 5 || p.H < 5) return;
    // Column 2 is even, so its parity is c0.
    for (int i = p.FirstRow(), end = p.EndRow(); i < end; ++i) {
        const int pq = ((p.r0 ^ (i & 1)) << 1) | p.c0;
        switch (pq) {
            case 0: PlainRow<0, 0, S, Out, A>(p, i, gB, gR); break;
            case 1: PlainRow<0, 1, S, Out, A>(p, i, gB, gR); break;
            case 2: PlainRow<1, 0, S, Out, A>(p, i, gB, gR); break;
            default: PlainRow<1, 1, S, Out, A>(p, i, gB, gR); break;
        }
    }
}

}  // namespace

void RunPlainScalar8(const Pass& p) {
    // A factor of 2^20 already lifts any non-zero sum past 255, so the bound changes nothing.
    const uint32_t cap = 1u << 20;
    RunPlain<uint8_t, uint8_t, uint32_t>(p, std::min(p.gainB, cap), std::min(p.gainR, cap));
}

void RunPlainScalar16(const Pass& p) {
    // Sums reach 16 x 65,535; up to a factor of 4,096 their product stays within 32 bits.
    if (p.gainB <= 4096 && p.gainR <= 4096)
        RunPlain<uint16_t, uint16_t, uint32_t>(p, p.gainB, p.gainR);
    else
        RunPlain<uint16_t, uint16_t, uint64_t>(p, p.gainB, p.gainR);
}

namespace {

// Border pass: the two-pixel frame of an area, with samples outside it folded four rows or
// columns back in (which keeps their colour): memory rows into [rowLo, rowHi), columns into
// [colLo, colHi).
struct Frame {
    int w, h;            // frame of output indices 0..w-1, 0..h-1
    int colLo, colHi;    // source columns allowed
    int rowLo, rowHi;    // source memory rows allowed
    int srcCol0;         // source column of output column 0
    int dstCol0, dstRow0;
    bool flip;
    int srcRow0;         // memory row of output row 0 (flip: counts down)
    int c0, r0;
};

inline int Fold(int v, int lo, int hi) { return v < lo ? v + 4 : (v >= hi ? v - 4 : v); }

template <int P, int Q>
void BorderPixel(const Pass& p, const Frame& f, int i, int j, uint32_t gB, uint32_t gR) {
    const int r = f.flip ? f.srcRow0 - i : f.srcRow0 + i;
    const Rows4<uint8_t> rw{p.SrcRowPtr<uint8_t>(Fold(r - 2, f.rowLo, f.rowHi)),
                            p.SrcRowPtr<uint8_t>(Fold(r - 1, f.rowLo, f.rowHi)),
                            p.SrcRowPtr<uint8_t>(r), p.SrcRowPtr<uint8_t>(Fold(r + 1, f.rowLo, f.rowHi))};
    const int x = f.srcCol0 + j;
    const Sums s = KernelSums<P, Q>(rw, Fold(x - 2, f.colLo, f.colHi), Fold(x - 1, f.colLo, f.colHi), x,
                                    Fold(x + 1, f.colLo, f.colHi));
    uint8_t* o = p.dst + (f.dstRow0 + i) * p.dstStride + static_cast<intptr_t>(f.dstCol0 + j) * p.dstPixelBytes;
    o[0] = static_cast<uint8_t>(ScaleExact<uint32_t>(s.blue, gB, 255));
    o[1] = static_cast<uint8_t>(s.green2 >> 1);
    o[2] = static_cast<uint8_t>(ScaleExact<uint32_t>(s.red, gR, 255));
}

void BorderAt(const Pass& p, const Frame& f, int i, int j, uint32_t gB, uint32_t gR) {
    switch (((f.r0 ^ (i & 1)) << 1) | (f.c0 ^ (j & 1))) {
        case 0: BorderPixel<0, 0>(p, f, i, j, gB, gR); break;
        case 1: BorderPixel<0, 1>(p, f, i, j, gB, gR); break;
        case 2: BorderPixel<1, 0>(p, f, i, j, gB, gR); break;
        default: BorderPixel<1, 1>(p, f, i, j, gB, gR); break;
    }
}

// A whole row of the frame: its inner columns 2 .. w - 3 need no column folded, so the vector
// kernel computes them over the folded rows; the two pixels at each end one by one.
void FrameRow(const Pass& p, const Frame& f, int i, uint32_t gB, uint32_t gR, Isa isa) {
    const int r = f.flip ? f.srcRow0 - i : f.srcRow0 + i;
    const Rows4<uint8_t> rw{p.SrcRowPtr<uint8_t>(Fold(r - 2, f.rowLo, f.rowHi)),
                            p.SrcRowPtr<uint8_t>(Fold(r - 1, f.rowLo, f.rowHi)),
                            p.SrcRowPtr<uint8_t>(r), p.SrcRowPtr<uint8_t>(Fold(r + 1, f.rowLo, f.rowHi))};
    uint8_t* out = p.dst + (f.dstRow0 + i) * p.dstStride + static_cast<intptr_t>(f.dstCol0 + 2) * p.dstPixelBytes;
    if (!ExactRow8(rw, f.r0 ^ (i & 1), f.c0, f.srcCol0 + 2, f.w - 4, out, p.dstPixelBytes, gB, gR, isa)) {
        for (int j = 2; j < f.w - 2; ++j) BorderAt(p, f, i, j, gB, gR);
    }
    for (int j : {0, 1, f.w - 2, f.w - 1}) BorderAt(p, f, i, j, gB, gR);
}

// The frame's pixels in output rows [begin, end): whole rows among the top two and bottom two,
// the left two and right two columns in the rows between (the corners are written once).
void FillFrameRows(const Pass& p, const Frame& f, int begin, int end, Isa isa) {
    const uint32_t cap = 1u << 20;
    const uint32_t gB = std::min(p.gainB, cap), gR = std::min(p.gainR, cap);
    for (int i = std::max(begin, 0); i < std::min(end, f.h); ++i) {
        if (i < 2 || i >= f.h - 2) {
            FrameRow(p, f, i, gB, gR, isa);
        } else {
            for (int j : {0, 1, f.w - 2, f.w - 1}) BorderAt(p, f, i, j, gB, gR);
        }
    }
}

// The border pass's frame; false when the area is too small to fold into (folding by four needs
// at least four rows and columns to land inside), and the frame then keeps its content.
bool BorderFrame(const ImageDesc& dst, const ImageDesc& src, const BayerParams& prm, const Pass& p, Frame* out) {
    Frame f{};
    if (!p.flip) {
        // The whole image's frame, with the block's own phase (no rectangle offset).
        f.w = std::min(dst.nWidth, src.nWidth);
        f.h = std::min(dst.nHeight, src.nHeight);
        f.colLo = 0, f.colHi = f.w, f.rowLo = 0, f.rowHi = f.h;
        f.srcCol0 = 0, f.dstCol0 = 0, f.dstRow0 = 0, f.srcRow0 = 0;
        const BayerPhase ph = BayerPhaseForRoi(prm.nPhase, 0, 0);
        f.c0 = ph.nColParity, f.r0 = ph.nRowParity;
    } else {
        // The worked area's frame, rows taken from the bottom of the source rectangle.
        f.w = p.W, f.h = p.H;
        f.colLo = p.L, f.colHi = p.L + p.W, f.rowLo = p.B - p.H, f.rowHi = p.B;
        f.srcCol0 = p.L, f.dstCol0 = p.Ld, f.dstRow0 = p.Td, f.srcRow0 = p.B - 1;
        f.c0 = p.c0, f.r0 = p.r0;
    }
    f.flip = p.flip;
    *out = f;
    return f.w >= 4 && f.h >= 4;
}

// Methods 1 to 3 recompute a strip at each side with the plain kernel, on copies of the
// descriptors narrowed to the strip (columns placed by image column, cut at the image's width).
Pass StripPass(const ImageDesc& dst, const ImageDesc& src, const BayerParams& prm, bool right) {
    ImageDesc d = dst, s = src;
    for (ImageDesc* desc : {&d, &s}) {
        const LONG left = right ? ((desc->rcRoi.right - 4) / 16) * 16 : desc->rcRoi.left;
        desc->rcRoi.left = left;
        desc->rcRoi.right = std::min<LONG>(desc->nWidth, left + 16);
    }
    return MakePass(d, s, prm, 255);
}

// An 8-bit mosaic: the kernel pass, the two strips and the border pass, each writing over the
// one before where they meet. Every pixel they write depends on the source alone, so they run
// band by band of destination rows (in their order within each band): the rows a band reads and
// writes stay in the cache, and the strips and the frame's side columns cost no walk down the
// whole picture.
void Demosaic8(const ImageDesc& dst, const ImageDesc& src, const BayerParams& prm, int rowBegin, int rowEnd) {
    const Pass pass = MakePass(dst, src, prm, 255);
    const uint32_t word = ProcessorSimdFlags();
    const bool fast = prm.nMethod == BAYER_METHOD_SSE2 || prm.nMethod == BAYER_METHOD_SSE3;
    const bool strips = prm.nMethod != BAYER_METHOD_PLAIN;
    const Isa fastIsa = ProcessorKernelIsa(word, prm.nMethod == BAYER_METHOD_SSE3), plainIsa = ProcessorKernelIsa(word, false);
    const Pass left = StripPass(dst, src, prm, false), right = StripPass(dst, src, prm, true);
    Frame frame{};
    const bool border = prm.bPostPass && BorderFrame(dst, src, prm, pass, &frame);

    // Destination rows: the kernel's and the strips' are Td .. Td + H - 1, the frame's its own.
    int first = pass.Td, end = pass.Td + pass.H;
    if (border) first = std::min(first, frame.dstRow0), end = std::max(end, frame.dstRow0 + frame.h);
    if (rowEnd > rowBegin) first = std::max(first, rowBegin), end = std::min(end, rowEnd);
    constexpr int kBand = 16;
    for (int y = first; y < end; y += kBand) {
        const int y1 = std::min(end, y + kBand);
        const int i0 = y - pass.Td, i1 = y1 - pass.Td;
        if (prm.nMethod == BAYER_METHOD_PLAIN) RunPlain8(pass.Rows(i0, i1), plainIsa);
        if (fast) RunFast8(pass.Rows(i0, i1), fastIsa);
        if (strips) {
            RunPlain8(left.Rows(i0, i1), plainIsa);
            RunPlain8(right.Rows(i0, i1), plainIsa);
        }
        if (border) FillFrameRows(pass, frame, y - frame.dstRow0, y1 - frame.dstRow0, plainIsa);
    }
}

bool ValidBits(int32_t bits) { return bits == 10 || bits == 12 || bits == 13 || bits == 14 || bits == 16; }

}  // namespace
}  // namespace bayer

BayerPhase BayerPhaseForRoi(int32_t phase, int32_t left, int32_t top) {
    if (phase < 0 || phase > 3) return {phase, 0, 0};
    int32_t e = phase;
    if (left & 1) e ^= 2;
    if (top & 1) e ^= 1;
    return {e, (e >> 1) & 1, e & 1};
}

uint32_t BayerGainFactor(int32_t percent) {
    // Integer part of percent x 1.28 in double precision; a negative gain gives no colour rather
    // than a wrapped one.
    const double g = percent * 1.28;
    return g <= 0.0 ? 0u : static_cast<uint32_t>(g);
}

int DemosaicBayer(const ImageDesc* dst, const ImageDesc* src, void* params, int rowBegin, int rowEnd) {
    bool useDefaults = false;
    if (int s = CheckEntry(dst, src, params, PARAM_KIND_BAYER, true, &useDefaults)) return s;
    const BayerParams defaults;
    const BayerParams& prm = useDefaults ? defaults : *static_cast<const BayerParams*>(params);

    if (src->nBitCount == 16) {
        if (!bayer::ValidBits(prm.nBits)) return IMG_ERR_MODE;
        if (dst->nBitCount != 48 && dst->nBitCount != 64) return IMG_ERR_FORMAT;
        bayer::RunPlain16(bayer::MakePass(*dst, *src, prm, (1u << prm.nBits) - 1),
                          bayer::ProcessorKernelIsa(ProcessorSimdFlags(), false));
        return IMG_OK;
    }
    if (src->nBitCount != 8) return IMG_ERR_FORMAT;
    if (prm.nMethod < BAYER_METHOD_PLAIN || prm.nMethod > BAYER_METHOD_STRIPS) return IMG_ERR_MODE;
    if (dst->nBitCount != 24 && dst->nBitCount != 32) return IMG_ERR_FORMAT;

    bayer::Demosaic8(*dst, *src, prm, rowBegin, rowEnd);
    return IMG_OK;
}
