// The cost of each streamed frame of a simulated camera in the program, per family: the USB 2.0
// camera's frame at the type-67 full readout (8 and 16 bits), and the 5-megapixel T2 camera
// (type 30, 2448 x 2048) at 8 and 12 bits, which copies its chart drawn once and draws only the
// moving shapes; beside it the scene drawn whole for a frame, as every frame cost before.
#include "Bench.h"

#include <vector>

#include "camera/CameraTypes.h"
#include "sim/SimFx3Camera.h"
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

constexpr int kT2Type = 30;
constexpr int kT2Width = 2448, kT2Height = 2048;

struct SimT2Frames {
    dv::sim::SimFx3Camera camera{kT2Type, static_cast<uint16_t>(T2ProductIdOfType(kT2Type)), 1};
    std::vector<uint8_t> out;
    std::vector<int> row = std::vector<int>(3 * kT2Width);
    uint32_t frame = 0;
    int bits = 0;
    void Render(int depth) {
        if (bits != depth) {
            camera.SetWindow(kT2Width, kT2Height);
            camera.SetBitDepth(depth);
            bits = depth;
        }
        camera.RenderFrame(frame++, &out);
        bench::Check(out.size() == static_cast<size_t>(kT2Width) * kT2Height * (depth > 8 ? 2 : 1),
                     "the simulated T2 frame has the picture's size");
    }
    // The scene drawn whole, every row with the frame's shapes placed, into 8-bit mosaic samples.
    void RenderWhole() {
        out.resize(static_cast<size_t>(kT2Width) * kT2Height);
        uint8_t* at = out.data();
        for (int y = 0; y < kT2Height; ++y) {
            dv::sim::SimSceneRow(y, kT2Width, kT2Height, frame, row.data());
            for (int x = 0; x < kT2Width; ++x) *at++ = static_cast<uint8_t>(dv::sim::SimMosaicSample(x, y, &row[3 * x], 0, 8));
        }
        ++frame;
    }
};

SimT2Frames& T2() {
    static SimT2Frames s;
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
    const double t2mp = kT2Width * kT2Height / 1e6;
    cases.push_back({"sim T2 frame (type 30)", "2448x2048 8-bit", t2mp, nullptr, [] { T2().Render(8); }});
    cases.push_back({"sim T2 frame (type 30)", "2448x2048 12-bit", t2mp, nullptr, [] { T2().Render(12); }});
    cases.push_back({"sim scene drawn whole (before)", "2448x2048 8-bit", t2mp, nullptr, [] { T2().RenderWhole(); }});
});
