/*
 * Counts particles in a picture. Pixels close to the counter's colour or grey level, or differing
 * in brightness from their neighbours, are marked into a 32-bit map; the similar-colour method
 * then closes the marks with two dilations and two erosions, and LabelParticles collects particles
 * within the size limits inside a margin. The particles replace the counter's last result, and a
 * summary of count, largest, smallest and mean size goes to the preview and an edit control.
 * MakeCountItem turns the particles into a count measurement item, and a ScopedCountBufferFailure
 * makes the chosen buffers fail while it lives.
 */
#include "measure/AutoCounter.h"

#include <atomic>
#include <cstring>
#include <cwchar>
#include <memory>

#include "image/DibImage.h"
#include "image/ParticleMark.h"
#include "measure/MeasureKinds.h"
#include "measure/MeasureWorkspace.h"
#include "mfc/Mfc.h"
#include "platform/WideFormat.h"

namespace {

// Holds bits of kCountMapBuffer and kCountSpareBuffer; a set bit makes that allocation in
// CountParticles count as failed.
std::atomic<int> g_failedCountBuffers{0};

bool CountBufferFails(int buffer) { return (g_failedCountBuffers.load() & buffer) != 0; }

constexpr COLORREF kMaxMark = 0x00FF00;  // green
constexpr COLORREF kMinMark = 0x0000FF;  // red
constexpr int kMarkFontHeight = 20;
constexpr int kMarkArm = 2;
constexpr uint32_t kPreviewHit = 0x00FFFFFF;  // hit marks white on black
constexpr int kLargestStart = 0;
constexpr int kSmallestStart = 100000000;

// Sets each inner cell when `rule` holds for the cell and its four direct neighbours.
template <typename Rule>
void Morph(uint32_t* out, const uint32_t* in, int w, int h, Rule rule) {
    // Every cell is cleared first, so the one-cell border, and the whole map when a side is under
    // 3, stays clear; in and out must be different buffers.
    const size_t cells = static_cast<size_t>(w) * static_cast<size_t>(h);
    for (size_t i = 0; i < cells; ++i) out[i] = MARK_CLEAR;
    for (int y = 1; y < h - 1; ++y) {
        const uint32_t* row = in + static_cast<size_t>(y) * w;
        uint32_t* o = out + static_cast<size_t>(y) * w;
        for (int x = 1; x < w - 1; ++x) {
            // The cell itself, left, right, the row above (x - w) and the row below (x + w).
            const bool set[5] = {row[x] == MARK_SET, row[x - 1] == MARK_SET, row[x + 1] == MARK_SET,
                                 row[x - w] == MARK_SET, row[x + w] == MARK_SET};
            if (rule(set)) o[x] = MARK_SET;
        }
    }
}

// Returns true only when the chosen marker reports 1; pictures that are neither 8 nor 24 bits per
// pixel leave the map as it was.
bool Mark(CDibImage& map, const CDibImage& picture, CountMethod method, const CAutoCounter& counter) {
    auto* src = const_cast<CDibImage*>(&picture);
    const int r = GetRValue(counter.m_crColor), g = GetGValue(counter.m_crColor), b = GetBValue(counter.m_crColor);
    if (method == CountMethod::BrightnessDifference) {
        const MarkLevelParams p{kCountNeighbourDistance, counter.m_nLevel};
        const MarkLevelParams* pp = &p;
        if (picture.m_nBpp == 8) return map.ProcessClipped(MarkByNeighbourMeanRect, src, nullptr, 0, 0, MarkParamsArg(&pp)) == 1;
        if (picture.m_nBpp == 24) return map.ProcessClipped(MarkByNeighbourMean, src, nullptr, 0, 0, MarkParamsArg(&pp)) == 1;
        return false;
    }
    if (picture.m_nBpp == 8) {
        // A grey picture is compared with the red component of the counter's colour only.
        const MarkGrayParams p{r, counter.m_nLevel};
        const MarkGrayParams* pp = &p;
        return map.ProcessClipped(MarkByGrayDistance, src, nullptr, 0, 0, MarkParamsArg(&pp)) == 1;
    }
    if (picture.m_nBpp == 24) {
        const MarkColorParams p{r, g, b, counter.m_nLevel};
        const MarkColorParams* pp = &p;
        return map.ProcessClipped(MarkByColorDistance, src, nullptr, 0, 0, MarkParamsArg(&pp)) == 1;
    }
    return false;
}

// The marks stretched over the preview, hits white and everything else black.
void ShowMarks(CDibImage& preview, const CDibImage& map) {
    // Only a 32-bit preview with a DC is drawn on. COLORONCOLOR drops rows and columns instead of
    // blending them, so stretched cells keep exact mark values for the test below; GdiFlush makes
    // the blit complete before the bits are read directly.
    if (preview.IsEmpty() || !preview.m_hDC || !map.m_hDC || preview.m_nBpp != 32) return;
    ::SetStretchBltMode(preview.m_hDC, COLORONCOLOR);
    ::StretchBlt(preview.m_hDC, 0, 0, preview.m_nWidth, preview.m_nHeight, map.m_hDC, 0, 0, map.m_nWidth,
                 map.m_nHeight, SRCCOPY);
    ::GdiFlush();
    for (int y = 0; y < preview.m_nHeight; ++y) {
        auto* cell = reinterpret_cast<uint32_t*>(preview.Row(y));
        for (int x = 0; x < preview.m_nWidth; ++x) cell[x] = cell[x] == MARK_SET ? kPreviewHit : 0;
    }
}

void DrawMark(HDC dc, int x, int y, COLORREF colour, const wchar_t* text) {
    CPen pen(PS_SOLID, 1, colour);
    // Draws a cross with arms of kMarkArm pixels on each side, then the label from the centre; the
    // old pen is restored before the CPen goes out of scope.
    const HGDIOBJ old = ::SelectObject(dc, pen.m_hObject);
    ::MoveToEx(dc, x - kMarkArm, y, nullptr);
    ::LineTo(dc, x + kMarkArm, y);
    ::MoveToEx(dc, x, y - kMarkArm, nullptr);
    ::LineTo(dc, x, y + kMarkArm);
    ::SelectObject(dc, old);
    ::SetTextColor(dc, colour);
    ::TextOutW(dc, x, y, text, static_cast<int>(std::wcslen(text)));
}

void ShowSummary(const CountView& view, const CountSummary& s, const std::vector<ParticleRecord>& particles,
                 int width, int height) {
    if (s.count <= 0) return;
    if (view.preview && view.preview->m_hDC && !view.preview->IsEmpty()) {
        const HDC dc = view.preview->m_hDC;
        // Particle centres are in picture pixels; with a 400-wide preview of an 800-wide picture,
        // a centre at x 300 is drawn at 150.
        const double sx = static_cast<double>(view.preview->m_nWidth) / width;
        const double sy = static_cast<double>(view.preview->m_nHeight) / height;
        const int oldMode = ::SetBkMode(dc, TRANSPARENT);
        const COLORREF oldColour = ::GetTextColor(dc);
        LOGFONTW lf = {};
        lf.lfHeight = kMarkFontHeight;
        CFont font;
        font.CreateFontIndirect(&lf);
        const HGDIOBJ oldFont = ::SelectObject(dc, font.m_hObject);
        const ParticleRecord& big = particles[static_cast<size_t>(s.largestIndex)];
        DrawMark(dc, static_cast<int>(big.nCenterX * sx), static_cast<int>(big.nCenterY * sy), kMaxMark, L"Max");
        // With one particle the smallest is the largest, so only Max is drawn.
        if (s.count > 1) {
            const ParticleRecord& small = particles[static_cast<size_t>(s.smallestIndex)];
            DrawMark(dc, static_cast<int>(small.nCenterX * sx), static_cast<int>(small.nCenterY * sy), kMinMark, L"Min");
        }
        ::SelectObject(dc, oldFont);
        ::SetTextColor(dc, oldColour);
        ::SetBkMode(dc, oldMode);
        ::GdiFlush();
    }
    if (view.resultEdit) {
        wchar_t text[128];
        FormatCountResult(text, 128, s);
        ::SetWindowTextW(view.resultEdit, text);
    }
}

}  // namespace

