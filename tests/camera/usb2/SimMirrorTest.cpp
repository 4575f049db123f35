// A simulated camera streamed through the camera record under its type's default window, vertical
// mirror and Bayer phase, then demosaiced as the live picture is: the chart's colour bars must
// come out at the top and in their own colours. Type 67 mirrors in software, type 70 in the
// sensor (register 32 bit 15), so both ends of the mirror are covered. The disk-class type 2
// mirrors in the sensor too (register 40 bit 1), and its vertical mirror changes the Bayer phase:
// the picture must turn over with the phase.
#include <gtest/gtest.h>

#include <vector>

#include "DiskDriveIo.h"
#include "DiskEnumRegistry.h"
#include "camera/CameraUnit.h"
#include "camera/usb2/Usb2SimFixture.h"
#include "image/DibImage.h"
#include "settings/CameraValues.h"
#include "sim/SimDiskBus.h"
#include "tests/camera/usb2/LiveViewDemosaic.h"

namespace {

struct Bgr {
    int b, g, r;
};

class SimMirror : public usb2test::Usb2SimTest {
protected:
    SimMirror() : m_diskDrives(&m_disks), m_diskList(&m_disks) {}

    // Starts capture, takes one frame and stops, then demosaics it as the live view does.
    static void ShowOneFrame(CCameraUnit& unit, int width, int height, CDibImage* shown) {
        CDibImage mosaic;
        ASSERT_EQ(mosaic.CreateBuffer(width, height, 8), 1);
        ASSERT_EQ(unit.StartCapture(), 0);
        bool got = false;
        for (int i = 0; i < 10000 && !got; ++i) {
            const int status = unit.GetFrameStatus();
            ASSERT_NE(status, 1);
            if (status != 3) {
                Sleep(1);
                continue;
            }
            ASSERT_EQ(unit.GetImage(mosaic.m_pBits, 0, 0, 1), 0);
            got = true;
        }
        EXPECT_EQ(unit.StopCapture(), 0);
        ASSERT_TRUE(got);
        EXPECT_EQ(usb2test::DemosaicAsLiveView(unit, mosaic, shown), IMG_OK);
    }

    // The picture of one frame of a disk-class camera streamed from its defaults, with the
    // vertical mirror then turned to `mirrorV` as the settings turn it (the Bayer phase follows
    // where the type's mirror changes it).
    void StreamDiskPicture(int type, int mirrorV, CDibImage* shown) {
        CCameraUnit unit;
        ASSERT_EQ(unit.CreateCamera(type), 1);
        ASSERT_EQ(unit.SelectDevice(0, 0), 0);
        const int width = unit.GetDefaultWidth(), height = unit.GetDefaultHeight();
        unit.SetOutputSize(0, 0, width, height, 0, 0, GUID_NULL);
        unit.m_MirrorV = unit.GetDefaultMirrorV();
        unit.m_BayerMode = unit.GetDefaultBayerMode();
        unit.SetMirrorV(unit.m_MirrorV);
        if (mirrorV != unit.m_MirrorV) ApplyMirror(unit, true, mirrorV);
        ShowOneFrame(unit, width, height, shown);
        unit.DestroyAdapter();
    }

    // The picture of one streamed frame as the live view shows it (24-bit, bottom-up rows).
    void StreamDefaultPicture(int type, CDibImage* shown) {
        auto camera = m_bus.AddCamera(type, 0);
        CCameraUnit unit;
        ASSERT_EQ(unit.CreateCamera(type), 1);
        ASSERT_NE(unit.m_pUsb2Camera, nullptr);
        const int width = unit.GetDefaultWidth(), height = unit.GetDefaultHeight();
        ASSERT_EQ(unit.SetBitMode16(0), 1);
        ASSERT_EQ(unit.SetOutputSize(0, 0, width, height, 0, 0, GUID{}), 0);
        unit.m_MirrorV = unit.GetDefaultMirrorV();
        unit.m_BayerMode = unit.GetDefaultBayerMode();
        unit.SetMirrorV(unit.m_MirrorV);
        ShowOneFrame(unit, width, height, shown);
        unit.DestroyAdapter();
        m_bus.RemoveCamera(camera->Path());
    }

    // Pixel (x, y) counted from the top of the shown picture (from its bottom when turned over).
    static Bgr At(const CDibImage& image, int x, int y, bool turned = false) {
        const BYTE* px = image.Row(turned ? y : image.m_nHeight - 1 - y) + 3 * x;
        return {px[0], px[1], px[2]};
    }

    // The green and magenta bars (fourth and fifth of eight across the top sixth), sampled above
    // the reach of the moving disc, and the grey ramp below them.
    static void ExpectUprightTrueColours(const CDibImage& image, bool turned = false) {
        const int w = image.m_nWidth, h = image.m_nHeight;
        const int y = h / 12;
        for (int dx = -4; dx <= 4; ++dx) {
            SCOPED_TRACE(dx);
            const Bgr green = At(image, w * 7 / 16 + dx, y + dx, turned);
            EXPECT_GT(green.g, 200);
            EXPECT_LT(green.r, 40);
            EXPECT_LT(green.b, 40);
            const Bgr magenta = At(image, w * 9 / 16 + dx, y + dx, turned);
            EXPECT_GT(magenta.r, 200);
            EXPECT_GT(magenta.b, 200);
            EXPECT_LT(magenta.g, 40);
        }
        // The bottom rows hold no bars: a grey ramp (grid lines aside) with equal channels.
        const Bgr grey = At(image, w * 9 / 16 + 3, h - 3, turned);
        EXPECT_NEAR(grey.r, grey.g, 4);
        EXPECT_NEAR(grey.b, grey.g, 4);
    }

    dv::sim::SimDiskBus m_disks;
    dv::ScopedDiskDriveIo m_diskDrives;
    dv::ScopedDiskEnumRegistry m_diskList;
};

TEST_F(SimMirror, DefaultsShowTheChartUprightInTrueColours) {
    for (int type : {67, 70}) {
        SCOPED_TRACE(type);
        CDibImage shown;
        StreamDefaultPicture(type, &shown);
        if (HasFatalFailure()) return;
        ExpectUprightTrueColours(shown);
        EXPECT_EQ(m_bus.OpenHandles(), 0);
    }
}

// Mirror V off (the type's default): the chart upright; on: turned over by the sensor. True
// colours both ways.
TEST_F(SimMirror, TypeTwoTurnsOverInTheSensorWithItsBayerPhase) {
    m_disks.AddCamera(2);
    for (int mirrorV : {0, 1}) {
        SCOPED_TRACE(mirrorV);
        CDibImage shown;
        StreamDiskPicture(2, mirrorV, &shown);
        if (HasFatalFailure()) return;
        ExpectUprightTrueColours(shown, mirrorV == 1);
        EXPECT_EQ(m_disks.OpenHandles(), 0);
    }
}

}  // namespace
