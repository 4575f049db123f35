// Disk-class cameras end to end through the camera record: created by type, device 0 selected,
// window, gain and exposure set, then a live capture whose frames are the simulated camera's
// moving pictures, each handed out once, until the stop.
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "DiskSimFixture.h"
#include "camera/CameraUnit.h"

namespace {

struct StreamCase {
    int type;
    int width, height;
    bool tagged;  // the frame number (type 2) or each half's tag (type 17) stands in the picture
};

class DiskCameraRecord : public DiskSimFixture, public ::testing::WithParamInterface<StreamCase> {};

TEST_P(DiskCameraRecord, StreamsTheCamerasMovingPicture) {
    const StreamCase c = GetParam();
    auto disks = m_bus.AddCamera(c.type, 1);
    CCameraUnit unit;
    ASSERT_EQ(unit.CreateCamera(c.type), 1);
    ASSERT_EQ(unit.SelectDevice(0, 0), 0);
    unit.SetOutputSize(0, 0, c.width, c.height, 0, 0, GUID_NULL);
    unit.SetGain(20);
    unit.SetExposure(100);
    ASSERT_EQ(unit.StartCapture(), 0);
    std::vector<unsigned char> out(static_cast<size_t>(c.width) * c.height);
    std::vector<std::vector<unsigned char>> frames;
    ASSERT_TRUE(WaitUntil([&] {
        const int status = unit.GetFrameStatus();
        EXPECT_NE(status, 1) << "no error";
        if (status != 3) return false;
        EXPECT_EQ(unit.GetImage(out.data(), 0, 0, 0), 0);
        frames.push_back(out);
        return frames.size() >= 3;
    }));
    EXPECT_EQ(unit.StopCapture(), 0);

    uint32_t sent = 0;
    for (auto& disk : disks) sent += disk->FramesSent();
    for (size_t n = 0; n < frames.size(); ++n) {
        bool found = false;
        for (uint32_t f = 0; f <= sent && !found; ++f) {
            std::vector<unsigned char> picture = disks[0]->Picture(f);
            if (c.tagged) {
                picture[0] = frames[n][0];
                const size_t secondHalf = static_cast<size_t>(c.height / 2) * c.width;
                if (c.type == 17) picture[secondHalf] = frames[n][secondHalf];
            }
            found = frames[n] == picture;
        }
        EXPECT_TRUE(found) << "frame " << n << " is none of the camera's pictures";
        if (n) {
            EXPECT_NE(frames[n], frames[n - 1]) << "the picture moves";
        }
    }
    unit.DestroyAdapter();
    EXPECT_EQ(m_bus.OpenHandles(), 0);
}

INSTANTIATE_TEST_SUITE_P(Types, DiskCameraRecord,
                         ::testing::Values(StreamCase{3, 2592, 1944, false}, StreamCase{7, 656, 494, false},
                                           StreamCase{12, 1024, 1024, false}, StreamCase{17, 6576, 4384, true},
                                           StreamCase{2, 2048, 1080, true}),
                         [](const ::testing::TestParamInfo<StreamCase>& info) {
                             return "Type" + std::to_string(info.param.type);
                         });

}  // namespace
