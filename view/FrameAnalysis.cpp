/*
 * Measures frames for the image window's workers: the focus measure of the frame's central window,
 * the two focus strategies driven by it, a 256-bin histogram, a line profile's samples and the
 * colour under a point. StepFocus is called per measured frame with the measure and the present
 * position. It runs the continuous search while limits.always is set and the sweep while
 * sweep.running is set, each moving the focus through IFocusDrive. StartFocusSweep arms a sweep
 * under the sweep's lock, and the release store on running publishes its state.
 */
#include "view/FrameAnalysis.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "image/Analysis.h"
#include "image/DisplayConvert.h"

namespace {

// The focus window in memory rows (rows of a DIB are bottom-up).
RECT FocusWindow(const CDibImage& frame) {
    const int w = frame.m_nWidth, h = frame.m_nHeight;
    const int left = static_cast<int>(0.3 * w), right = static_cast<int>(0.7 * w);
    const int top = static_cast<int>(0.3 * h), bottom = static_cast<int>(0.7 * h);
    // The window is the middle 40 percent each way. For example a height of 100 gives picture rows
    // 30 to 70, which as memory rows are 100 - 70 = 30 up to 100 - 30 = 70.
    return RECT{left, h - bottom, right, h - top};
}

// `work` as an 8-bit heap picture of the size, made only when the size changes.
bool EnsureGreyWork(CDibImage& work, int width, int height) {
    // The buffer is reused across frames of one size; a CreateBuffer result other than 1 counts as
    // failure.
    if (!work.IsEmpty() && work.m_nWidth == width && work.m_nHeight == height && work.m_nBpp == 8) return true;
    return work.CreateBuffer(width, height, 8) == 1;
}

// Grey of 24-bit pixels with the program's weighting W = 30 R + 59 G + 11 B.
void GreyFromColour(const CDibImage& frame, const RECT& win, CDibImage& work) {
    const int w = win.right - win.left;
    for (int y = win.top; y < win.bottom; ++y) {
        const uint8_t* in = frame.Row(y) + win.left * 3;
        uint8_t* out = work.Row(y - win.top);
        // The DIB's byte order is blue, green, red, so the weight 30 goes to the third byte; the
        // weights sum to 100, so white stays 255.
        for (int x = 0; x < w; ++x, in += 3) out[x] = static_cast<uint8_t>((11 * in[0] + 59 * in[1] + 30 * in[2]) / 100);
    }
}

void GoBackToBest(FocusSearchState& s, int& position, IFocusDrive& drive) {
    position = s.bestPos;
    drive.WriteFocusPosition(position);
    drive.ShowFocusPosition(position);
}

void StepSearch(FocusSearchState& s, const FocusLimits& limits, int e, int& position, DWORD now, IFocusDrive& drive) {
    if (e >= limits.threshold) {
        // Reaching the threshold ends any search. If this frame's measure is below the search's
        // best so far, the focus first returns to the best position.
        if (e < s.best) GoBackToBest(s, position, drive);
        s.search = 0;
        s.searches = 0;
        return;
    }
    // Frames within the step interval are skipped, so the focus moves at most once per interval.
    if (now - s.stepTime <= kFocusStepIntervalMs) return;
    const int p = position;
    if (!s.search) {
        s.search = 1;
        s.step = kFocusFirstStep;
        s.best = e;
        s.bestPos = p;
        s.steps = 0;
        // A new search only records the start as its best and heads toward the farther half: up
        // from below the middle, otherwise down. Each odd count of searches that ended at a limit
        // reverses that direction.
        s.dir = p < kFocusPositions / 2 ? 1 : -1;
        if (s.searches & 1) s.dir = -s.dir;
        return;
    }
    ++s.steps;
    // A measure below the best means the peak was passed, so the direction reverses and the step
    // halves. With a first step of 8, the step goes 4, 2, 1, and the search ends when it reaches
    // 0.
    if (e < s.best) {
        s.dir = -s.dir;
        s.step /= 2;
    } else {
        s.best = e;
        s.bestPos = p;
    }
    // The first step is always taken, even from a limit; later steps are taken only while the
    // position lies strictly between the limits.
    if (s.steps == 1 || (p != limits.min && p != limits.max)) {
        if (s.step == 0) {
            s.search = 0;
            s.searches = 0;
            return;
        }
        // Taking the max with limits.min keeps the clamp's range valid when the limits are
        // crossed; the result is then min.
        position = std::clamp(p + s.step * s.dir, limits.min, std::max(limits.min, limits.max));
        drive.WriteFocusPosition(position);
        s.stepTime = now;
        drive.ShowFocusPosition(position);
        return;
    }
    // At a limit after the first step: the next search starts the other way.
    ++s.searches;
    if (e < s.best) GoBackToBest(s, position, drive);
    s.search = 0;
}

void StepSweep(FocusSearchState& s, FocusSweepState& sweep, const FocusLimits& limits, int e, int& position,
               DWORD now, IFocusDrive& drive) {
    if (now - sweep.time <= kFocusStepIntervalMs) return;
    // In each interval the measure is stored under the present position and the focus moves one
    // step up, until that step would pass limits.max.
    const int p = position;
    if (p >= 0 && p < kFocusPositions) sweep.history[p] = e;  // positions outside the byte range are not kept
    sweep.time = now;
    if (p + 1 <= limits.max) {
        position = p + 1;
        drive.WriteFocusPosition(position);
        drive.ShowFocusPosition(position);
        return;
    }
    // Past the maximum: the first largest value between the limits, plus the offset.
    const int lo = std::clamp(limits.min, 0, kFocusPositions - 1);
    const int hi = std::clamp(limits.max, 0, kFocusPositions - 1);
    // The strict comparison keeps the first of equal maxima. With 90 at positions 40 and 41 and an
    // offset of 3, the focus goes to 43.
    int best = lo;
    for (int q = lo; q <= hi; ++q)
        if (sweep.history[q] > sweep.history[best]) best = q;
    // The position the program keeps is the one written, so a later search starts from there.
    position = best + sweep.offset;
    drive.WriteFocusPosition(position);
    drive.ShowFocusPosition(position);
    s.searches = 0;
    sweep.running.store(0, std::memory_order_release);  // last: the sweep's results are whole
}

}  // namespace

