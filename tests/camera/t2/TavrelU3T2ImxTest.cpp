// The T2 adapter with the IMX183 and IMX159 heads on simulated cameras: opening runs each head's
// start-up through the controller into the simulated sensor, FPGA and head EEPROM.
#include <vector>

#include "T2AdapterFixture.h"
#include "T2HeadTableAdapter.h"
#include "camera/t2/heads/SensorIMX159.h"
#include "camera/t2/heads/SensorIMX183.h"
#include "camera/t2/heads/SensorIMX487.h"
#include "camera/t2/heads/SensorImxSwir.h"

namespace {

using ImxAdapter = T2HeadTableAdapter;

// Fixture with a single adapter, m_imx, that each test opens through Open; tests that need a
// second adapter or a fresh one per loop pass build their own with OpenOn.
class ImxAdapterTest : public T2AdapterFixture {
protected:
    // The camera joins the bus before CreateController and GetDeviceCount, so the count taken for
    // the product id can find it, and SelectDevice(0) opens it as the first device. An open
    // failure is only an EXPECT, so the camera is still returned and the test goes on.
    std::shared_ptr<dv::sim::SimFx3Camera> Open(uint16_t productId) {
        auto camera = m_bus.AddCameraWithProductId(productId);
        m_imx.CreateController(nullptr, nullptr);
        m_imx.GetDeviceCount(productId);
        m_imx.SetProductId(productId);
        EXPECT_EQ(m_imx.SelectDevice(0), 0) << std::hex << productId;
        return camera;
    }
    // Owned by the fixture, so every test that uses it opens it again through Open.
    ImxAdapter m_imx;
};

TEST_F(ImxAdapterTest, TheImx183CameraOpensInItsFullSizeMode) {
    auto camera = Open(0x3110);
    auto* head = dynamic_cast<CSensorIMX183*>(m_imx.m_pSensor);
    ASSERT_NE(head, nullptr);
    EXPECT_EQ(head->CurrentReadoutMode(), 0);
    // Shift binds tighter than bitwise or, so each check reads a low byte ORed with its high byte
    // shifted by eight: registers 68/69 hold 5520, and 64/65 hold 3679.
    EXPECT_EQ(camera->FpgaRegister(68) | camera->FpgaRegister(69) << 8, 5520);
    EXPECT_EQ(camera->FpgaRegister(64) | camera->FpgaRegister(65) << 8, 3679);
    EXPECT_EQ(camera->FpgaRegister(48), 1);
    EXPECT_EQ(camera->SensorRegister(0x48, 0x001), 17u) << "the preamble reached the sensor";
    EXPECT_EQ(camera->SensorRegister(0x48, 0x00A), 1u) << "gain 256: analogue bits 8 to 10";
    EXPECT_EQ(camera->ImxChipId(), 183);
    EXPECT_EQ(m_imx.GetMaxWidth(), 5520);
    // A gain of 6000 leaves sensor register 0x011 at 2, where the start-up's gain of 256 left the
    // analogue bits in 0x00A.
    EXPECT_EQ(m_imx.SetGain(6000), 1);
    EXPECT_EQ(camera->SensorRegister(0x48, 0x011), 2u);
    m_imx.Release();
    EXPECT_EQ(camera->SensorRegister(0x48, 0x000), 3u) << "released into standby";
}

TEST_F(ImxAdapterTest, TheImx159CameraChecksItsInterfaceWidthAndReachesItsEeprom) {
    auto camera = Open(0x3120);
    auto* head = dynamic_cast<CSensorIMX159*>(m_imx.m_pSensor);
    ASSERT_NE(head, nullptr);
    // No mode is chosen at open; the first SetWindow picks one, here mode 2 for a 2336 by 700
    // window.
    EXPECT_EQ(head->CurrentReadoutMode(), -1) << "Init sets no mode";
    EXPECT_EQ(head->SetWindow(0, 2336, 0, 700, 0), 1);
    EXPECT_EQ(head->CurrentReadoutMode(), 2);
    EXPECT_EQ(camera->FpgaRegister(50) | camera->FpgaRegister(51) << 8, 396);
    EXPECT_EQ(camera->SensorRegister(0x48, 0x200), 36u);
    // The 1552-wide mode depends on the interface width the head reads from the FPGA. Writing 4
    // into register 22 makes the same call succeed.
    EXPECT_EQ(head->SetWindow(0, 1552, 0, 700, 0), 0) << "the simulated FPGA reports width 8";
    camera->SetFpgaRegister(22, 4);
    EXPECT_EQ(head->SetWindow(0, 1552, 0, 700, 0), 1);
    uint8_t data[2] = {0x21, 0x5C};
    // UserDataAccess mode 0 writes data[1] to head EEPROM address data[0]. Mode 1 reads the byte
    // at data[0] back into data[1].
    EXPECT_EQ(head->UserDataAccess(0, data), 1);
    EXPECT_EQ(camera->HeadEepromByte(0x21), 0x5C);
    camera->SetHeadEepromByte(0x22, 0x9A);
    data[0] = 0x22;
    EXPECT_EQ(head->UserDataAccess(1, data), 1);
    EXPECT_EQ(data[1], 0x9A);
}

TEST_F(ImxAdapterTest, TheSimulatedFpgaReportsATimingRestart) {
    auto camera = Open(0x3120);
    CSensorBase* head = m_imx.m_pSensor;
    ASSERT_NE(head, nullptr);
    EXPECT_EQ(camera->FpgaRegister(129) & 2, 0);
    // The pulse leaves bit 1 of register 129 set in the simulation, so the register reads 2
    // afterwards.
    EXPECT_EQ(head->PulseFpgaReg129(), 1);
    EXPECT_EQ(camera->FpgaRegister(129), 2);
    // 612 is 0x264, so the 8-bit register keeps its low byte, 0x64, and the verified write still
    // returns 1.
    EXPECT_EQ(head->WriteFpgaRegisterVerified(84, 612), 1);
    EXPECT_EQ(camera->FpgaRegister(84), 0x64);
}

}  // namespace

