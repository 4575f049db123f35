/*
 * Draws the simulated picture: a fixed chart of colour bars, a 64-pixel grid and a grey ramp, with
 * a disc and a square whose positions follow the frame number. Colours are 10-bit (0 to 1023) and
 * are scaled by brightness before use. RenderSimFrame walks each line through ChartColour,
 * ApplySimBrightness, SimMosaicSample and PutSample. It adds a check sample after each line's
 * picture and stamps the frame number into the first line's blanking, which SimFrameNumber reads
 * back. SimMovingShapes gives each row's shape spans so a caller need not test every pixel.
 */
#include "sim/SimScene.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

namespace dv::sim {
namespace {

struct Shapes {
    int discX, discY, discR;
    int squareX, squareY, squareSide;
};

// The disc follows a sine/cosine path, and the square slides right 7 pixels a frame, wrapping over
// width plus its side so that it enters from off the left edge. For 640x480: radius 60, side 80,
// span 720; frame 0 gives squareX -80, and frame 100 gives 700 - 80 = 620.
Shapes ShapesOf(int width, int height, uint32_t frame) {
    Shapes s;
    double t = static_cast<double>(frame);
    s.discR = std::max(2, height / 8);
    s.discX = width / 2 + static_cast<int>(width / 3 * std::sin(t * 0.07));
    s.discY = height / 2 + static_cast<int>(height / 4 * std::cos(t * 0.05));
    s.squareSide = std::max(2, height / 6);
    int span = width + s.squareSide;
    s.squareX = static_cast<int>((frame * 7u) % static_cast<uint32_t>(span)) - s.squareSide;
    s.squareY = height * 2 / 3 - s.squareSide / 2;
    return s;
}

constexpr int kDiscRgb[3] = {900, 220, 160};
constexpr int kSquareRgb[3] = {140, 260, 900};
constexpr Shapes kNoShapes = {0, 0, 0, 0, 0, 0};  // a disc of radius 0 and a square of side 0 cover nothing

// Tests run in precedence order: disc, then square, then bars, then grid, then ramp. The first
// match wins.
void ChartColour(int x, int y, int width, int height, const Shapes& s, int rgb[3]) {
    const int dx = x - s.discX, dy = y - s.discY;
    if (dx * dx + dy * dy < s.discR * s.discR) {
        rgb[0] = kDiscRgb[0], rgb[1] = kDiscRgb[1], rgb[2] = kDiscRgb[2];
        return;
    }
    if (x >= s.squareX && x < s.squareX + s.squareSide && y >= s.squareY &&
        y < s.squareY + s.squareSide) {
        rgb[0] = kSquareRgb[0], rgb[1] = kSquareRgb[1], rgb[2] = kSquareRgb[2];
        return;
    }
    if (y < height / 6) {  // colour bars: white, yellow, cyan, green, magenta, red, blue, black
        static const int kBars[8] = {7, 3, 6, 2, 5, 1, 4, 0};
        // x * 8 / width picks one of eight equal bars; for width 640, x 639 gives bar 7 (black).
        // The min and max guard against an x at or past the width and a zero width.
        int bits = kBars[std::min(7, x * 8 / std::max(1, width))];
        rgb[0] = bits & 1 ? 940 : 60;
        rgb[1] = bits & 2 ? 940 : 60;
        rgb[2] = bits & 4 ? 940 : 60;
        return;
    }
    if (x % 64 == 0 || y % 64 == 0) {
        rgb[0] = rgb[1] = rgb[2] = 980;
        return;
    }
    // The ramp runs from 64 at x 0 to just under 864; x 320 of 640 gives 464.
    int grey = 64 + 800 * x / std::max(1, width);
    rgb[0] = rgb[1] = rgb[2] = grey;
}

void PutSample(unsigned char* line, int index, int value, const SimFrameFormat& f) {
    if (!f.sixteenBit) {
        // An 8-bit frame keeps the top 8 bits of a bitDepth-bit value.
        line[index] = static_cast<unsigned char>(value >> std::max(0, f.bitDepth - 8));
        return;
    }
    unsigned lo, hi;
    switch (f.sampleLayout) {
    case SimSampleLayout::TenBit:
        // The packed layouts put the high 8 bits first and the leftover low bits second; value 683
        // (10-bit) gives lo 0xAA and hi 3.
        lo = (value >> 2) & 0xFF, hi = value & 3;
        break;
    case SimSampleLayout::TwelveBit:
        lo = (value >> 4) & 0xFF, hi = value & 15;
        break;
    default:
        lo = value & 0xFF, hi = (value >> 8) & 0xFF;
        break;
    }
    line[2 * index] = static_cast<unsigned char>(lo);
    line[2 * index + 1] = static_cast<unsigned char>(hi);
}

int SampleAt(const unsigned char* line, int index, bool sixteen) {
    // Two bytes, low first, as PutSample's default layout stores them.
    return sixteen ? line[2 * index] | line[2 * index + 1] << 8 : line[index];
}

}  // namespace

void SimSceneColour(int x, int y, int width, int height, uint32_t frame, int rgb[3]) {
    ChartColour(x, y, width, height, ShapesOf(width, height, frame), rgb);
}

void ApplySimBrightness(int rgb[3], int brightness) {
    if (brightness == kSimNominalBrightness) return;
    for (int c = 0; c < 3; ++c)
        rgb[c] = static_cast<int>(std::clamp<int64_t>(static_cast<int64_t>(rgb[c]) * std::max(0, brightness) / 256, 0, 1023));
}

void SimSceneRow(int y, int width, int height, uint32_t frame, int* rgbRow, int brightness) {
    const Shapes shapes = ShapesOf(width, height, frame);
    for (int x = 0; x < width; ++x) {
        ChartColour(x, y, width, height, shapes, rgbRow + 3 * x);
        ApplySimBrightness(rgbRow + 3 * x, brightness);
    }
}

void SimChartRow(int y, int width, int height, int* rgbRow, int brightness) {
    for (int x = 0; x < width; ++x) {
        // kNoShapes leaves only the fixed chart.
        ChartColour(x, y, width, height, kNoShapes, rgbRow + 3 * x);
        ApplySimBrightness(rgbRow + 3 * x, brightness);
    }
}

SimMovingShapes::SimMovingShapes(int width, int height, uint32_t frame, int brightness)
    : m_width(width), m_height(height) {
    const Shapes s = ShapesOf(width, height, frame);
    m_discX = s.discX, m_discY = s.discY, m_discR = s.discR;
    m_squareX = s.squareX, m_squareY = s.squareY, m_squareSide = s.squareSide;
    // Disc rows are discY - r + 1 to discY + r - 1, because the test is strict. m_endRow is one
    // past the last row either shape covers, and both bounds are clipped to the picture.
    m_firstRow = std::max(0, std::min(m_discY - m_discR + 1, m_squareY));
    m_endRow = std::min(height, std::max(m_discY + m_discR, m_squareY + m_squareSide));
    for (int c = 0; c < 3; ++c) m_discRgb[c] = kDiscRgb[c], m_squareRgb[c] = kSquareRgb[c];
    ApplySimBrightness(m_discRgb, brightness);
    ApplySimBrightness(m_squareRgb, brightness);
}

// Gives at most two half-open spans, the square's first and then the disc's, clipped to [0,
// width); the count is returned.
int SimMovingShapes::Spans(int y, SimSpan out[2]) const {
    int n = 0;
    auto add = [&](int x0, int x1, const int rgb[3]) {
        x0 = std::max(x0, 0), x1 = std::min(x1, m_width);
        if (x0 >= x1) return;
        out[n] = {x0, x1, {rgb[0], rgb[1], rgb[2]}};
        ++n;
    };
    if (y >= m_squareY && y < m_squareY + m_squareSide) add(m_squareX, m_squareX + m_squareSide, m_squareRgb);
    // The disc holds the pixels with dx * dx + dy * dy < r * r: the widest |dx| of row y.
    const int dy = y - m_discY;
    const long long room = static_cast<long long>(m_discR) * m_discR - static_cast<long long>(dy) * dy;
    if (room > 0) {
        // The double sqrt can be off by one, so the two loops settle on the largest dx with dx *
        // dx < room. For r 60 and dy 0: room 3600, dx 59, span 119 pixels wide.
        long long dx = static_cast<long long>(std::sqrt(static_cast<double>(room)));
        while (dx > 0 && dx * dx >= room) --dx;
        while ((dx + 1) * (dx + 1) < room) ++dx;
        add(m_discX - static_cast<int>(dx), m_discX + static_cast<int>(dx) + 1, m_discRgb);
    }
    return n;
}

int SimMosaicSample(int x, int y, const int rgb[3], int bayerPhase, int bitDepth) {
    int v10;
    if (bayerPhase < 0) {
        // Monochrome uses luma weights of 30/59/11 percent.
        v10 = (rgb[0] * 30 + rgb[1] * 59 + rgb[2] * 11) / 100;
    } else {
        // Site colours from the sensor origin: red on even rows and columns, blue on odd ones.
        int sx = x + (bayerPhase >> 1), sy = y + (bayerPhase & 1);
        v10 = (sx & 1) == (sy & 1) ? rgb[(sx & 1) ? 2 : 0] : rgb[1];
    }
    const int max = (1 << bitDepth) - 1;
    // Rescales 10-bit to bitDepth bits; 940 at 8 bits gives 940 * 255 / 1023 = 234.
    return v10 * max / 1023;
}

namespace {

// The low 8 bits of the sum of a line's first `count` samples, as the sample after them.
void PutCheckSample(unsigned char* line, int count, bool sixteen) {
    unsigned sum = 0;
    for (int i = 0; i < count; ++i) sum += SampleAt(line, i, sixteen);
    if (sixteen) {
        line[2 * count] = static_cast<unsigned char>(sum & 0xFF);
        line[2 * count + 1] = 0;
    } else {
        line[count] = static_cast<unsigned char>(sum & 0xFF);
    }
}

unsigned char Byte8(double v) { return static_cast<unsigned char>(std::clamp(v, 0.0, 255.0)); }

// The picture as YUV 4:2:2 in the picture samples of each line, two bytes a pixel: Y0 U Y1 V
// for each pair of pixels.
void RenderYuvFrame(const SimFrameFormat& f, uint32_t frame, unsigned char* out, size_t size) {
    const SimReadout& r = f.readout;
    const Shapes shapes = ShapesOf(r.pictureWidth, r.lines, frame);
    for (int y = 0; y < r.lines; ++y) {
        // This is a byte offset: the picture starts lineOffset pixels into line firstLine + y, at
        // two bytes a pixel.
        const size_t at = (static_cast<size_t>(r.firstLine + y) * r.lineLength + r.lineOffset) * 2;
        for (int x = 0; x + 1 < r.pictureWidth; x += 2) {
            // Stops when the next pixel pair would run past the buffer.
            if (at + 2 * x + 4 > size) return;
            double luma[2], u = 0, v = 0;
            // A mirrored readout sends the far row / column first.
            const int sy = r.mirrorV ? r.lines - 1 - y : y;
            for (int i = 0; i < 2; ++i) {
                int rgb[3];
                const int sx = r.mirrorH ? r.pictureWidth - 1 - (x + i) : x + i;
                ChartColour(sx, sy, r.pictureWidth, r.lines, shapes, rgb);
                ApplySimBrightness(rgb, f.brightness);
                // Dividing by 4 brings 10-bit values to 8-bit. U and V are averaged over the pair,
                // each pixel adding half.
                const double red = rgb[0] / 4.0, green = rgb[1] / 4.0, blue = rgb[2] / 4.0;
                luma[i] = 0.299 * red + 0.587 * green + 0.114 * blue;
                u += (blue - luma[i]) / 2.032 / 2;
                v += (red - luma[i]) / 1.14 / 2;
            }
            unsigned char* p = out + at + 2 * x;
            p[0] = Byte8(luma[0]), p[1] = Byte8(u + 128);
            p[2] = Byte8(luma[1]), p[3] = Byte8(v + 128);
        }
    }
}

}  // namespace

void RenderSimFrame(const SimFrameFormat& f, uint32_t frame, unsigned char* out, size_t size) {
    // Zeroing first makes blanking, and any line that is not drawn, read as 0.
    std::memset(out, 0, size);
    if (f.yuv) {
        RenderYuvFrame(f, frame, out, size);
        return;
    }
    const SimReadout& r = f.readout;
    const size_t bytesPerSample = f.sixteenBit ? 2 : 1;
    const size_t lineBytes = static_cast<size_t>(r.lineLength) * bytesPerSample;
    if (lineBytes == 0) return;
    const Shapes shapes = ShapesOf(r.pictureWidth, r.lines, frame);
    // The camera streams its lines without a gap: a picture (and its check sample) that runs past
    // the line length goes on into the next line's blanking, which the next line carries. A
    // picture that ends exactly at the line's end has no check sample.
    const int checked = r.lineOffset + r.pictureWidth;
    // Example: lineOffset 30, width 100, lineLength 120 gives checked 130 and an 8-bit span of 131
    // bytes, so 11 bytes carry into the next line's start. With lineOffset 20 the picture ends at
    // 120 and has no check sample.
    const bool hasCheck = checked != r.lineLength;
    const size_t spanBytes =
        hasCheck ? std::max(lineBytes, static_cast<size_t>(checked + 1) * bytesPerSample) : lineBytes;
    std::vector<unsigned char> line(spanBytes);
    std::vector<unsigned char> carry;
    for (int y = 0; y < r.frameLines; ++y) {
        const size_t at = static_cast<size_t>(y) * lineBytes;
        if (at >= size) break;
        std::fill(line.begin(), line.end(), 0);
        // The previous line's overflow lands at the start of this line, before this line's own
        // samples are drawn.
        std::copy(carry.begin(), carry.end(), line.begin());
        const int row = y - r.firstLine;
        if (row >= 0 && row < r.lines) {
            // A mirrored readout sends the window's far row / column first: the scene point
            // and the sensor site of a sample both come from the mirrored position.
            const int sy = r.mirrorV ? r.lines - 1 - row : row;
            for (int x = 0; x < r.pictureWidth; ++x) {
                int column = x;  // two taps: the near half from the left, the far from the right
                // With two taps, even x take columns from the left and odd x from the right; width
                // 6 reads columns 0, 5, 1, 4, 2, 3.
                if (f.twoTap) column = x % 2 == 0 ? x / 2 : r.pictureWidth - 1 - x / 2;
                const int sx = r.mirrorH ? r.pictureWidth - 1 - column : column;
                int rgb[3];
                ChartColour(sx, sy, r.pictureWidth, r.lines, shapes, rgb);
                ApplySimBrightness(rgb, f.brightness);
                PutSample(line.data(), r.lineOffset + x,
                          SimMosaicSample(sx + r.windowX, sy + r.windowY, rgb, f.bayerPhase,
                                          f.bitDepth),
                          f);
            }
        }
        // The frame number is stored low byte first, and only when the first line's blanking has
        // at least 4 bytes; SimFrameNumber checks the same condition.
        if (y == 0 && static_cast<size_t>(r.lineOffset) * bytesPerSample >= 4)
            for (int b = 0; b < 4; ++b) line[b] = static_cast<unsigned char>(frame >> (8 * b));
        if (hasCheck) PutCheckSample(line.data(), checked, f.sixteenBit);
        // The last lines are cut short at the buffer's end.
        std::memcpy(out + at, line.data(), std::min(spanBytes, size - at));
        // Whatever ran past lineBytes is carried into the next line.
        carry.assign(line.begin() + lineBytes, line.end());
    }
}

uint32_t SimFrameNumber(const SimFrameFormat& f, const unsigned char* frame) {
    const size_t bytesPerSample = f.sixteenBit ? 2 : 1;
    // Without 4 bytes of blanking no number was stamped, so this returns 0.
    if (static_cast<size_t>(f.readout.lineOffset) * bytesPerSample < 4) return 0;
    return frame[0] | frame[1] << 8 | frame[2] << 16 | static_cast<uint32_t>(frame[3]) << 24;
}

}  // namespace dv::sim
