// T2 frames from the simulated camera's endpoint through the adapter's capture thread and ring to
// FetchFrame: one run waits for the next frame (WaitFrame) and fetches it, at 1600 x 1200 (the
// type-24 head) and 5 MP, 8 and 16 bits. The simulated camera sends a frame every millisecond, so
// its pacing hardly limits the rate: the time is the scene rendering, the transport, the ring copy
// and the fetch. The mirrored rows fetch from a head that sends its rows and columns in reverse
// (orientation code 4, as the type-30 head), so the fetch turns every row.
#include "Bench.h"

#include <memory>
#include <string>
#include <vector>

#include "Fx3DriverIo.h"
#include "WideFormat.h"
#include "camera/t2/TavrelU3T2Base.h"
#include "camera/t2/heads/SensorICX274.h"
#include "sim/SimFx3Bus.h"

namespace {

constexpr int kNothingNewer = 2;
constexpr int kNewFrame = 3;

constexpr int kAsRead = 0;  // the head's own default
constexpr int kBothTurned = 4;

// The type-24 head with the window and readout orientation the row asks for.
class WindowedHead : public CSensorICX274 {
public:
    WindowedHead(CControllerBase* controller, int width, int height, int orientation) : CSensorICX274(controller) {
        m_Params.nSensorWidth = m_Params.nWindowWidth = width;
        m_Params.nSensorHeight = m_Params.nWindowHeight = height;
        m_Params.nOrientation = orientation;
    }
};

class BenchAdapter : public CTavrelUSB3T2SimpleSdk {
public:
    BenchAdapter(int width, int height, int orientation)
        : m_width(width), m_height(height), m_orientation(orientation) {
        dv::FormatWide(m_mapping, L"DvFx3Bench-%lu", GetCurrentProcessId());
    }
    ~BenchAdapter() override { Release(); }

protected:
    CSensorBase* CreateHead(const T2HeadRow&, CControllerBase* controller) override {
        return new WindowedHead(controller, m_width, m_height, m_orientation);
    }
    const wchar_t* DeviceTableName() const override { return m_mapping; }

private:
    int m_width, m_height, m_orientation;
    wchar_t m_mapping[64] = {};
};

// One streaming camera and its adapter, alive from the row's setup to its teardown.
struct T2Stream {
    dv::sim::SimFx3Bus bus;
    dv::ScopedFx3DriverIo io{bus};
    std::unique_ptr<BenchAdapter> adapter;
    std::vector<unsigned char> picture;

    T2Stream(int width, int height, bool sixteen, int orientation) {
        auto camera = bus.AddCameraWithProductId(0x3050);
        camera->SetBitDepth(sixteen ? 16 : 8);
        camera->SetFramePeriodMs(1);
        adapter = std::make_unique<BenchAdapter>(width, height, orientation);
        bench::RequireOk(adapter->CreateController(nullptr, nullptr), "CreateController");
        adapter->GetDeviceCount(0x3050);
        adapter->SetProductId(0x3050);
        bench::Check(adapter->SelectDevice(0) == 0, "SelectDevice");
        if (sixteen) bench::RequireOk(adapter->SetBitMode16(1), "SetBitMode16");
        bench::RequireOk(adapter->StartCapture(0), "StartCapture");
        picture.resize(static_cast<size_t>(width) * height * (sixteen ? 2 : 1));
    }
    ~T2Stream() { adapter->StopCapture(1); }

    // A frame that came while the last fetch ran leaves the event set with nothing newer (2): the
    // next wait is for the frame after it.
    void FetchOne() {
        int status = adapter->WaitFrame(3000);
        if (status == kNothingNewer) status = adapter->WaitFrame(3000);
        if (status != kNewFrame) bench::Refused("WaitFrame", status);
        adapter->FetchFrame(picture.data(), 0, 0, 0, 1);
    }
};

std::unique_ptr<T2Stream> g_stream;

void AddRow(std::vector<bench::Case>& cases, int width, int height, bool sixteen, int orientation = kAsRead) {
    const double pixels = static_cast<double>(width) * height;
    const std::string size = std::to_string(width) + "x" + std::to_string(height) + (sixteen ? " 16-bit" : " 8-bit");
    const char* name = orientation == kAsRead ? "T2 sim endpoint to FetchFrame"
                                              : "T2 sim endpoint to FetchFrame, rows and columns turned";
    bench::Case c{name, size, pixels / 1e6,
                  [=] { g_stream = std::make_unique<T2Stream>(width, height, sixteen, orientation); },
                  [] { g_stream->FetchOne(); }};
    c.megabytes = pixels * (sixteen ? 2 : 1) / 1e6;
    c.teardown = [] { g_stream.reset(); };
    cases.push_back(std::move(c));
}

}  // namespace

DV_BENCH {
    AddRow(cases, 1600, 1200, false);
    AddRow(cases, 1600, 1200, true);
    AddRow(cases, 2592, 1944, false);
    AddRow(cases, 2592, 1944, true);
    AddRow(cases, 2448, 2048, false);
    AddRow(cases, 2448, 2048, false, kBothTurned);
    AddRow(cases, 2448, 2048, true, kBothTurned);
});