TEST_F(ImxAdapterTest, TheImx183CameraCapturesTenFramesOfItsWindow) {
    auto camera = Open(0x3110);  // its full-size mode, as opened
    ExpectTenFramesOfTheProgrammedSize(m_imx, *camera);
}

// The IMX183 head has no binned mode: a binned full-size window is refused with the output left
// on, and the head streams full size again after its half-size mode.
TEST_F(ImxAdapterTest, TheImx183CameraRefusesBinningAndStreamsFullSizeAfterIt) {
    auto camera = Open(0x3110);
    // Binning 1 on the full-size window returns 0 and leaves register 48 at 1. The half-size
    // window at offset (4, 8) is then programmed, and the full-size window is set again on top of
    // it.
    EXPECT_EQ(m_imx.SetCaptureWindow(0, 0, 5520, 3680, 1), 0);
    EXPECT_EQ(camera->FpgaRegister(48), 1) << "the output stays on";
    ASSERT_EQ(m_imx.SetCaptureWindow(4, 8, 2760, 1840, 0), 1);
    ASSERT_EQ(m_imx.SetCaptureWindow(0, 0, 5520, 3680, 0), 1);
    EXPECT_EQ(camera->FpgaRegister(48), 1);
    EXPECT_EQ(camera->FpgaRegister(68) | camera->FpgaRegister(69) << 8, 5520) << "the full-size mode was programmed";
    ExpectTenFramesOfTheProgrammedSize(m_imx, *camera);
}

TEST_F(ImxAdapterTest, TheImx159CameraCapturesTenFramesOfItsWindow) {
    auto camera = Open(0x3120);
    ASSERT_EQ(m_imx.SetCaptureWindow(0, 0, 2336, 700, 0), 1);
    ExpectTenFramesOfTheProgrammedSize(m_imx, *camera);
}

// A window whose mode the FPGA's interface width refuses leaves the window the sensor sends: the
// adapter's window and its next buffers keep to it.
TEST_F(ImxAdapterTest, TheImx159CameraKeepsItsWindowWhenAModeIsRefused) {
    auto camera = Open(0x3120);
    // The 2336-wide window is accepted first, so the refused 1552-wide request leaves both the
    // adapter and m_Params at 2336 by 700. The ten frames then come in that size.
    ASSERT_EQ(m_imx.SetCaptureWindow(0, 0, 2336, 700, 0), 1);
    EXPECT_EQ(m_imx.SetCaptureWindow(0, 0, 1552, 700, 0), 0) << "the simulated FPGA reports width 8";
    int x = -1, y = -1, width = 0, height = 0, binning = -1;
    ASSERT_EQ(m_imx.GetCaptureWindow(&x, &y, &width, &height, &binning), 1);
    EXPECT_EQ(width, 2336);
    EXPECT_EQ(height, 700);
    EXPECT_EQ(m_imx.m_pSensor->m_Params.nWindowWidth, 2336);
    ExpectTenFramesOfTheProgrammedSize(m_imx, *camera);
}

TEST_F(ImxAdapterTest, TheImx487CameraCapturesTenFramesOfItsWindow) {
    auto camera = Open(0x32F0);
    EXPECT_NE(dynamic_cast<CSensorIMX487*>(m_imx.m_pSensor), nullptr);
    // The window starts at (16, 32); after the frames the simulated camera's width and height
    // match the 1024 by 800 requested.
    ASSERT_EQ(m_imx.SetCaptureWindow(16, 32, 1024, 800, 0), 1);
    ExpectTenFramesOfTheProgrammedSize(m_imx, *camera);
    EXPECT_EQ(camera->Width(), 1024);
    EXPECT_EQ(camera->Height(), 800);
}

