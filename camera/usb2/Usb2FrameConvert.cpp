/*
 * Converts USB 2.0 frame buffers into pictures. The free functions take a Usb2FrameGeometry or a
 * Usb2BayerJob together with the buffer's byte count, bound every access they make against that
 * count, and return the adapter's result codes. The CQVMSdkLib methods at the end build that
 * geometry from the adapter's current members and choose a path by scan mode, raw flag, colour and
 * two-tap. ConvertFrameData is the entry point: scan mode 1 is progressive and 3 interlaced, raw
 * copies go to CopyRawFrame or DeinterlaceRaw, and 24-bit output goes through the grey, YUV or
 * Bayer paths. White-balance gains measured on request are kept in m_dWbGain and applied to later
 * demosaics.
 */
#include "camera/usb2/Usb2FrameConvert.h"

#include "camera/usb2/QVMSdkLib.h"
#include "camera/usb2/Usb2RowForms.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

namespace {

// At 100 the even-tap scaling in UnfoldSamples multiplies by exactly 1, so only the clamp to the
// sample limit has any effect.
constexpr int kTapBalancePercent = 100;  // gain of the even tap against the odd one

int BytesPerSample(const Usb2FrameGeometry& g) { return g.sixteenBit ? 2 : 1; }

// Only signs and minimum sizes are checked here; the byte bound of the last sample is left to
// SamplesFit.
bool BasicGeometryOk(const Usb2FrameGeometry& g) {
    return g.lineLength >= 1 && g.lineOffset >= 0 && g.pictureWidth >= 1 && g.pictureLines >= 1 &&
           g.firstLine >= 0;
}

// Whether samples [0, end) of frame line `line` (end may run into the next lines) lie in the buffer.
bool SamplesFit(const Usb2FrameGeometry& g, long long line, long long end, size_t frameBytes) {
    if (line < 0) return false;
    const long long last = (line * g.lineLength + end) * BytesPerSample(g);
    return last <= static_cast<long long>(frameBytes);
}

// Progressive pictures: every picture line, with its check sample unless told otherwise.
bool ProgressiveFits(const Usb2FrameGeometry& g, size_t frameBytes, bool withCheck = true) {
    if (!BasicGeometryOk(g)) return false;
    // Lines are laid out in increasing order, so bounding the last picture line bounds all earlier
    // ones.
    const long long lastLine = static_cast<long long>(g.firstLine) + g.pictureLines - 1;
    return SamplesFit(g, lastLine,
                      static_cast<long long>(g.lineOffset) + g.pictureWidth + (withCheck ? 1 : 0),
                      frameBytes);
}

// Frame line of output row j of an interlaced picture.
long long FieldLine(const Usb2FrameGeometry& g, int j) {
    const long long k = j / 2;
    return g.fieldStart + k + ((j & 1) ? g.fieldTotal - 1 : 0);
}

bool InterlacedFits(const Usb2FrameGeometry& g, size_t frameBytes) {
    if (!BasicGeometryOk(g) || g.fieldStart < 0 || g.fieldTotal < 1) return false;
    const long long end = static_cast<long long>(g.lineOffset) + g.pictureWidth;
    // The last two rows belong to different fields, so their maximum is the highest line read.
    // With fieldTotal 1, the even row can lie above the odd one, which is why both are compared.
    long long highest = FieldLine(g, g.pictureLines - 1);
    if (g.pictureLines >= 2) highest = std::max(highest, FieldLine(g, g.pictureLines - 2));
    return SamplesFit(g, highest, end, frameBytes);
}

const unsigned char* LineAt(const Usb2FrameGeometry& g, const unsigned char* frame, long long line) {
    // Gives the byte address of sample 0 of the line. Callers must first bound the line with one
    // of the Fits checks.
    return frame + static_cast<size_t>(line * g.lineLength) * BytesPerSample(g);
}

// Builds the 16-bit word low byte first, byte by byte, so the buffer needs no 16-bit alignment.
unsigned WordAt(const unsigned char* p, long long index) {
    return p[2 * index] | (p[2 * index + 1] << 8);
}

// Whether the first lineOffset + pictureWidth samples of a line sum to its check sample.
bool LineChecks(const Usb2FrameGeometry& g, const unsigned char* line) {
    const int n = g.lineOffset + g.pictureWidth;
    // The check sample sits at index n, right after the summed samples. For 16-bit frames it is
    // read as a whole word.
    const unsigned sum = Usb2LineSum8Sse2(line, n, g.sixteenBit);
    return sum == (g.sixteenBit ? WordAt(line, n) : line[n]);
}

template <typename T>
void UnfoldSamples(const T* s, T* out, int width, bool mirrored, unsigned limit) {
    // Zeroing first leaves the middle position 0 for odd widths, because the loop writes only h
    // pairs. For example, width 5 writes positions 0, 1, 3 and 4, and position 2 stays 0.
    std::fill(out, out + width, T(0));
    const int h = width / 2;
    for (int k = 0; k < h; ++k) {
        // The even sample is scaled in unsigned arithmetic and clamped to limit (255 or 0xFFFF)
        // before it is narrowed back to T.
        const unsigned even =
            std::min<unsigned>(static_cast<unsigned>(s[2 * k]) * kTapBalancePercent / 100, limit);
        const T odd = s[2 * k + 1];
        // Unmirrored, the input e0 o0 e1 o1 gives e0 e1 o1 o0: evens fill from the front and odds
        // fill from the back.
        if (mirrored) {
            out[width - 1 - k] = static_cast<T>(even);
            out[k] = odd;
        } else {
            out[k] = static_cast<T>(even);
            out[width - 1 - k] = odd;
        }
    }
}

unsigned char Clamp255(double v) {
    if (!(v > 0.0)) return 0;  // NaN too
    if (v >= 255.0) return 255;
    // lround rounds halves away from zero, so 254.5 gives 255 and 0.5 gives 1.
    return static_cast<unsigned char>(std::lround(v));
}

unsigned char ClampInt255(int v) { return static_cast<unsigned char>(std::clamp(v, 0, 255)); }

// Picture geometry of a Bayer parameter block, for the bound check.
Usb2FrameGeometry GeometryOf(const Usb2BayerJob& p, bool sixteen) {
    // The field members are zero and the layout is fixed to TenBit; only the progressive bound
    // check uses this geometry.
    return {p.lineLength, p.lineOffset, p.pictureWidth, p.frameLines, p.firstLine,
            p.pictureLines, 0, 0, 0, sixteen, Usb2SampleLayout::TenBit};
}

// Sample of picture site (x, y): 8-bit, or the 16-bit word read with the 10-bit layout.
struct BayerReader {
    const unsigned char* base;  // first picture sample of the first picture line
    int stride;                 // samples per line
    bool sixteen;
    int operator()(int x, int y) const {
        // The index is 64-bit because y * stride can exceed int range. A 16-bit sample i is read
        // from byte offset 2i.
        const long long i = static_cast<long long>(y) * stride + x;
        return sixteen ? ConvertUsb2Sample(Usb2SampleLayout::TenBit, WordAt(base, i)) : base[i];
    }
};

BayerReader ReaderOf(const Usb2BayerJob& p, bool sixteen) {
    const int bps = sixteen ? 2 : 1;
    // Byte offset of picture site (0, 0): firstLine whole lines down, then lineOffset samples into
    // that line.
    const size_t start =
        (static_cast<size_t>(p.firstLine) * p.lineLength + p.lineOffset) * bps;
    return {p.source + start, p.lineLength, sixteen};
}

int CheckBayer(const Usb2BayerJob& p, bool sixteen) {
    if (!p.source || !p.destination) return kUsb2ConvertNoBuffer;
    // The bound includes each line's check sample even though the Bayer paths read only picture
    // samples.
    if (!ProgressiveFits(GeometryOf(p, sixteen), p.sourceBytes)) return kUsb2ConvertBadGeometry;
    return kUsb2ConvertOk;
}

int MeasureBalance(const Usb2BayerJob& p, bool sixteen, double gains[3]) {
    if (!p.source) return kUsb2ConvertNoBuffer;
    if (!ProgressiveFits(GeometryOf(p, sixteen), p.sourceBytes)) return kUsb2ConvertBadGeometry;
    // The rectangle is clipped to the picture. If nothing is left, every count stays 0 and the
    // gains stay at 1.0.
    const int left = std::max(0, p.left), top = std::max(0, p.top);
    const int right = std::min(p.right, p.pictureWidth - 1);
    const int bottom = std::min(p.bottom, p.pictureLines - 1);
    const BayerReader at = ReaderOf(p, sixteen);
    double sum[3] = {0, 0, 0};
    long long count[3] = {0, 0, 0};
    for (int y = top; y <= bottom; ++y)
        for (int x = left; x <= right; ++x) {
            const int c = BayerSiteColour(x, y, p.bayerStart);
            sum[c] += at(x, y);
            ++count[c];
        }
    gains[0] = gains[1] = gains[2] = 1.0;
    // Without green there is no reference average, so all three gains stay 1.0.
    if (count[1] == 0 || sum[1] <= 0.0) return kUsb2ConvertOk;
    const double green = sum[1] / count[1];
    // For example, averages red 50, green 100 and blue 80 give gains 2.0, 1.0 and 1.25.
    if (count[0] && sum[0] > 0.0) gains[0] = green / (sum[0] / count[0]);
    if (count[2] && sum[2] > 0.0) gains[2] = green / (sum[2] / count[2]);
    return kUsb2ConvertOk;
}

int Demosaic(const Usb2BayerJob& p, bool sixteen) {
    if (const int result = CheckBayer(p, sixteen)) return result;
    const BayerReader at = ReaderOf(p, sixteen);
    // Gains become fixed point with 7 fractional bits, so gain 1.5 becomes 192 and 1.0 becomes
    // 128.
    const int redGain = static_cast<int>(std::lround(p.redGain * 128.0));
    const int blueGain = static_cast<int>(std::lround(p.blueGain * 128.0));
    // 16-bit samples carry 10 bits: two more bits to shift out.
    const int nearShift = sixteen ? 9 : 7, weightShift = sixteen ? 13 : 11;
    // Green is the sum of the two green sites of the cell. Shift 1 halves that sum; shift 3 also
    // drops two of the ten bits, so that 1023 + 1023 = 2046 becomes 255.
    const int greenShift = sixteen ? 3 : 1;
    // Column phase comes from bit 1 and row phase from bit 0, the same split BayerSiteColour uses.
    const int phaseX = (p.bayerStart >> 1) & 1, phaseY = p.bayerStart & 1;
    // Skipping the two outer rows and columns keeps every neighbour at distance 2 inside the
    // picture. The output bytes of that border are never written.
    for (int y = 2; y <= p.pictureLines - 3; ++y) {
        // Output rows are packed at pictureWidth * 3 bytes, so out starts at column 2 of row y.
        unsigned char* out = p.destination + (static_cast<size_t>(y) * p.pictureWidth + 2) * 3;
        const int py = (y + phaseY) & 1;
        // (redX, redY) is the corner of the 2x2 cell holding (x, y) where the shifted column and
        // row are both even, which is red. Blue lies at +1, +1 and green at the other two corners.
        const int redY = y - py, blueY = redY + 1;
        for (int x = 2; x <= p.pictureWidth - 3; ++x, out += 3) {
            const int px = (x + phaseX) & 1;
            const int redX = x - px, blueX = redX + 1;
            const int green = (at(redX + 1, redY) + at(redX, redY + 1)) >> greenShift;
            int red, blue;
            if (p.skipMode != 0) {
                // Shift 7 removes the gain's factor of 128, and shift 9 also drops two bits of
                // 10-bit samples. For example, 8-bit red 100 at gain 128 gives 100 * 128 >> 7 =
                // 100.
                red = (at(redX, redY) * redGain) >> nearShift;
                blue = (at(blueX, blueY) * blueGain) >> nearShift;
            } else {
                // Nearest site 9, its row and column neighbours towards the pixel 3, diagonal 1.
                // (On the site's own column or row either side would do: one is fixed.)
                const int dx = px ? 2 : -2, dy = py ? 2 : -2;
                // The weights 9 + 3 + 3 + 1 sum to 16, so weightShift is 7 for the gain plus 4 for
                // the weights, plus 2 more for 10-bit samples.
                const int r = 9 * at(redX, redY) + 3 * at(redX + dx, redY) +
                              3 * at(redX, redY + dy) + at(redX + dx, redY + dy);
                const int b = 9 * at(blueX, blueY) + 3 * at(blueX + dx, blueY) +
                              3 * at(blueX, blueY + dy) + at(blueX + dx, blueY + dy);
                // The product is taken in 64 bits because 16 * 1023 times a large fixed-point gain
                // can exceed int range.
                red = static_cast<int>((static_cast<long long>(r) * redGain) >> weightShift);
                blue = static_cast<int>((static_cast<long long>(b) * blueGain) >> weightShift);
            }
            out[0] = ClampInt255(blue);
            out[1] = ClampInt255(green);
            out[2] = ClampInt255(red);
        }
    }
    return kUsb2ConvertOk;
}

// Frame line of picture row `row` of a rectangle conversion.
long long RowLine(const Usb2FrameGeometry& g, int row, bool interlaced) {
    // Interlaced rows are mapped through the field layout; progressive rows are plain offsets from
    // firstLine.
    return interlaced ? FieldLine(g, row) : static_cast<long long>(g.firstLine) + row;
}

int CheckRectConversion(const Usb2FrameGeometry& g, const unsigned char* frame, size_t frameBytes,
                        const unsigned char* destination, int left, int top, int right,
                        int bottom, bool interlaced) {
    // The rectangle is checked before the buffers, so a bad rectangle yields 5 even when a buffer
    // is null.
    if (const int result = CheckUsb2Rect(g, left, top, right, bottom)) return result;
    if (!frame || !destination) return kUsb2ConvertNoBuffer;
    const bool fits = interlaced ? InterlacedFits(g, frameBytes) : ProgressiveFits(g, frameBytes);
    return fits ? kUsb2ConvertOk : kUsb2ConvertBadGeometry;
}

}  // namespace