void DilateMarks(uint32_t* out, const uint32_t* in, int width, int height) {
    Morph(out, in, width, height, [](const bool* s) { return s[0] || s[1] || s[2] || s[3] || s[4]; });
}

void ErodeMarks(uint32_t* out, const uint32_t* in, int width, int height) {
    Morph(out, in, width, height, [](const bool* s) { return s[0] && s[1] && s[2] && s[3] && s[4]; });
}

CountSummary SummariseParticles(const std::vector<ParticleRecord>& particles) {
    CountSummary s;
    s.count = static_cast<int>(particles.size());
    s.largest = kLargestStart;
    s.smallest = kSmallestStart;
    uint32_t sum = 0;  // an unsigned 32-bit sum, as the text reports it
    for (size_t i = 0; i < particles.size(); ++i) {
        const int n = particles[i].nPixels;
        // Strict comparisons keep the first particle of the extreme size on ties; an empty list
        // leaves largest at 0, smallest at kSmallestStart and the indices as CountSummary
        // initialises them.
        if (n > s.largest) s.largest = n, s.largestIndex = static_cast<int>(i);
        if (n < s.smallest) s.smallest = n, s.smallestIndex = static_cast<int>(i);
        sum += static_cast<uint32_t>(n);
    }
    s.mean = s.count > 0 ? static_cast<double>(sum) / s.count : 0.0;
    return s;
}