namespace {

// An adapter of its own on a new simulated camera of the product id, opened.
std::shared_ptr<dv::sim::SimFx3Camera> OpenOn(dv::sim::SimFx3Bus& bus, ImxAdapter& adapter, uint16_t productId) {
    // Same open sequence as the fixture's Open, but for a caller-owned adapter, so several
    // adapters can hold cameras on one bus.
    auto camera = bus.AddCameraWithProductId(productId);
    adapter.CreateController(nullptr, nullptr);
    adapter.GetDeviceCount(productId);
    adapter.SetProductId(productId);
    EXPECT_EQ(adapter.SelectDevice(0), 0) << std::hex << productId;
    return camera;
}

// Sensor writes of one register (16-bit address, one value byte) in the camera's I2C log.
int SensorWrites(const dv::sim::SimFx3Camera& camera, int reg, uint8_t value) {
    // Counts only three-byte accesses to I2C address 0x48: high address byte, low address byte,
    // value. For example, register 0x200 with value 1 matches the bytes {0x02, 0x00, 0x01}.
    int n = 0;
    for (const dv::sim::SimFx3I2c& access : camera.I2cLog())
        n += access.address == 0x48 && access.bytes.size() == 3 && access.bytes[0] == (reg >> 8) &&
                     access.bytes[1] == (reg & 0xFF) && access.bytes[2] == value
                 ? 1
                 : 0;
    return n;
}

}  // namespace

TEST_F(ImxAdapterTest, EveryShortWaveInfraredCameraOpensSetsUpAndCaptures) {
    struct Case {
        uint16_t productId;
        bool cooled;
        int x, y, width, height;
    };
    // Each case is copied out of the list. cooled decides what HasCooler and SetCoolerOn return
    // and whether bit 0 of FPGA register 151 is set; every head reads exactly 25.0 degrees.
    for (const Case c : {Case{0x3260, false, 0, 0, 640, 512}, Case{0x3270, true, 8, 8, 640, 512},
                         Case{0x3280, false, 0, 0, 320, 256}, Case{0x3290, true, 0, 8, 320, 256},
                         Case{0x3370, false, 8, 4, 1024, 800}, Case{0x3380, true, 0, 0, 1024, 800},
                         Case{0x33C0, false, 0, 0, 1024, 768}, Case{0x33D0, true, 16, 4, 1024, 768}}) {
        SCOPED_TRACE(c.productId);
        ImxAdapter adapter;
        auto camera = OpenOn(m_bus, adapter, c.productId);
        ASSERT_NE(dynamic_cast<CSensorImxSwir*>(adapter.m_pSensor), nullptr);
        EXPECT_EQ(adapter.HasCooler(), c.cooled ? 1 : 0);
        ASSERT_EQ(adapter.SetCaptureWindow(c.x, c.y, c.width, c.height, 0), 1);
        EXPECT_EQ(adapter.SetExposureEx(0.01), 1);
        EXPECT_EQ(adapter.SetCoolerOn(1), c.cooled ? 1 : 0);
        EXPECT_EQ(camera->FpgaRegister(151) & 1, c.cooled ? 1 : 0);
        double celsius = 0;
        EXPECT_EQ(adapter.GetTemperature(&celsius), 1);
        EXPECT_DOUBLE_EQ(celsius, 25.0);
        ExpectTenFramesOfTheProgrammedSize(adapter, *camera);
        EXPECT_EQ(camera->Width(), c.width);
        EXPECT_EQ(camera->Height(), c.height);
        EXPECT_EQ(adapter.SetTriggerMode(1, nullptr), 1);
        // Trigger mode 1 sets register 88 to 2 and mode 0 clears it.
        EXPECT_EQ(camera->FpgaRegister(88), 2) << "the trigger timer armed";
        EXPECT_EQ(adapter.SetTriggerMode(0, nullptr), 1);
        EXPECT_EQ(camera->FpgaRegister(88), 0);
        // Releasing the adapter and removing the camera keeps earlier cases' cameras off the bus
        // before the next OpenOn opens device 0.
        adapter.Release();
        m_bus.RemoveCamera(camera->Path());
    }
}

// Two IMX992 cameras in one process: each head stops its sensor for its own depth changes only.
TEST_F(ImxAdapterTest, TwoImx992CamerasKeepTheirOwnStandbyState) {
    ImxAdapter first, second;
    auto one = OpenOn(m_bus, first, 0x3370);
    auto two = OpenOn(m_bus, second, 0x3380);
    EXPECT_EQ(first.SetBitMode16(1), 1);
    EXPECT_EQ(second.SetBitMode16(0), 1);
    // Logs are cleared just before each window change, so the counts cover only that call. Setting
    // the window with the depth unchanged writes no 0x200 = 1, while switching the second camera
    // to 16 bits writes it at least once.
    one->ClearLogs();
    ASSERT_EQ(first.SetCaptureWindow(0, 0, 1024, 800, 0), 1);
    EXPECT_EQ(SensorWrites(*one, 0x200, 1), 0) << "its depth has not changed";
    two->ClearLogs();
    ASSERT_EQ(second.SetCaptureWindow(0, 0, 1024, 800, 0), 1);
    EXPECT_EQ(SensorWrites(*two, 0x200, 1), 0);
    EXPECT_EQ(second.SetBitMode16(1), 1);
    EXPECT_GE(SensorWrites(*two, 0x200, 1), 1) << "a depth change stops the sensor";
}
