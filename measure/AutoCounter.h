// The automatic particle counter's run on one picture: marking by similar colour or by brightness
// difference into a mark map, closing the colour marks, labelling the particles inside a 10-pixel
// margin, the preview of the marks with the largest and smallest particle, the result text, and
// on a final run one counting item with the particles' centres.
#pragma once
#include <windows.h>

#include <cstddef>
#include <cstdint>
#include <vector>

#include "image/ParticleLabel.h"

class CAutoCounter;
class CDibImage;
class CMeasureBase;

constexpr int kCountMargin = 10;         // pixels left out on every side
constexpr int kCountNeighbourDistance = 10;
constexpr int kMinCountSide = 21;        // smaller pictures have no neighbours at distance 10
constexpr double kCountAspectLimit = 10000000.0;
constexpr int kCountRefused = -1;        // the picture is too small to count in

// out = the 4-neighbourhood dilation (any of the pixel and its direct neighbours set) or erosion
// (all of them set) of `in`; the outermost rows and columns of `out` stay clear.
void DilateMarks(uint32_t* out, const uint32_t* in, int width, int height);
void ErodeMarks(uint32_t* out, const uint32_t* in, int width, int height);

// Number, largest and smallest particle (the first of equals in labelling order) and the mean size.
struct CountSummary {
    int count = 0;
    int largest = 0, smallest = 0;
    int largestIndex = -1, smallestIndex = -1;
    double mean = 0.0;
};
CountSummary SummariseParticles(const std::vector<ParticleRecord>& particles);
// "Count:\t%d\r\nMax:\t%dpx\r\nMin:\t%dpx\r\nAvg:\t%.1fpx".
void FormatCountResult(wchar_t* text, size_t cap, const CountSummary& s);

// Where a run shows itself: the counter dialog's preview picture and result edit (each may be null).
struct CountView {
    CDibImage* preview = nullptr;
    HWND resultEdit = nullptr;
};

enum class CountMethod { SimilarColour, BrightnessDifference };

// Counts the particles of `picture` (8 or 24 bits; other depths find none) by `method` with the
// counter's settings into `counter.m_particles` and `m_nResultCount`, and shows the run in `view`.
// Returns the number of particles, or kCountRefused (nothing changed) for a picture of 20 pixels
// or less in width or height. A run that cannot have its work buffers finds none (0, no particles
// kept), so a final run never makes an item of an earlier run's particles.
int CountParticles(const CDibImage& picture, CountMethod method, CAutoCounter& counter, const CountView& view);

// Tests make the run's work buffers unavailable, as memory pressure would: while one lives, the
// mark map (`kCountMapBuffer`) or the closing's spare buffer (`kCountSpareBuffer`) cannot be had.
constexpr int kCountMapBuffer = 1;
constexpr int kCountSpareBuffer = 2;
class ScopedCountBufferFailure {
public:
    explicit ScopedCountBufferFailure(int buffers);
    ~ScopedCountBufferFailure();
    ScopedCountBufferFailure(const ScopedCountBufferFailure&) = delete;
    ScopedCountBufferFailure& operator=(const ScopedCountBufferFailure&) = delete;
};

// The counting item of a final run: kind 14 in the counter's style with one point per particle
// centre, of camera `camera`; null without particles.
CMeasureBase* MakeCountItem(const CAutoCounter& counter, int camera);