int CopyUsb2RawFrame(const Usb2FrameGeometry& g, const unsigned char* frame, size_t frameBytes,
                     void* destination, Usb2LineCheck* check, bool twoTap, bool mirrored) {
    if (!frame || !destination) return kUsb2ConvertNoBuffer;
    // This bound leaves out the check sample; whether the checks can run is decided separately
    // below.
    if (!ProgressiveFits(g, frameBytes, false)) return kUsb2ConvertBadGeometry;
    // The unfold's line buffer holds only kTwoTapMaxWidth samples.
    if (twoTap && g.pictureWidth > kTwoTapMaxWidth) return kUsb2ConvertBadGeometry;
    const int bps = BytesPerSample(g);
    // Frames whose lines leave no room for a check sample (the Nox line's) are copied with the
    // flag 0. Each line is checked as it is copied, while it is in the cache; after a line that
    // fails, the rest are only copied.
    bool checking = check && ProgressiveFits(g, frameBytes);
    // A tag is read only when its offset lies inside the picture part of a line; otherwise every
    // tag slot gets 0.
    const bool tagged = check && check->tags && check->tagOffset >= 0 &&
                        check->tagOffset < g.pictureWidth;
    auto* out = static_cast<unsigned char*>(destination);
    const size_t rowBytes = static_cast<size_t>(g.pictureWidth) * bps;
    // Sized for 16-bit samples at the maximum width, which is 8192 bytes.
    unsigned char unfolded[kTwoTapMaxWidth * 2];
    for (int i = 0; i < g.pictureLines; ++i, out += rowBytes) {
        const unsigned char* line = LineAt(g, frame, g.firstLine + i);
        if (checking) checking = LineChecks(g, line);
        const unsigned char* picture = line + static_cast<size_t>(g.lineOffset) * bps;
        // Only the first tagCount lines get a tag. The tag is taken from the picture as it lies in
        // the frame, before any unfold.
        if (check && check->tags && i < check->tagCount)
            check->tags[i] = !tagged ? 0
                             : g.sixteenBit
                                 ? static_cast<unsigned short>(WordAt(picture, check->tagOffset))
                                 : picture[check->tagOffset];
        if (twoTap) {
            UnfoldTwoTapLine(picture, unfolded, g.pictureWidth, g.sixteenBit, mirrored);
            picture = unfolded;
        }
        // 8-bit rows and Plain 16-bit rows are copied unchanged. TenBit and TwelveBit words go
        // through ConvertUsb2WordsSse2 with the shift and low-bit mask of each layout (2 and 3, 4
        // and 0x0F), the same pairs ConvertUsb2Sample uses.
        if (!g.sixteenBit || g.layout == Usb2SampleLayout::Plain)
            std::memcpy(out, picture, rowBytes);
        else if (g.layout == Usb2SampleLayout::TenBit)
            ConvertUsb2WordsSse2(picture, out, g.pictureWidth, 2, 3);
        else
            ConvertUsb2WordsSse2(picture, out, g.pictureWidth, 4, 0x0F);
    }
    // checksumOk is 1 only when checking was possible and stayed true through every picture line.
    if (check) check->checksumOk = checking ? 1 : 0;
    return kUsb2ConvertOk;
}