int MeasureFocusValue(const CDibImage& frame, CDibImage& work) {
    // -1 means no measure (an empty frame, an unsupported depth or no buffer); an empty window of
    // a 16- or 24-bit frame gives 0.
    if (frame.IsEmpty()) return -1;
    const RECT win = FocusWindow(frame);
    const int ww = win.right - win.left, wh = win.bottom - win.top;
    AnalysisParams p;
    ImageDesc measured;
    switch (frame.m_nBpp) {
    case 8:
        frame.Describe(&measured, &win);
        break;
    case 16: {
        if (ww <= 0 || wh <= 0) return 0;
        if (!EnsureGreyWork(work, ww, wh)) return -1;
        ImageDesc src;
        frame.Describe(&src, &win);
        work.Describe(&measured, nullptr);
        FlipParams f = kFlipDefaults;
        // A 16-bit window goes through the display conversion, with default flip settings, into
        // the 8-bit work picture.
        ConvertToDisplay(&measured, &src, &f, 0, 0);
        break;
    }
    case 24:
        if (ww <= 0 || wh <= 0) return 0;
        if (!EnsureGreyWork(work, ww, wh)) return -1;
        GreyFromColour(frame, win, work);
        work.Describe(&measured, nullptr);
        break;
    default:
        return -1;
    }
    MeasureEdgeFocus(&measured, nullptr, &p, 0, 0);
    return p.nFocusValue;
}

void StepFocus(FocusSearchState& search, FocusSweepState& sweep, const FocusLimits& limits, int e, int& position,
               DWORD now, IFocusDrive& drive) {
    if (limits.always) StepSearch(search, limits, e, position, now, drive);
    if (sweep.running.load(std::memory_order_acquire)) StepSweep(search, sweep, limits, e, position, now, drive);
}

bool StartFocusSweep(FocusSweepState& sweep, const int* offset, DWORD now) {
    const std::lock_guard<std::mutex> hold(sweep.lock);
    // The check and the arming happen under one lock, so of two concurrent starts only one returns
    // true.
    if (sweep.running.load(std::memory_order_acquire)) return false;
    std::fill(std::begin(sweep.history), std::end(sweep.history), 0);
    if (offset) sweep.offset = *offset;
    sweep.time = now;
    sweep.running.store(1, std::memory_order_release);  // last: the sweep's state is whole before it runs
    return true;
}

// Gives how many levels of a sample fall into each of 256 bins: 12 bits give 4096 / 256 = 16, 14
// bits give 64, 16 bits give 256, and any other depth gives 4.
int HistogramLevelsPerBin(int bitDepth) {
    switch (bitDepth) {
    case 12: return 16;
    case 14: return 64;
    case 16: return 256;
    default: return 4;
    }
}

