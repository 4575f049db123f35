#include "sim/dshow/SimChart.h"

#include <uuids.h>

#include <algorithm>
#include <cstring>

namespace dv::sim {
namespace {

struct Rgb {
    BYTE r, g, b;
};

// Five by seven digits, one row per byte, the low five bits from the left.
const BYTE kDigits[10][7] = {
    {14, 17, 19, 21, 25, 17, 14}, {4, 12, 4, 4, 4, 4, 14},   {14, 17, 1, 2, 4, 8, 31},
    {31, 2, 4, 2, 1, 17, 14},     {2, 6, 10, 18, 31, 2, 2},  {31, 16, 30, 1, 1, 17, 14},
    {6, 8, 16, 30, 17, 17, 14},   {31, 1, 2, 4, 8, 8, 8},    {14, 17, 17, 14, 17, 17, 14},
    {14, 17, 17, 15, 1, 2, 12},
};

Rgb ChartColour(int x, int y, int width, int height) {
    if (y < height / 6) {  // colour bars: white, yellow, cyan, green, magenta, red, blue, black
        static const int kBars[8] = {7, 3, 6, 2, 5, 1, 4, 0};
        const int bits = kBars[std::min(7, x * 8 / std::max(1, width))];
        return {BYTE(bits & 1 ? 235 : 16), BYTE(bits & 2 ? 235 : 16), BYTE(bits & 4 ? 235 : 16)};
    }
    if (x % 64 == 0 || y % 64 == 0) return {245, 245, 245};
    const BYTE grey = static_cast<BYTE>(16 + 200 * x / std::max(1, width));
    return {grey, grey, grey};
}

bool IsRgb(const SimVideoFormat& f) { return IsEqualGUID(f.subtype, MEDIASUBTYPE_RGB24) != 0; }

size_t RowBytes(const SimVideoFormat& f) { return SimFrameBytes(f) / static_cast<size_t>(std::max(1, f.height)); }

// Writes one pixel; (x, y) from the top left. RGB24 rows are bottom-up BGR, YUY2 rows top-down
// with the luma of the pixel and a neutral chroma.
void Put(const SimVideoFormat& f, BYTE* frame, int x, int y, Rgb c) {
    if (x < 0 || y < 0 || x >= f.width || y >= f.height) return;
    if (IsRgb(f)) {
        BYTE* p = frame + RowBytes(f) * static_cast<size_t>(f.height - 1 - y) + static_cast<size_t>(x) * 3;
        p[0] = c.b, p[1] = c.g, p[2] = c.r;
        return;
    }
    BYTE* p = frame + RowBytes(f) * static_cast<size_t>(y) + static_cast<size_t>(x) * 2;
    p[0] = static_cast<BYTE>((c.r * 77 + c.g * 150 + c.b * 29) >> 8);
    p[1] = 128;
}

void FillRect(const SimVideoFormat& f, BYTE* frame, int x0, int y0, int w, int h, Rgb c) {
    for (int y = y0; y < y0 + h; ++y)
        for (int x = x0; x < x0 + w; ++x) Put(f, frame, x, y, c);
}

// The counter's digits at the top left below the bars, each dot a square of `scale` pixels.
void DrawCounter(const SimVideoFormat& f, BYTE* frame, uint32_t value) {
    char text[12];
    int n = 0;
    do {
        text[n++] = static_cast<char>('0' + value % 10);
        value /= 10;
    } while (value && n < 10);
    const int scale = std::max(1, f.height / 120);
    const int x0 = 8, y0 = f.height / 6 + 8;
    FillRect(f, frame, x0 - scale, y0 - scale, (n * 6 + 1) * scale, 9 * scale, {0, 0, 0});
    for (int i = 0; i < n; ++i) {
        const BYTE* rows = kDigits[text[n - 1 - i] - '0'];
        for (int r = 0; r < 7; ++r)
            for (int c = 0; c < 5; ++c)
                if (rows[r] & (16 >> c)) FillRect(f, frame, x0 + (i * 6 + c) * scale, y0 + r * scale, scale, scale, {255, 255, 0});
    }
}

}  // namespace

void SimChart::MakeBackground(const SimVideoFormat& format) {
    m_format = format;
    m_background.assign(SimFrameBytes(format), 0);
    for (int y = 0; y < format.height; ++y)
        for (int x = 0; x < format.width; ++x)
            Put(format, m_background.data(), x, y, ChartColour(x, y, format.width, format.height));
}

// RGB24 scales every byte, YUY2 its luma bytes only.
void SimChart::Scale(const SimVideoFormat& format, int brightness, BYTE* out, size_t size) {
    if (brightness == 256) return;
    if (brightness != m_levelsFor) {
        for (int v = 0; v < 256; ++v) m_levels[v] = static_cast<BYTE>(std::min(255, v * std::max(0, brightness) / 256));
        m_levelsFor = brightness;
    }
    const size_t step = IsRgb(format) ? 1 : 2;
    for (size_t i = 0; i < size; i += step) out[i] = m_levels[out[i]];
}

void SimChart::Draw(const SimVideoFormat& format, uint32_t frame, bool moving, int brightness, BYTE* out,
                    size_t size) {
    if (format.width != m_format.width || format.height != m_format.height ||
        !IsEqualGUID(format.subtype, m_format.subtype) || m_background.empty())
        MakeBackground(format);
    const size_t n = std::min(size, m_background.size());
    std::memcpy(out, m_background.data(), n);
    if (size > n) std::memset(out + n, 0, size - n);
    if (n < m_background.size()) {  // a buffer too small for the frame keeps only the chart
        Scale(format, brightness, out, n);
        return;
    }
    const int side = std::max(8, format.height / 6);
    const uint32_t step = moving ? frame : 0;
    const int span = format.width + side;
    const int x = static_cast<int>((step * 5u) % static_cast<uint32_t>(span)) - side;
    const int y = format.height * 2 / 3 - side / 2;
    FillRect(format, out, x, y, side, side, {40, 80, 230});
    DrawCounter(format, out, frame);
    Scale(format, brightness, out, n);
}

}  // namespace dv::sim
