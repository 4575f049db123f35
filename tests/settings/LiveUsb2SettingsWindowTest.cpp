// Settings changes on a running simulated USB 2.0 camera of each family: the camera settings and
// image settings dialogs open and close on it, and a change of exposure, gain and window through
// the camera record reaches the camera's register log and shows in the next pictures (their
// level and size).
#include <gtest/gtest.h>
#include <windows.h>

#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "CameraSetTestSupport.h"
#include "app/MeasureApp.h"
#include "camera/CameraTypes.h"
#include "camera/CameraUnit.h"
#include "camera/usb2/QVMSdkLib.h"
#include "settings/CameraSetDlg.h"
#include "settings/ImageSetDlgCnv.h"
#include "settings/ImageSetDlgVisibleLight.h"
#include "sim/SimUsb2Brightness.h"
#include "sim/SimUsb2Bus.h"
#include "sim/SimUsb2NoxCcd.h"

namespace {

using camsettest::Pump;
using dv::sim::SimRegisterWrite;

struct Window {
    int x, y, width, height, mode;
};

struct LiveRow {
    int type;
    // Record values: exposure at the start and raised, gain at the start and lowered; each
    // written register value is the record value (the converter: brightness and contrast).
    int exposure, exposureUp, gain, gainDown;
    Window start, changed;
    int width, height;  // the picture of the changed window
    int sentWidth;      // the picture samples a line of the camera's frames carries for it
    int sampleStep;     // bytes from one picture sample's level to the next (YUV: 2)
    int converterFormat;  // the converter's video standard of the changed window, else -1
};

// Windows the models cannot take (types 56 and 79) keep the full frame; the converter's window
// is its video standard.
const LiveRow kRows[] = {
    {67, 512, 1024, 14, 7, {0, 0, 1280, 1024, 0}, {0, 0, 640, 480, 0}, 640, 480, 640, 1, -1},
    {74, 134, 268, 16, 0, {0, 0, 1600, 1200, 0}, {0, 0, 1600, 1200, 1}, 800, 600, 800, 1, -1},
    {76, 616, 1232, 32, 16, {0, 0, 1600, 1200, 0}, {0, 0, 640, 480, 1}, 320, 240, 320, 2, -1},
    {79, 32, 64, 512, 256, {0, 0, 640, 480, 0}, {0, 0, 320, 240, 0}, 640, 480, 640, 1, -1},
    {101, 64, 128, 128, 64, {0, 0, 640, 480, 0}, {0, 0, 720, 480, 0}, 720, 480, 720, 1, 2},
    {45, 512, 1024, 14, 7, {0, 0, 1280, 1024, 0}, {8, 4, 640, 480, 0}, 640, 480, 640, 1, -1},
    {54, 600, 1200, 32, 16, {0, 0, 1600, 1200, 0}, {0, 0, 800, 600, 0}, 800, 600, 1024, 1, -1},
    {56, 8, 16, 256, 128, {0, 0, 1360, 1024, 0}, {0, 0, 640, 480, 0}, 1360, 1024, 1360, 1, -1},
};

void PrintTo(const LiveRow& row, std::ostream* os) { *os << "type " << row.type; }

class LiveUsb2Settings : public camsettest::DialogFixture<CCameraSetDlg>,
                         public ::testing::WithParamInterface<LiveRow> {
protected:
    LiveUsb2Settings() : DialogFixture(L"liveusb2") {}

    CQVMSdkLib& Adapter() { return *Record().m_pUsb2Camera; }
    bool IsConverter() const { return GetParam().type == kCameraTypeConverter; }

    int SetExposure(int value) {
        return IsConverter() ? Record().SetConverterBrightness(value) : Record().SetExposure(value);
    }
    int SetGain(int value) { return IsConverter() ? Record().SetConverterContrast(value) : Record().SetGain(value); }
    int SetWindow(const Window& w, int converterFormat) {
        if (converterFormat >= 0) return Record().SelectDevice(0, converterFormat);
        return Record().SetOutputSize(w.x, w.y, w.width, w.height, w.mode, 0, GUID{});
    }

    // The value of the row's exposure or gain fields as the register log last wrote them.
    int Logged(const dv::sim::SimUsb2RegisterField (&fields)[2]) const {
        const dv::sim::SimBrightnessRow& row = *dv::sim::FindSimBrightnessRow(GetParam().type);
        const std::vector<SimRegisterWrite> log = m_camera->RegisterWrites();
        return dv::sim::SimFieldValue(fields, [&](int address) {
            int value = -1;
            for (const SimRegisterWrite& w : log)
                if (w.bank == row.bank && w.address == address) value = w.value;
            return value;
        });
    }

    // The picture block the camera sends (the Nox CCD family keeps its own).
    dv::sim::SimReadout SentReadout() const {
        if (auto* ccd = dynamic_cast<dv::sim::SimUsb2NoxCcd*>(m_camera->Family())) return ccd->Readout();
        return m_camera->Readout();
    }

    // The mean level of the newest picture once the camera has sent frames begun after this call.
    double NextPictureMean() {
        const LiveRow& row = GetParam();
        const size_t bytes = static_cast<size_t>(Adapter().GetPictureWidth()) * Adapter().GetPictureLines() * row.sampleStep;
        std::vector<unsigned char> picture(bytes);
        const uint32_t after = m_camera->FramesSent();
        for (int i = 0; i < 60000; ++i) {
            const int status = Record().GetFrameStatus();
            if (status == 1) break;
            if (m_camera->FramesSent() < after + 4 || status != 3) {
                Sleep(1);
                continue;
            }
            if (Record().GetImage(picture.data(), 0, 0, 1) != 0) break;
            double sum = 0;
            for (size_t k = 0; k < bytes; k += row.sampleStep) sum += picture[k];
            return sum * row.sampleStep / static_cast<double>(bytes);
        }
        ADD_FAILURE() << "no picture";
        return -1;
    }

    // The dialogs the control panel opens for the type, opened over the running camera and
    // closed again.
    void OpenAndCloseTheDialogs() {
        Record().m_SettingType = GetParam().type;
        EXPECT_TRUE(::IsWindowVisible(Open().m_hWnd));
        m_dlg->DestroyWindow();
        std::unique_ptr<CDialog> image;
        if (IsConverter()) image = std::make_unique<CImageSetDlgCnv>(&m_parent);
        else image = std::make_unique<CImageSetDlgVisibleLight>(&m_parent);
        ASSERT_TRUE(image->Create(IsConverter() ? CImageSetDlgCnv::IDD : CImageSetDlgVisibleLight::IDD, &m_parent));
        image->ShowWindow(SW_SHOW);
        Pump();
        EXPECT_TRUE(::IsWindowVisible(image->m_hWnd));
        image->DestroyWindow();
        Pump();
    }

    std::shared_ptr<dv::sim::SimUsb2Camera> m_camera;
};

TEST_P(LiveUsb2Settings, ExposureGainAndWindowReachTheCameraAndShowInThePicture) {
    const LiveRow& row = GetParam();
    const dv::sim::SimBrightnessRow* sim = dv::sim::FindSimBrightnessRow(row.type);
    ASSERT_NE(sim, nullptr);
    m_camera = m_bus.AddCamera(row.type, 0);
    ASSERT_EQ(Record().CreateCamera(row.type), 1);
    ASSERT_EQ(Record().SelectDevice(0, 0), 0);
    SetWindow(row.start, IsConverter() ? 0 : -1);
    ASSERT_EQ(Record().SetBitMode16(row.sampleStep == 2 ? 1 : 0), 1);
    ASSERT_EQ(Record().StartCapture(), 0);
    OpenAndCloseTheDialogs();

    // The dialogs may have applied values of their own: the start values again.
    ASSERT_EQ(SetExposure(row.exposure), 1);
    ASSERT_EQ(SetGain(row.gain), 1);
    const double start = NextPictureMean();

    ASSERT_EQ(SetExposure(row.exposureUp), 1);
    EXPECT_EQ(Logged(sim->exposure), row.exposureUp);
    const double brighter = NextPictureMean();
    EXPECT_GT(brighter, start * 1.5) << "exposure " << row.exposure << " to " << row.exposureUp;

    ASSERT_EQ(SetGain(row.gainDown), 1);
    EXPECT_EQ(Logged(sim->gain), row.gainDown);
    const double darker = NextPictureMean();
    EXPECT_LT(darker, brighter * 0.75) << "gain " << row.gain << " to " << row.gainDown;

    // A window change stops the camera, sets the window and starts it again.
    ASSERT_EQ(Record().StopCapture(), 0);
    SetWindow(row.changed, row.converterFormat);
    if (row.converterFormat >= 0) {
        ASSERT_EQ(Record().SetBitMode16(0), 1);
    }
    EXPECT_EQ(Adapter().GetPictureWidth(), row.width);
    EXPECT_EQ(Adapter().GetPictureLines(), row.height);
    const dv::sim::SimReadout sent = SentReadout();
    EXPECT_EQ(sent.pictureWidth, row.sentWidth);
    EXPECT_EQ(sent.lines, row.height);
    ASSERT_EQ(Record().StartCapture(), 0);
    EXPECT_GT(NextPictureMean(), 0);
    EXPECT_EQ(Record().StopCapture(), 0);
}

INSTANTIATE_TEST_SUITE_P(Families, LiveUsb2Settings, ::testing::ValuesIn(kRows),
                         [](const ::testing::TestParamInfo<LiveRow>& info) {
                             return "Type" + std::to_string(info.param.type);
                         });

}  // namespace