int BuildHistogramTable(const CDibImage& frame, int bitDepth, int32_t* table) {
    if (frame.IsEmpty() || !table) return 0;
    const int bpp = frame.m_nBpp;
    if (bpp != 8 && bpp != 16 && bpp != 24) return 0;
    std::memset(table, 0, sizeof(int32_t) * kHistogramEntries);
    AnalysisParams p;
    // A 24-bit frame's histogram is written from entry 256 on, and only entries 256 up to
    // kHistogramUsedEntries are scaled for it.
    p.pHistogram = bpp == 24 ? table + 256 : table;
    ImageDesc d;
    frame.Describe(&d, nullptr);
    ComputeHistogram(&d, nullptr, &p, 0, 0);
    if (bpp == 8) {
        for (int i = 0; i < 256; ++i) table[i] /= kHistogramScale;
    } else if (bpp == 24) {
        for (int i = 256; i < kHistogramUsedEntries; ++i) table[i] /= kHistogramScale;
    } else {
        // In place: bin i reads entries from i x c on, which no earlier bin has written.
        const int c = HistogramLevelsPerBin(bitDepth);
        for (int i = 0; i < 256; ++i) {
            int64_t sum = 0;
            // With 12 bits, bin 3 is the sum of entries 48 to 63.
            for (int k = 0; k < c; ++k) sum += table[i * c + k];
            table[i] = static_cast<int32_t>(sum / kHistogramScale);
        }
        std::memset(table + 256, 0, sizeof(int32_t) * (kHistogramEntries - 256));
    }
    return 1;
}

int SampleProfile(const CDibImage& frame, int reversed, int bitDepth, LineProfileRecord& profile) {
    // A held profile, a line still being placed (second end -1) or an empty frame gives 0 and
    // leaves the samples untouched.
    if (profile.hold || profile.x2 == -1 || profile.y2 == -1 || frame.IsEmpty()) return 0;
    const double dx = profile.x2 - profile.x1, dy = profile.y2 - profile.y1;
    const double angle = std::atan2(dy, dx);
    // The length truncates to a whole number of samples, one pixel apart: from (0, 0) to (3, 4)
    // gives 5 samples, stepping 0.6 in x and 0.8 in y.
    const int n = static_cast<int>(std::sqrt(dx * dx + dy * dy));
    // The record's lock is held while the samples are written too: two workers sampling frames
    // of a line that was just moved must not write through a vector the other one reallocates.
    EnterCriticalSection(&profile.cs);
    profile.samples.resize(n);  // the vector keeps its memory while the line keeps its length

    const int w = frame.m_nWidth, h = frame.m_nHeight, bpp = frame.m_nBpp;
    profile.bits = bpp == 16 ? bitDepth : 8;
    const double stepX = std::cos(angle);
    const double stepY = reversed ? -std::sin(angle) : std::sin(angle);
    double x = profile.x1;
    // With `reversed`, the line's y is mirrored and stepped the other way, so sampling starts at
    // row h - 1 - y1.
    double y = reversed ? h - 1 - profile.y1 : profile.y1;
    ProfileSample* out = profile.samples.data();
    for (int i = 0; i < n; ++i, x += stepX, y += stepY) {
        const int px = static_cast<int>(x), py = static_cast<int>(y);
        ProfileSample s{0, 0, 0, 0};
        // Points off the picture give all-zero samples, so the sample count still matches the
        // length.
        if (x >= 0 && y >= 0 && px < w && py < h) {
            const uint8_t* p = frame.Row(h - 1 - py) + px * (bpp / 8);
            if (bpp == 8) {
                s.grey = p[0];
            } else if (bpp == 16) {
                s.grey = static_cast<int16_t>(*reinterpret_cast<const uint16_t*>(p));
            } else if (bpp >= 24) {
                s.blue = p[0];
                s.green = p[1];
                s.red = p[2];
                s.grey = static_cast<int16_t>((59 * p[1] + 11 * p[0] + 30 * p[2]) / 100);
            }
        }
        out[i] = s;
    }
    LeaveCriticalSection(&profile.cs);
    return 1;
}

COLORREF GetPixelColor(const CDibImage& frame, int x, int y) {
    if (frame.IsEmpty() || x < 0 || y < 0 || x >= frame.m_nWidth || y >= frame.m_nHeight) return 0;
    const uint8_t* p = frame.Row(frame.m_nHeight - 1 - y) + x * (frame.m_nBpp / 8);
    switch (frame.m_nBpp) {
    case 8:
        return p[0] * 0x010101u;
    case 16:
        // A 16-bit pixel shows bits 2 to 9 of its value as grey, replicated into all three colour
        // bytes.
        return ((*reinterpret_cast<const uint16_t*>(p) >> 2) & 0xFF) * 0x010101u;
    case 24:
        return (static_cast<COLORREF>(p[2]) << 16) | (static_cast<COLORREF>(p[1]) << 8) | p[0];
    default:
        return 0;
    }
}