int DeinterlaceUsb2Raw(const Usb2FrameGeometry& g, const unsigned char* frame, size_t frameBytes,
                       void* destination) {
    if (!frame || !destination) return kUsb2ConvertNoBuffer;
    // InterlacedFits bounds the highest field line, so every FieldLine below lies inside the
    // buffer.
    if (!InterlacedFits(g, frameBytes)) return kUsb2ConvertBadGeometry;
    const int bps = BytesPerSample(g);
    const size_t rowBytes = static_cast<size_t>(g.pictureWidth) * bps;
    auto* out = static_cast<unsigned char*>(destination);
    // Samples are copied unconverted, even 16-bit words whose layout is TenBit or TwelveBit.
    for (int j = 0; j < g.pictureLines; ++j, out += rowBytes)
        std::memcpy(out, LineAt(g, frame, FieldLine(g, j)) + static_cast<size_t>(g.lineOffset) * bps,
                    rowBytes);
    return kUsb2ConvertOk;
}

bool UnfoldTwoTapLine(const unsigned char* source, unsigned char* target, int width,
                      bool sixteenBit, bool mirrored) {
    if (!source || !target || width < 1 || width > kTwoTapMaxWidth) return false;
    if (sixteenBit) {
        // Going through local arrays lets source and target be the same buffer, as
        // UnfoldUsb2TwoTapFrame passes them, and avoids 16-bit access to possibly unaligned bytes.
        uint16_t in[kTwoTapMaxWidth], out[kTwoTapMaxWidth];
        std::memcpy(in, source, static_cast<size_t>(width) * 2);
        UnfoldSamples<uint16_t>(in, out, width, mirrored, 0xFFFF);
        std::memcpy(target, out, static_cast<size_t>(width) * 2);
        return true;
    }
    unsigned char out[kTwoTapMaxWidth];
    // The result goes to a local array first, so an in-place call does not overwrite samples that
    // have not yet been read.
    UnfoldSamples<unsigned char>(source, out, width, mirrored, 255);
    std::memcpy(target, out, width);
    return true;
}