void FormatCountResult(wchar_t* text, size_t cap, const CountSummary& s) {
    dv::FormatWide(text, cap, L"Count:\t%d\r\nMax:\t%dpx\r\nMin:\t%dpx\r\nAvg:\t%.1fpx", s.count, s.largest, s.smallest,
                   s.mean);
}

// The failure lasts until destruction, which clears every bit rather than restoring an earlier
// value.
ScopedCountBufferFailure::ScopedCountBufferFailure(int buffers) { g_failedCountBuffers = buffers; }

ScopedCountBufferFailure::~ScopedCountBufferFailure() { g_failedCountBuffers = 0; }

int CountParticles(const CDibImage& picture, CountMethod method, CAutoCounter& counter, const CountView& view) {
    const int w = picture.m_nWidth, h = picture.m_nHeight;
    // A refused picture leaves the previous particles and count untouched.
    if (w < kMinCountSide || h < kMinCountSide) return kCountRefused;
    // From here on the run's result replaces the last one, also when it cannot be had.
    counter.m_particles.clear();
    counter.m_nResultCount = 0;
    CDibImage map;
    // A failed buffer returns 0 with the result already cleared.
    if (CountBufferFails(kCountMapBuffer) || map.Create(w, h, 32) != 1) return 0;
    std::memset(map.m_pBits, 0, map.BufferSize());
    Mark(map, picture, method, counter);
    // The preview shows the raw marks, before the closing below.
    if (view.preview) ShowMarks(*view.preview, map);
    auto* marks = reinterpret_cast<uint32_t*>(map.m_pBits);
    if (method == CountMethod::SimilarColour) {  // closing: dilate twice, erode twice
        std::unique_ptr<uint32_t[]> spare(CountBufferFails(kCountSpareBuffer)
                                              ? nullptr
                                              : new (std::nothrow) uint32_t[static_cast<size_t>(w) * h]);
        if (!spare) return 0;
        // Alternates between the map and spare so no pass reads cells it has written; the fourth
        // pass ends in the map, which LabelParticles reads.
        DilateMarks(spare.get(), marks, w, h);
        DilateMarks(marks, spare.get(), w, h);
        ErodeMarks(spare.get(), marks, w, h);
        ErodeMarks(marks, spare.get(), w, h);
    }
    // Particles are sought only kCountMargin pixels inside each edge.
    const RECT scan{kCountMargin, kCountMargin, w - kCountMargin, h - kCountMargin};
    const int found = LabelParticles(marks, &picture, &scan, counter.m_nMin, counter.m_nMax, kCountAspectLimit,
                                     &counter.m_particles);
    counter.m_nResultCount = found > 0 ? found : 0;
    // Zero or a negative result from LabelParticles leaves no particles, so the summary and
    // MakeCountItem see an empty list.
    if (found <= 0) counter.m_particles.clear();
    ShowSummary(view, SummariseParticles(counter.m_particles), counter.m_particles, w, h);
    return counter.m_nResultCount;
}

CMeasureBase* MakeCountItem(const CAutoCounter& counter, int camera) {
    const int n = static_cast<int>(counter.m_particles.size());
    if (n <= 0) return nullptr;
    CMeasureBase* item = CreateMeasureItem(kKindCountPoints, 0);
    if (!item) return nullptr;
    item->CopyStyle(counter.m_proto);
    item->m_nCamera = camera;
    // The point and selection arrays are grown to n entries and the values array to one; on
    // failure the item is deleted and null returned, otherwise the caller receives it.
    if (!item->m_points.EnsureIndex(n - 1) || !item->m_selected.EnsureIndex(n - 1) || !item->m_values.EnsureIndex(0)) {
        delete item;
        return nullptr;
    }
    for (int i = 0; i < n; ++i) {
        const ParticleRecord& p = counter.m_particles[static_cast<size_t>(i)];
        item->m_points[i] = DPOINT{static_cast<double>(p.nCenterX), static_cast<double>(p.nCenterY)};
    }
    item->m_nPoints = n;
    item->m_values[0] = n;
    return item;
}
