// The simulated USB 2.0 camera's frame at the type-67 full readout, 8 and 16 bits: the cost of
// each streamed frame of a simulated camera in the program.
#include "Bench.h"

#include <vector>

#include "sim/SimScene.h"
#include "sim/SimUsb2Models.h"

namespace {

struct SimFrames {
    dv::sim::SimFrameFormat format8{}, format16{};
    std::vector<unsigned char> out;
    uint32_t frame = 0;
    SimFrames() {
        const dv::sim::SimUsb2Model& m = dv::sim::FindSimUsb2Model(67);
        format8 = {m.readout, m.bitDepth, m.bayerPhase, m.sampleLayout, false};
        format16 = format8;
        format16.sixteenBit = true;
        out.resize(2 * static_cast<size_t>(m.readout.lineLength) * m.readout.frameLines);
    }
};

SimFrames& S() {
    static SimFrames s;
    return s;
}

}  // namespace

DV_BENCH {
    const dv::sim::SimReadout& r = dv::sim::FindSimUsb2Model(67).readout;
    const double mp = r.lineLength * r.frameLines / 1e6;
    cases.push_back({"sim USB 2.0 frame", "1524x1044 8-bit", mp, nullptr, [] {
                         SimFrames& s = S();
                         dv::sim::RenderSimFrame(s.format8, s.frame++, s.out.data(), s.out.size() / 2);
                     }});
    cases.push_back({"sim USB 2.0 frame", "1524x1044 16-bit", mp, nullptr, [] {
                         SimFrames& s = S();
                         dv::sim::RenderSimFrame(s.format16, s.frame++, s.out.data(), s.out.size());
                     }});
});
