// The T2 adapter with the CCD heads of product ids 0x3090, 0x30B0, 0x30C0 and the Aptina heads of
// 0x3020, 0x3030, 0x3040, 0x3042 on simulated cameras: each opens with its head, runs its start-up
// into the simulated front ends, sensor, bridge and FPGA, and captures frames of its window.
#include <string>
#include <vector>

#include "T2HeadTableAdapter.h"
#include "camera/t2/heads/SensorMT9F001.h"
#include "camera/t2/heads/SensorMT9J001.h"
#include "camera/t2/heads/SensorMT9P001.h"
#include "camera/t2/heads/SensorPid3090.h"

namespace {

using HeadAdapterTest = T2HeadTableFixture;

// For each case a camera with the product id joins the simulated bus, opens, and must get the
// listed sensor class and, once its buffers are allocated, stream the listed width and height;
// 0x3020 gets MT9F002 with the simulation's own chip id and MT9F001 when sensor register 0x20
// reads 0x2E00.
TEST_F(HeadAdapterTest, EachProductIdOpensWithItsHeadAndWindow) {
    struct Case {
        uint16_t productId;
        uint16_t chipId;  // 0: the simulation's own
        const char* head;
        int width, height;
    };
    for (const Case& c : {Case{0x3020, 0, "MT9F002", 4608, 3288}, Case{0x3020, 0x2E00, "MT9F001", 4608, 3288},
                          Case{0x3030, 0, "MT9P001", 2592, 1944}, Case{0x3040, 0, "MT9J001", 3840, 2752},
                          Case{0x3090, 0, "Pid3090", 2336, 1752}, Case{0x30B0, 0, "Pid30B0", 4896, 3264},
                          Case{0x30C0, 0, "Pid30C0", 6576, 4384}}) {
        SCOPED_TRACE(std::to_string(c.productId) + " " + c.head);
        T2HeadTableAdapter adapter;
        auto camera = m_bus.AddCameraWithProductId(c.productId);
        // A chip id of 0 leaves the sensor register as the simulation sets it.
        if (c.chipId) camera->SetSensorRegister(0x20, 0, c.chipId);
        adapter.CreateController(nullptr, nullptr);
        adapter.GetDeviceCount(c.productId);
        adapter.SetProductId(c.productId);
        ASSERT_EQ(adapter.SelectDevice(0), 0) << adapter.GetOpenError();
        const std::string head = c.head;
        CSensorBase* s = adapter.m_pSensor;
        // The MT9F001 case also rejects an object that casts to CSensorMT9F002, so only the plain
        // MT9F001 head passes it; any head name not listed before falls to the Pid3090 check.
        const bool right = head == "MT9F002"   ? dynamic_cast<CSensorMT9F002*>(s) != nullptr
                           : head == "MT9F001" ? dynamic_cast<CSensorMT9F001*>(s) && !dynamic_cast<CSensorMT9F002*>(s)
                           : head == "MT9P001" ? dynamic_cast<CSensorMT9P001*>(s) != nullptr
                           : head == "MT9J001" ? dynamic_cast<CSensorMT9J001*>(s) != nullptr
                           : head == "Pid30B0" ? dynamic_cast<CSensorPid30B0*>(s) != nullptr
                           : head == "Pid30C0" ? dynamic_cast<CSensorPid30C0*>(s) != nullptr
                                               : dynamic_cast<CSensorPid3090*>(s) != nullptr;
        EXPECT_TRUE(right);
        // The camera's width and height are read only after buffer allocation, which is the step
        // that programs the image size here.
        ASSERT_EQ(adapter.AllocFrameBuffers(), 1);
        EXPECT_EQ(camera->Width(), c.width);
        EXPECT_EQ(camera->Height(), c.height);
        adapter.Release();
        m_bus.RemoveCamera(camera->Path());
    }
}

// The 0x30C0 CCD head: its start-up values reach both front ends and the FPGA, a gain change
// reaches the FPGA, and closing stops both front ends.
TEST_F(HeadAdapterTest, CcdHeadsReachTheirFrontEndsAndFpga) {
    auto camera = Open(0x30C0);
    EXPECT_EQ(camera->BankRegister(0x8025), 0x1C018A0u) << "front end B";
    EXPECT_EQ(camera->BankRegister(0x0013), 0x3038063u) << "front end A";
    EXPECT_EQ(camera->FpgaRegister(0xE0), 1) << "enabled";
    // The gain is split over two FPGA registers, low byte in 0xA0 and high byte in 0xA1; gain 100
    // gives 6400, and SetGain(200) gives 12800, whose high byte 12800 >> 8 is 50.
    EXPECT_EQ(camera->FpgaRegister(0xA0) | camera->FpgaRegister(0xA1) << 8, 6400) << "gain 100 x 64";
    EXPECT_EQ(m_t2.SetGain(200), 1);
    EXPECT_EQ(camera->FpgaRegister(0xA1), 12800 >> 8);
    uint32_t value = 0;
    EXPECT_EQ(m_t2.m_pSensor->ReadRegister(0x8006, &value), 1);
    EXPECT_EQ(value, 0x140u) << "k of the start-up, from the shadow";
    m_t2.Release();
    EXPECT_EQ(camera->BankRegister(0x0000), 3u) << "both front ends stopped on close";
    EXPECT_EQ(camera->BankRegister(0x8000), 3u);
}

TEST_F(HeadAdapterTest, AptinaHeadsReachTheirSensorsAndBridge) {
    auto camera = Open(0x3030);
    EXPECT_EQ(camera->SensorRegister(0x90, 0x7F), 0xFF00u) << "the simulated chip passes the version gate";
    // With binning 2 the requested 2560 x 1936 is reported back as 640 x 484, a quarter of each
    // side, while sensor register 0x03 gets 1937, one more than the requested height.
    ASSERT_EQ(m_t2.SetCaptureWindow(0, 0, 2560, 1936, 2), 1);
    EXPECT_EQ(camera->SensorRegister(0x90, 0x03), 1937u);
    int x = 0, y = 0, width = 0, height = 0, binning = 0;
    m_t2.GetCaptureWindow(&x, &y, &width, &height, &binning);
    EXPECT_EQ(width, 640);
    EXPECT_EQ(height, 484);
    EXPECT_EQ(m_t2.SetCaptureWindow(0, 0, 2560, 1944, 2), 0) << "1944 is no multiple of 16";
}

TEST_F(HeadAdapterTest, TheBridgeHeadResynchronisesThroughTheAdapter) {
    auto camera = Open(0x3020);
    ASSERT_NE(dynamic_cast<CSensorMT9F002*>(m_t2.m_pSensor), nullptr);
    EXPECT_EQ(camera->FpgaRegister(144), 1);
    // Device 2 registers 11 and 12 hold the high and low bytes of 4608 - 12 = 4596.
    EXPECT_EQ(camera->Device2Register(11) << 8 | camera->Device2Register(12), 4608 - 12);
    // Register 40 is cleared first, so the 3 read after ResyncSensor can only come from that
    // resynchronisation.
    camera->SetDevice2Register(40, 0);
    m_t2.ResyncSensor();
    EXPECT_EQ(camera->Device2Register(40), 3);
    // Device 2 register 17 is set behind the adapter's back, so reading sensor register 0x8011 as
    // 1 shows the read goes to the device.
    camera->SetDevice2Register(17, 1);
    uint32_t value = 0;
    EXPECT_EQ(m_t2.m_pSensor->ReadRegister(0x8011, &value), 1);
    EXPECT_EQ(value, 1u) << "the lost-sync flag the image window reads";
}

TEST_F(HeadAdapterTest, Pid3042ReachesItsSensorThroughRegisterRequests) {
    auto camera = Open(0x3042);
    ASSERT_NE(dynamic_cast<CSensorMT9J001*>(m_t2.m_pSensor), nullptr);
    // Register 0x034C is expected to hold the sensor's output width of 3840.
    EXPECT_EQ(camera->Register3E(0x034C), 3840);
    EXPECT_EQ(camera->Register3E(0x0302), 1) << "clock mode 2";
    EXPECT_EQ(camera->Width(), 3840) << "the stream follows the sensor's output size";
    EXPECT_EQ(camera->Height(), 2752);
}

TEST_F(HeadAdapterTest, TheCcdCameraCapturesTenFramesOfItsWindow) {
    auto camera = Open(0x3090);
    ExpectTenFramesOfTheProgrammedSize(m_t2, *camera);
}

TEST_F(HeadAdapterTest, TheBinnedAptinaCameraCapturesTenFramesOfItsWindow) {
    auto camera = Open(0x3040);
    // The window starts at 8, 8 with binning 2 before the ten frames are checked against the size
    // the camera was programmed with.
    ASSERT_EQ(m_t2.SetCaptureWindow(8, 8, 3840, 2752, 2), 1);
    ExpectTenFramesOfTheProgrammedSize(m_t2, *camera);
}

}  // namespace
