// The frames of RenderSimFrame drawn from a cached chart: the chart without its moving shapes is
// drawn once per readout, depth, layout and brightness as the picture samples of every row; a
// frame copies those rows and draws only the samples the frame's shapes cover. The bytes are
// those of RenderSimFrame.
#pragma once
#include <cstddef>
#include <cstdint>
#include <mutex>
#include <vector>

#include "sim/SimScene.h"

namespace dv::sim {

class SimChartFrameCache {
public:
    // As RenderSimFrame(format, frame, out, size).
    void Render(const SimFrameFormat& format, uint32_t frame, unsigned char* out, size_t size);

private:
    struct Key {
        SimReadout readout{};
        int bitDepth = 0, bayerPhase = 0;
        SimSampleLayout sampleLayout{};
        bool sixteenBit = false, twoTap = false;
        int brightness = 0;
    };
    static bool SameKey(const Key& a, const Key& b);
    static Key KeyOf(const SimFrameFormat& format);
    void DrawChart(const SimFrameFormat& format);

    std::mutex m_lock;  // a camera may be read from more than one thread
    bool m_drawn = false;
    Key m_key;
    size_t m_rowBytes = 0;
    std::vector<unsigned char> m_rows;  // the chart's picture samples, row after row in sending order
};

}  // namespace dv::sim
