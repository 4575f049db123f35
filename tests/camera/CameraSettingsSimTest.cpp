// A change of exposure, gain and window made through the camera record, as the settings dialogs
// make it, on a running simulated T2 or disk-class camera: the write reaches the camera's log,
// the next frames' level moves the right way and the frame size follows the window.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "Clock.h"
#include "DiskDriveIo.h"
#include "DiskEnumRegistry.h"
#include "Fx3DriverIo.h"
#include "camera/CameraUnit.h"
#include "sim/SimDiskBus.h"
#include "sim/SimFx3Bus.h"

namespace {

struct SettingsCase {
    int type;
    int width, height;  // the window set (0: the camera keeps its full frame)
};

// The simulated camera as the test sees it, whatever its family.
struct SimView {
    std::function<size_t()> logSize;                  // writes logged so far
    std::function<std::pair<int, int>()> pictureSize;  // the frames' size now
    std::function<int()> bytesPerSample;
};

class CameraSettingsSim : public ::testing::TestWithParam<SettingsCase> {
protected:
    CameraSettingsSim() : m_clockScope(m_clock), m_fx3Scope(m_fx3), m_drives(&m_disks), m_registry(&m_disks) {}
    ~CameraSettingsSim() override { m_unit.DestroyAdapter(); }

    SimView Plug(int type) {
        if (IsDiskUsb3TypeCode(type)) {
            auto disk = m_disks.AddCamera(type, 1).front();
            return {[disk] { return disk->Commands().size(); },
                    [disk] { return std::make_pair(disk->PictureWidth(), disk->PictureHeight()); }, [] { return 1; }};
        }
        auto camera = m_fx3.AddCamera(type);
        return {[camera] { return camera->Requests().size(); },
                [camera] { return std::make_pair(camera->Width(), camera->Height()); },
                [camera] { return camera->BitDepth() > 8 ? 2 : 1; }};
    }

    // The mean sample of the next new frame the record hands out.
    double NextFrameMean(const SimView& sim) {
        const auto [width, height] = sim.pictureSize();
        const size_t samples = static_cast<size_t>(width) * height;
        const int bytes = sim.bytesPerSample();
        m_frame.resize(std::max(m_frame.size(), samples * bytes + 4096));
        for (int i = 0; i < 20000; ++i) {
            if (m_unit.GetFrameStatus() != 3) {
                Sleep(1);
                continue;
            }
            m_unit.GetImage(m_frame.data(), 0, 0, 0);
            double sum = 0;
            for (size_t s = 0; s < samples; ++s)
                sum += bytes == 2 ? (m_frame[2 * s] | m_frame[2 * s + 1] << 8) / 256.0 : m_frame[s];
            return sum / samples;
        }
        ADD_FAILURE() << "no frame";
        return 0;
    }
    // The mean of a frame made after a change: the ones before it may still be on their way
    // through the adapter's ring.
    double MeanAfterChange(const SimView& sim) {
        for (int i = 0; i < kFramesOnTheWay; ++i) NextFrameMean(sim);
        return NextFrameMean(sim);
    }
    static constexpr int kFramesOnTheWay = 6;

    dv::ManualClock m_clock;
    dv::ScopedClock m_clockScope;
    dv::sim::SimFx3Bus m_fx3;
    dv::ScopedFx3DriverIo m_fx3Scope;
    dv::sim::SimDiskBus m_disks;
    dv::ScopedDiskDriveIo m_drives;
    dv::ScopedDiskEnumRegistry m_registry;
    CCameraUnit m_unit;
    std::vector<unsigned char> m_frame;
};

// A start-up value the way a settings file holds one: the default, else a quarter up the range.
int StartValue(int def, int min, int max) { return def > min ? def : std::max(min + (max - min) / 4, 2); }

TEST_P(CameraSettingsSim, ExposureGainAndWindowReachTheCameraAndThePicture) {
    const SettingsCase c = GetParam();
    const SimView sim = Plug(c.type);
    ASSERT_EQ(m_unit.CreateCamera(c.type), 1);
    ASSERT_EQ(m_unit.SelectDevice(0, 0), 0);
    // The image window's start: depth, window, exposure and gain, then the capture.
    m_unit.SetBitMode16(0);
    m_unit.SetOutputSize(0, 0, m_unit.GetMaxWidth(), m_unit.GetMaxHeight(), 0, 0, GUID_NULL);
    const int exposure = StartValue(m_unit.GetDefaultExposure(), m_unit.GetExposureMin(), m_unit.GetExposureMax());
    const int gain = StartValue(m_unit.GetDefaultGain(), m_unit.GetGainMin(), m_unit.GetGainMax());
    m_unit.SetExposure(exposure);
    m_unit.SetGain(gain);
    ASSERT_EQ(m_unit.StartCapture(), IsDiskUsb3TypeCode(c.type) ? 0 : 1);
    const double start = MeanAfterChange(sim);
    ASSERT_GT(start, 8.0) << "the chart shows";

    size_t logged = sim.logSize();
    m_unit.SetExposure(std::max(m_unit.GetExposureMin(), exposure / 2));
    EXPECT_GT(sim.logSize(), logged) << "the exposure went to the camera";
    const double shorter = MeanAfterChange(sim);
    EXPECT_LT(shorter, start * 0.8) << "exposure " << exposure << " halved";

    logged = sim.logSize();
    const int higher = std::min(m_unit.GetGainMax(), std::max(gain * 2, gain + 60));
    m_unit.SetGain(higher);
    EXPECT_GT(sim.logSize(), logged) << "the gain went to the camera";
    const double brighter = MeanAfterChange(sim);
    EXPECT_GT(brighter, shorter * 1.2) << "gain " << gain << " to " << higher;

    const auto full = sim.pictureSize();
    m_unit.StopCapture();
    m_unit.SetOutputSize(0, 0, c.width ? c.width : full.first, c.height ? c.height : full.second, 0, 0, GUID_NULL);
    m_unit.StartCapture();
    MeanAfterChange(sim);
    const auto window = sim.pictureSize();
    EXPECT_EQ(window.first, c.width ? c.width : full.first);
    EXPECT_EQ(window.second, c.height ? c.height : full.second);
    m_unit.StopCapture();
}

// T2: an Aptina head, the ICX274 CCD, a four-output CCD, IMX heads (the IMX25x ones among them)
// and a later-map IMX head; disk-class: CMOS, CCD, dual-tap and two-drive. The CCD heads and most
// disk models send their full frame whatever the window.
INSTANTIATE_TEST_SUITE_P(Codes, CameraSettingsSim,
                         ::testing::Values(SettingsCase{18, 1024, 768}, SettingsCase{24, 0, 0}, SettingsCase{25, 0, 0},
                                           SettingsCase{28, 1024, 768}, SettingsCase{30, 1024, 768},
                                           SettingsCase{43, 1024, 768}, SettingsCase{3, 1280, 960},
                                           SettingsCase{7, 0, 0}, SettingsCase{12, 0, 0}, SettingsCase{17, 0, 0},
                                           SettingsCase{2, 0, 0}),
                         [](const ::testing::TestParamInfo<SettingsCase>& info) {
                             return "Type" + std::to_string(info.param.type);
                         });

}  // namespace
