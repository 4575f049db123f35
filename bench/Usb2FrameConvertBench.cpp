// The raw frame copy of the USB 2.0 adapters (run for every streamed frame): the full readouts
// of types 67 and 70, 8-bit and 16-bit words in their sample layouts, with the line checks;
// against a copy of the picture's bytes.
#include "Bench.h"

#include <memory>
#include <vector>

#include "camera/usb2/Usb2FrameConvert.h"
#include "sim/SimScene.h"
#include "sim/SimUsb2Models.h"

namespace {

struct RawCopy {
    Usb2FrameGeometry g{};
    std::vector<unsigned char> frame, out;
    std::vector<unsigned short> tags;
    RawCopy(int type, bool sixteen, Usb2SampleLayout layout) {
        const dv::sim::SimUsb2Model& m = dv::sim::FindSimUsb2Model(type);
        const dv::sim::SimReadout& r = m.readout;
        g = {r.lineLength, r.lineOffset, r.pictureWidth, r.frameLines, r.firstLine, r.lines,
             0, 0, 0, sixteen, layout};
        const size_t bytes = static_cast<size_t>(r.lineLength) * r.frameLines * (sixteen ? 2 : 1);
        frame.resize(bytes);
        dv::sim::RenderSimFrame({r, m.bitDepth, m.bayerPhase, m.sampleLayout, sixteen}, 1,
                                frame.data(), bytes);
        out.resize(static_cast<size_t>(r.pictureWidth) * r.lines * (sixteen ? 2 : 1));
        tags.resize(r.lines);
    }
    void Run() {
        Usb2LineCheck check{tags.data(), static_cast<int>(tags.size()), 0, 0};
        bench::Require(CopyUsb2RawFrame(g, frame.data(), frame.size(), out.data(), &check), "CopyUsb2RawFrame");
    }
};

}  // namespace

DV_BENCH {
    struct Row {
        int type;
        bool sixteen;
        Usb2SampleLayout layout;
        const char* size;
    };
    static const Row kRows[] = {
        {67, false, Usb2SampleLayout::TenBit, "1280x1024 8-bit"},
        {67, true, Usb2SampleLayout::TenBit, "1280x1024 10-bit words"},
        {70, false, Usb2SampleLayout::TwelveBit, "2592x1944 8-bit"},
        {70, true, Usb2SampleLayout::TwelveBit, "2592x1944 12-bit words"},
    };
    for (const Row& row : kRows) {
        const dv::sim::SimReadout& r = dv::sim::FindSimUsb2Model(row.type).readout;
        auto copy = std::make_shared<RawCopy>(row.type, row.sixteen, row.layout);
        cases.push_back({"USB 2.0 raw frame copy", row.size, r.pictureWidth * r.lines / 1e6,
                         nullptr, [copy] { copy->Run(); }, bench::CopyFloor(copy->out.size())});
    }
});