int UnfoldUsb2TwoTapFrame(const Usb2FrameGeometry& g, unsigned char* frame, size_t frameBytes,
                          bool mirrored) {
    if (!frame) return kUsb2ConvertNoBuffer;
    // This bound includes the check sample of each line, unlike the raw copy's bound.
    if (!ProgressiveFits(g, frameBytes) || g.pictureWidth > kTwoTapMaxWidth)
        return kUsb2ConvertBadGeometry;
    const int bps = BytesPerSample(g);
    for (int i = 0; i < g.pictureLines; ++i) {
        unsigned char* picture = frame + (static_cast<size_t>(g.firstLine + i) * g.lineLength +
                                          g.lineOffset) * bps;
        // Each line is rewritten in place, so the frame's samples change; ConvertFrameData passes
        // a copy.
        UnfoldTwoTapLine(picture, picture, g.pictureWidth, g.sixteenBit, mirrored);
    }
    return kUsb2ConvertOk;
}

int CheckUsb2Rect(const Usb2FrameGeometry& g, int left, int top, int right, int bottom) {
    // The differences are taken in 64 bits so extreme int coordinates cannot overflow. For
    // example, left 0 and right 639 give width 640; right below left gives width 0 or less and the
    // rectangle is refused.
    const long long width = static_cast<long long>(right) - left + 1;
    const long long height = static_cast<long long>(bottom) - top + 1;
    if (width < 1 || width > g.lineLength || height < 1 || height > g.frameLines)
        return kUsb2ConvertBadRect;
    // Only picture samples are converted.
    if (left < 0 || top < 0 || right >= g.pictureWidth || bottom >= g.pictureLines)
        return kUsb2ConvertBadRect;
    return kUsb2ConvertOk;
}

