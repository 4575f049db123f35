/*
 * Renders the test frames of RenderSimFrame with the static chart cached, drawing each frame's
 * moving shapes on top. The first call, and any call whose format key differs from the last,
 * redraws the chart into m_rows. Each later frame copies those rows and redraws only the samples
 * the frame's shapes cover. YUV and empty pictures go straight to RenderSimFrame. The mutex guards
 * the cached key and rows across threads.
 */
#include "sim/SimChartFrameCache.h"

#include <cstring>

namespace dv::sim {

// The frame number and the YUV flag are not part of the key: the chart does not depend on the
// frame, and YUV frames never reach the cache.
bool SimChartFrameCache::SameKey(const Key& a, const Key& b) {
    const SimReadout& p = a.readout;
    const SimReadout& q = b.readout;
    return p.lineLength == q.lineLength && p.lineOffset == q.lineOffset && p.pictureWidth == q.pictureWidth &&
           p.lines == q.lines && p.windowX == q.windowX && p.windowY == q.windowY && p.mirrorH == q.mirrorH &&
           p.mirrorV == q.mirrorV && a.bitDepth == b.bitDepth && a.bayerPhase == b.bayerPhase &&
           a.sampleLayout == b.sampleLayout && a.sixteenBit == b.sixteenBit && a.twoTap == b.twoTap &&
           a.brightness == b.brightness;
}

SimChartFrameCache::Key SimChartFrameCache::KeyOf(const SimFrameFormat& f) {
    return {f.readout, f.bitDepth, f.bayerPhase, f.sampleLayout, f.sixteenBit, f.twoTap, f.brightness};
}

void SimChartFrameCache::DrawChart(const SimFrameFormat& f) {
    const SimReadout& r = f.readout;
    // For example, a 640-wide picture gives 640 bytes per row, or 1280 bytes with sixteen-bit
    // samples.
    m_rowBytes = static_cast<size_t>(r.pictureWidth) * (f.sixteenBit ? 2 : 1);
    m_rows.assign(m_rowBytes * r.lines, 0);
    std::vector<int> rgb(static_cast<size_t>(r.pictureWidth) * 3);
    for (int row = 0; row < r.lines; ++row) {
        // Cached rows are stored in sending order, but the chart is drawn for the scene row each
        // one shows, so mirroring is applied once here.
        const int sy = SimSceneRowOf(f, row);
        SimChartRow(sy, r.pictureWidth, r.lines, rgb.data(), f.brightness);
        unsigned char* samples = m_rows.data() + m_rowBytes * row;
        for (int x = 0; x < r.pictureWidth; ++x) {
            const int sx = SimSceneColumn(f, x);
            PutSimSample(samples, x,
                         SimMosaicSample(sx + r.windowX, sy + r.windowY, &rgb[static_cast<size_t>(sx) * 3],
                                         f.bayerPhase, f.bitDepth),
                         f);
        }
    }
}

void SimChartFrameCache::Render(const SimFrameFormat& f, uint32_t frame, unsigned char* out, size_t size) {
    const SimReadout& r = f.readout;
    if (f.yuv || r.pictureWidth <= 0 || r.lines <= 0) {
        RenderSimFrame(f, frame, out, size);
        return;
    }
    // The lock is held for the whole frame, because a call with another format would redraw m_rows
    // while this call copies from it.
    std::lock_guard<std::mutex> hold(m_lock);
    const Key key = KeyOf(f);
    if (!m_drawn || !SameKey(key, m_key)) {
        DrawChart(f);
        m_key = key;
        m_drawn = true;
    }
    const SimMovingShapes shapes(r.pictureWidth, r.lines, frame, f.brightness);
    RenderSimFrameRows(f, frame, out, size, [&](int row, unsigned char* samples) {
        std::memcpy(samples, m_rows.data() + m_rowBytes * row, m_rowBytes);
        const int sy = SimSceneRowOf(f, row);
        SimSpan spans[2];
        // Spans is asked only within the rows the shapes cover; it returns at most two spans.
        const int n = sy >= shapes.FirstRow() && sy < shapes.EndRow() ? shapes.Spans(sy, spans) : 0;
        // Rows without a shape keep the plain copy of the chart.
        if (n == 0) return;
        for (int x = 0; x < r.pictureWidth; ++x) {
            const int sx = SimSceneColumn(f, x);
            const int* rgb = nullptr;
            for (int i = 0; i < n; ++i)  // the disc, last, shows over the square
                if (sx >= spans[i].x0 && sx < spans[i].x1) rgb = spans[i].rgb;
            if (rgb)
                PutSimSample(samples, x, SimMosaicSample(sx + r.windowX, sy + r.windowY, rgb, f.bayerPhase, f.bitDepth),
                             f);
        }
    });
}

}  // namespace dv::sim