int BayerSiteColour(int x, int y, int bayerStart) {
    // For example, with bayerStart 0, (0,0) is red, (1,0) and (0,1) are green and (1,1) is blue.
    // With bayerStart 2 the columns shift by one, so (0,0) is green.
    const int px = (x + ((bayerStart >> 1) & 1)) & 1, py = (y + (bayerStart & 1)) & 1;
    if (px != py) return 1;
    return px ? 2 : 0;
}

int MeasureBayerBalance8(const Usb2BayerJob& p, double gains[3]) {
    return MeasureBalance(p, false, gains);
}
int MeasureBayerBalance16(const Usb2BayerJob& p, double gains[3]) {
    return MeasureBalance(p, true, gains);
}
int DemosaicBayer8(const Usb2BayerJob& p) { return Demosaic(p, false); }
int DemosaicBayer16(const Usb2BayerJob& p) { return Demosaic(p, true); }

int ConvertUsb2GreyRect(const Usb2FrameGeometry& g, const unsigned char* frame, size_t frameBytes,
                        unsigned char* destination, int left, int top, int right, int bottom,
                        bool interlaced) {
    if (const int result = CheckRectConversion(g, frame, frameBytes, destination, left, top,
                                               right, bottom, interlaced))
        return result;
    const int bps = BytesPerSample(g);
    // out advances 3 bytes per pixel with no row padding, so destination needs width * height * 3
    // bytes of the rectangle.
    unsigned char* out = destination;
    for (int row = top; row <= bottom; ++row) {
        const unsigned char* line = LineAt(g, frame, RowLine(g, row, interlaced));
        for (int x = left; x <= right; ++x, out += 3) {
            // bps steps whole samples, and only the first byte of each sample is used.
            const unsigned char v = line[static_cast<size_t>(g.lineOffset + x) * bps];
            out[0] = out[1] = out[2] = v;
        }
    }
    return kUsb2ConvertOk;
}

int ConvertUsb2YuvRect(const Usb2FrameGeometry& g, const unsigned char* frame, size_t frameBytes,
                       unsigned char* destination, int left, int top, int right, int bottom,
                       bool interlaced) {
    // Only 16-bit frames hold YUV words. This test comes before the rectangle check, so an 8-bit
    // frame gives 3 even for a bad rectangle.
    if (!g.sixteenBit) return kUsb2ConvertBadGeometry;
    if (const int result = CheckRectConversion(g, frame, frameBytes, destination, left, top,
                                               right, bottom, interlaced))
        return result;
    unsigned char* out = destination;
    for (int row = top; row <= bottom; ++row) {
        const unsigned char* picture =
            LineAt(g, frame, RowLine(g, row, interlaced)) + static_cast<size_t>(g.lineOffset) * 2;
        auto chroma = [&](int x) { return static_cast<int>(picture[2 * x + 1]) - 128; };
        for (int x = left; x <= right; ++x, out += 3) {
            // even is the first column of the chroma pair; for example, x = 7 gives 6, so the pair
            // is columns 6 and 7.
            const int even = x & ~1;
            int evenChroma, oddChroma;
            if (even + 1 < g.pictureWidth) {
                evenChroma = chroma(even), oddChroma = chroma(even + 1);
            } else if (even > 0) {  // a last lone column: its pair lies before it
                evenChroma = chroma(even), oddChroma = chroma(even - 1);
            } else {
                // A picture one column wide has no partner column, so the second chroma value is
                // 0.
                evenChroma = chroma(even), oddChroma = 0;
            }
            const double y = picture[2 * x];
            double r, gr, b;
            if (interlaced) {
                const double v = evenChroma, u = oddChroma;
                r = y + 1.14 * v;
                gr = y - 0.395 * u - 0.581 * v;
                b = y + 2.032 * u;
            } else {
                const double u = evenChroma, v = oddChroma;
                const double y1 = 1.164 * (y - 16.0);
                r = y1 + 1.596 * v;
                gr = y1 - 0.391 * u - 0.813 * v;
                b = y1 + 2.018 * u;
            }
            out[0] = Clamp255(b);
            out[1] = Clamp255(gr);
            out[2] = Clamp255(r);
        }
    }
    return kUsb2ConvertOk;
}

// The adapter's frame conversions over its current geometry. A frame buffer (ring slot or
// transfer buffer) holds the slot size.

Usb2FrameGeometry CQVMSdkLib::FrameGeometry() const {
    // The geometry is a snapshot of the adapter's current members, including 16-bit mode and
    // sample layout; every conversion below works on it.
    return {m_nLineLength, m_nLineOffset, m_nPictureWidth, m_nFrameLines, m_nFirstLine,
            m_nPictureLines, m_nFieldTotal, m_nFieldStart, m_nFieldLines, m_bBitMode16 != 0,
            GetSampleLayout()};
}

int CQVMSdkLib::ConvertPixel(int word) {
    return ConvertUsb2Sample(GetSampleLayout(), static_cast<unsigned>(word));
}

int CQVMSdkLib::CopyRawFrame(void* destination, const unsigned char* frame) {
    // The tag buffer is resized and zeroed only when the picture line count changes. A negative
    // count gives an empty buffer.
    if (m_LineTags.size() != static_cast<size_t>(std::max(m_nPictureLines, 0)))
        m_LineTags.assign(std::max(m_nPictureLines, 0), 0);
    Usb2LineCheck check;
    check.tags = m_LineTags.data();
    check.tagCount = static_cast<int>(m_LineTags.size());
    // The offset is loaded once, so the whole copy uses a single value.
    check.tagOffset = m_nLineTagOffset.load();
    const int result = CopyUsb2RawFrame(FrameGeometry(), frame, m_nSlotSize, destination, &check,
                                        m_bTwoTap != 0, m_bMirrorH != 0);
    // A failed copy reports the line checks as failed, whatever the check structure holds.
    m_bLineChecksumOk = result == USB2_OK ? check.checksumOk : 0;
    return result;
}

int CQVMSdkLib::DeinterlaceRaw(void* destination, const unsigned char* frame) {
    return DeinterlaceUsb2Raw(FrameGeometry(), frame, m_nSlotSize, destination);
}

int CQVMSdkLib::UnfoldTwoTapLines(unsigned char* frame) {
    return UnfoldUsb2TwoTapFrame(FrameGeometry(), frame, m_nSlotSize, m_bMirrorH != 0);
}

int CQVMSdkLib::DeinterlaceToRgb(void* destination, const unsigned char* frame, int colour, int,
                                 int left, int top, int right, int bottom) {
    // Any failure of CheckRect is returned as USB2_BAD_RECT. The unnamed fourth parameter is not
    // used.
    if (CheckRect(left, top, right, bottom) != USB2_OK) return USB2_BAD_RECT;
    auto* out = static_cast<unsigned char*>(destination);
    const Usb2FrameGeometry g = FrameGeometry();
    const bool interlaced = m_bInterlace != 0;
    // Output is grey when colour is off or samples are 8-bit; colour with 16-bit samples is taken
    // as YUV.
    if (!colour || !m_bBitMode16)
        return ConvertUsb2GreyRect(g, frame, m_nSlotSize, out, left, top, right, bottom,
                                   interlaced);
    return ConvertUsb2YuvRect(g, frame, m_nSlotSize, out, left, top, right, bottom, interlaced);
}

int CQVMSdkLib::DeinterlaceFullToRgb(void* destination, const unsigned char* frame, int colour,
                                     int measure) {
    // Passes the full picture rectangle, columns 0 to width - 1 and rows 0 to lines - 1.
    return DeinterlaceToRgb(destination, frame, colour, measure, 0, 0, m_nPictureWidth - 1,
                            m_nPictureLines - 1);
}

int CQVMSdkLib::ConvertToRgb(void* destination, const unsigned char* frame, int colour,
                             int measure) {
    return ConvertRectToRgb(destination, frame, colour, measure, 0, 0, m_nPictureWidth - 1,
                            m_nPictureLines - 1);
}

// Grey for a rectangle; with colour the whole picture is demosaiced (the rectangle of the
// parameter block is the whole picture), after measuring the white balance when asked.
int CQVMSdkLib::ConvertRectToRgb(void* destination, const unsigned char* frame, int colour,
                                 int measure, int left, int top, int right, int bottom) {
    if (CheckRect(left, top, right, bottom) != USB2_OK) return USB2_BAD_RECT;
    if (!frame || !destination) return USB2_NO_BUFFER;
    auto* out = static_cast<unsigned char*>(destination);
    const Usb2FrameGeometry g = FrameGeometry();
    // The grey path here is always progressive, unlike the one in DeinterlaceToRgb.
    if (!colour)
        return ConvertUsb2GreyRect(g, frame, m_nSlotSize, out, left, top, right, bottom, false);
    const bool sixteen = m_bBitMode16 != 0;
    // Gains start at 1.0, and the block's rectangle is the whole picture, so a measurement
    // averages every site whatever left to bottom were.
    Usb2BayerJob p{m_nLineOffset, m_nPictureWidth, m_nLineLength, m_nFirstLine, m_nPictureLines,
                  m_nFrameLines, m_nBayerStart, frame, static_cast<size_t>(m_nSlotSize), out,
                  1.0, 1.0, 1.0, m_nSkipMode, 0, 0, 0, m_nPictureWidth - 1, m_nPictureLines - 1};
    if (measure) {
        double gains[3];
        const int measured = sixteen ? MeasureBayerBalance16(p, gains) : MeasureBayerBalance8(p, gains);
        if (measured != USB2_OK) return measured;
        // The measured gains are stored, so later calls with measure 0 reuse them.
        for (int i = 0; i < 3; ++i) m_dWbGain[i] = gains[i];
    }
    // Red and blue are divided by green, and a zero or negative green gain is replaced by 1.0. For
    // example, stored gains 2.0, 1.0 and 1.25 pass through unchanged.
    const double green = m_dWbGain[1] > 0.0 ? m_dWbGain[1] : 1.0;
    p.redGain = m_dWbGain[0] / green;
    p.blueGain = m_dWbGain[2] / green;
    return sixteen ? DemosaicBayer16(p) : DemosaicBayer8(p);
}

int CQVMSdkLib::ConvertFrameData(const unsigned char* frame, void* buffer, int colour,
                                 int measure, int raw) {
    if (!buffer) return USB2_NO_BUFFER;
    // A null frame or an unallocated slot returns USB2_OPEN_FAILED, a different code from a
    // missing destination.
    if (!frame || m_nSlotSize <= 0) return USB2_OPEN_FAILED;
    // A scan mode without a conversion copies nothing: the caller keeps the picture it had.
    if (m_nScanMode != 1 && m_nScanMode != 3) return USB2_OK;
    const bool interlaced = m_nScanMode == 3;
    // Only raw == 1 selects a raw copy; any other value takes a 24-bit path.
    if (raw == 1) return interlaced ? DeinterlaceRaw(buffer, frame) : CopyRawFrame(buffer, frame);
    if (interlaced) return DeinterlaceFullToRgb(buffer, frame, colour, measure);
    if (!m_bTwoTap) return ConvertToRgb(buffer, frame, colour, measure);
    // The 24-bit paths of a two-tap camera work on an unfolded copy of the frame.
    std::vector<unsigned char> copy(frame, frame + m_nSlotSize);
    const int unfolded = UnfoldTwoTapLines(copy.data());
    if (unfolded != USB2_OK) return unfolded;
    return ConvertToRgb(buffer, copy.data(), colour, measure);
}
