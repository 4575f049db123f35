// The T2 adapter's camera operations: the fixed answers without a head, the forwarding forms, and
// the adapter's own features per product id against the simulated camera's registers and log.
#include <cmath>
#include <functional>

#include "T2AdapterFixture.h"

namespace {

using OperationsTest = T2AdapterFixture;
using Op = std::function<double(CTavrelU3T2Base&)>;

// One row of the no-head table: an operation run through the base class and the value it must
// answer. `answer` is a double so that integer, flag and out-parameter results all compare with
// one EXPECT_EQ.
struct DefaultCase {
    // Printed with a failed EXPECT_EQ so the failing row can be found among the table's many
    // entries.
    const char* name;
    // Getters with an out-parameter fold both results into one number as return*10 + out. For
    // example, GetClockMode answering 5 means it returned 0 and left the preset 5 untouched.
    Op call;
    double answer;
};

// Every operation that needs a head, with what it answers without one.
const DefaultCase kNoHeadAnswers[] = {
    {"GetSensorParameters", [](CTavrelU3T2Base& a) { SensorParams p{}; return a.GetSensorParameters(&p); }, 0},
    {"SetClockMode", [](CTavrelU3T2Base& a) { return a.SetClockMode(1); }, 0},
    {"GetClockMode", [](CTavrelU3T2Base& a) { int v = 5; return a.GetClockMode(&v) * 10 + v; }, 5},
    {"SetCaptureWindow", [](CTavrelU3T2Base& a) { return a.SetCaptureWindow(0, 0, 8, 8, 0); }, 0},
    {"GetCaptureWindow", [](CTavrelU3T2Base& a) { int v; return a.GetCaptureWindow(&v, &v, &v, &v, &v); }, 0},
    {"SetMirrorH", [](CTavrelU3T2Base& a) { return a.SetMirrorH(1); }, 0},
    {"SetMirrorV", [](CTavrelU3T2Base& a) { return a.SetMirrorV(1); }, 0},
    {"GetMirrorH", [](CTavrelU3T2Base& a) { return a.GetMirrorH(); }, 0},
    {"GetMirrorV", [](CTavrelU3T2Base& a) { return a.GetMirrorV(); }, 0},
    {"GetMirrorHDefault", [](CTavrelU3T2Base& a) { return a.GetMirrorHDefault(); }, 0},
    {"GetMirrorVDefault", [](CTavrelU3T2Base& a) { return a.GetMirrorVDefault(); }, 0},
    {"IsMirrorVSupported", [](CTavrelU3T2Base& a) { return a.IsMirrorVSupported(); }, 0},
    {"IsMirrorHSupported", [](CTavrelU3T2Base& a) { return a.IsMirrorHSupported(); }, 0},
    {"SetTriggerMode", [](CTavrelU3T2Base& a) { return a.SetTriggerMode(1, nullptr); }, 0},
    {"GetTriggerMode", [](CTavrelU3T2Base& a) { int v; return a.GetTriggerMode(&v); }, 0},
    {"GetParameterWord6", [](CTavrelU3T2Base& a) { return a.GetParameterWord6(); }, 0},
    {"GetParameterWord7", [](CTavrelU3T2Base& a) { return a.GetParameterWord7(); }, 0},
    {"GetMaxWidth", [](CTavrelU3T2Base& a) { return a.GetMaxWidth(); }, 0},
    {"GetMaxHeight", [](CTavrelU3T2Base& a) { return a.GetMaxHeight(); }, 0},
    {"GetDefaultWidth", [](CTavrelU3T2Base& a) { return a.GetDefaultWidth(); }, 0},
    {"GetDefaultHeight", [](CTavrelU3T2Base& a) { return a.GetDefaultHeight(); }, 0},
    {"GetOriginX", [](CTavrelU3T2Base& a) { return a.GetOriginX(); }, 0},
    {"GetOriginY", [](CTavrelU3T2Base& a) { return a.GetOriginY(); }, 0},
    {"SetGain", [](CTavrelU3T2Base& a) { return a.SetGain(3); }, 0},
    {"GetGain", [](CTavrelU3T2Base& a) { return a.GetGain(); }, 0},
    {"GetGainMin", [](CTavrelU3T2Base& a) { return a.GetGainMin(); }, 0},
    {"GetGainMax", [](CTavrelU3T2Base& a) { return a.GetGainMax(); }, 0},
    {"GetGainDefault", [](CTavrelU3T2Base& a) { return a.GetGainDefault(); }, 0},
    {"SetShutterTime", [](CTavrelU3T2Base& a) { return a.SetShutterTime(100); }, 0},
    {"GetShutterTime", [](CTavrelU3T2Base& a) { return a.GetShutterTime(); }, 0},
    {"GetShutterTimeMin", [](CTavrelU3T2Base& a) { return a.GetShutterTimeMin(); }, 0},
    {"GetShutterTimeMax", [](CTavrelU3T2Base& a) { return a.GetShutterTimeMax(); }, 0},
    {"GetShutterTimeDefault", [](CTavrelU3T2Base& a) { return a.GetShutterTimeDefault(); }, 0},
    {"SetExposureTime", [](CTavrelU3T2Base& a) { return a.SetExposureTime(100); }, 0},
    {"GetExposureTime", [](CTavrelU3T2Base& a) { return a.GetExposureTime(); }, 0},
    {"GetExposureTimeMin", [](CTavrelU3T2Base& a) { return a.GetExposureTimeMin(); }, 0},
    {"GetExposureTimeMax", [](CTavrelU3T2Base& a) { return a.GetExposureTimeMax(); }, 0},
    {"GetExposureTimeDefault", [](CTavrelU3T2Base& a) { return a.GetExposureTimeDefault(); }, 0},
    {"IsExposureExSupported", [](CTavrelU3T2Base& a) { return a.IsExposureExSupported(); }, 0},
    {"SetExposureEx", [](CTavrelU3T2Base& a) { return a.SetExposureEx(3.0); }, 0},
    {"GetExposureEx", [](CTavrelU3T2Base& a) { double s; return a.GetExposureEx(&s); }, 0},
    {"GetExposureExMin", [](CTavrelU3T2Base& a) { double s; return a.GetExposureExMin(&s); }, 0},
    {"GetExposureExMax", [](CTavrelU3T2Base& a) { double s; return a.GetExposureExMax(&s); }, 0},
    {"GetExposureExDefault", [](CTavrelU3T2Base& a) { double s; return a.GetExposureExDefault(&s); }, 0},
    {"SetChannelGain", [](CTavrelU3T2Base& a) { return a.SetChannelGain(1, 2); }, 0},
    {"GetChannelGain", [](CTavrelU3T2Base& a) { return a.GetChannelGain(1); }, 0},
    {"GetChannelGainMin", [](CTavrelU3T2Base& a) { return a.GetChannelGainMin(); }, 0},
    {"GetChannelGainMax", [](CTavrelU3T2Base& a) { return a.GetChannelGainMax(); }, 0},
    {"GetChannelGainDefault", [](CTavrelU3T2Base& a) { return a.GetChannelGainDefault(); }, 0},
    {"SetChannelOffset", [](CTavrelU3T2Base& a) { return a.SetChannelOffset(1, 2); }, 0},
    {"GetChannelOffset", [](CTavrelU3T2Base& a) { return a.GetChannelOffset(1); }, 0},
    {"GetChannelOffsetMin", [](CTavrelU3T2Base& a) { return a.GetChannelOffsetMin(); }, 0},
    {"GetChannelOffsetMax", [](CTavrelU3T2Base& a) { return a.GetChannelOffsetMax(); }, 0},
    {"GetChannelOffsetDefault", [](CTavrelU3T2Base& a) { return a.GetChannelOffsetDefault(); }, 0},
    {"SetColorGainR", [](CTavrelU3T2Base& a) { return a.SetColorGainR(2); }, 0},
    {"GetColorGainR", [](CTavrelU3T2Base& a) { return a.GetColorGainR(); }, 0},
    {"SetColorGainG1", [](CTavrelU3T2Base& a) { return a.SetColorGainG1(2); }, 0},
    {"GetColorGainG1", [](CTavrelU3T2Base& a) { return a.GetColorGainG1(); }, 0},
    {"SetColorGainG2", [](CTavrelU3T2Base& a) { return a.SetColorGainG2(2); }, 0},
    {"GetColorGainG2", [](CTavrelU3T2Base& a) { return a.GetColorGainG2(); }, 0},
    {"SetColorGainB", [](CTavrelU3T2Base& a) { return a.SetColorGainB(2); }, 0},
    {"GetColorGainB", [](CTavrelU3T2Base& a) { return a.GetColorGainB(); }, 0},
    {"GetColorGainMin", [](CTavrelU3T2Base& a) { return a.GetColorGainMin(); }, 0},
    {"GetColorGainMax", [](CTavrelU3T2Base& a) { return a.GetColorGainMax(); }, 0},
    {"GetColorGainDefault", [](CTavrelU3T2Base& a) { return a.GetColorGainDefault(); }, 0},
    {"IsBlackLevelSupported", [](CTavrelU3T2Base& a) { return a.IsBlackLevelSupported(); }, 0},
    {"SetBlackLevel", [](CTavrelU3T2Base& a) { return a.SetBlackLevel(2); }, 0},
    {"GetBlackLevel", [](CTavrelU3T2Base& a) { return a.GetBlackLevel(); }, 0},
    {"GetBlackLevelMin", [](CTavrelU3T2Base& a) { return a.GetBlackLevelMin(); }, 0},
    {"GetBlackLevelMax", [](CTavrelU3T2Base& a) { return a.GetBlackLevelMax(); }, 0},
    {"GetBlackLevelDefault", [](CTavrelU3T2Base& a) { return a.GetBlackLevelDefault(); }, 0},
    {"IsAutoBlackLevelSupported", [](CTavrelU3T2Base& a) { return a.IsAutoBlackLevelSupported(); }, 0},
    {"SetAutoBlackLevel", [](CTavrelU3T2Base& a) { return a.SetAutoBlackLevel(1); }, 0},
    {"GetAutoBlackLevel", [](CTavrelU3T2Base& a) { int v; return a.GetAutoBlackLevel(&v); }, 0},
    {"WriteSensorRegister", [](CTavrelU3T2Base& a) { return a.WriteSensorRegister(0, 1, 2); }, 0},
    {"ReadSensorRegister", [](CTavrelU3T2Base& a) { int ok = 5; return a.ReadSensorRegister(0, 1, &ok) * 10 + ok; }, 0},
    {"WriteI2c16", [](CTavrelU3T2Base& a) { return a.WriteI2c16(0x30, 1, 2); }, 0},
    {"ReadI2c16", [](CTavrelU3T2Base& a) { uint16_t v; return a.ReadI2c16(0x30, 1, &v); }, 0},
    {"UserDataAccess", [](CTavrelU3T2Base& a) { return a.UserDataAccess(0, 1, nullptr); }, 0},
    {"HasAltMode", [](CTavrelU3T2Base& a) { return a.HasAltMode(); }, 0},
    {"SetAltMode", [](CTavrelU3T2Base& a) { return a.SetAltMode(1); }, 0},
    {"GetAltMode", [](CTavrelU3T2Base& a) { return a.GetAltMode(); }, -1},
    {"IsDefectCorrectionSupported", [](CTavrelU3T2Base& a) { return a.IsDefectCorrectionSupported(); }, 0},
    {"GetDefectCorrection", [](CTavrelU3T2Base& a) { return a.GetDefectCorrection(); }, 0},
    {"SetDefectCorrection", [](CTavrelU3T2Base& a) { return a.SetDefectCorrection(1); }, 0},
    {"ReadSerialText", [](CTavrelU3T2Base& a) { char t[8]; return a.ReadSerialText(t, 8); }, 0},
    {"WriteSerialText", [](CTavrelU3T2Base& a) { return a.WriteSerialText("x", 1); }, 0},
    {"HasCooler", [](CTavrelU3T2Base& a) { return a.HasCooler(); }, 0},
    {"IsCoolerOn", [](CTavrelU3T2Base& a) { return a.IsCoolerOn(); }, 0},
    {"SetCoolerOn", [](CTavrelU3T2Base& a) { return a.SetCoolerOn(1); }, 0},
    {"HasTemperature", [](CTavrelU3T2Base& a) { return a.HasTemperature(); }, 0},
    {"GetTemperature", [](CTavrelU3T2Base& a) { double c; return a.GetTemperature(&c); }, 0},
    {"HasSwitch130", [](CTavrelU3T2Base& a) { return a.HasSwitch130(); }, 0},
    {"GetSwitch130", [](CTavrelU3T2Base& a) { int v; return a.GetSwitch130(&v); }, 0},
    {"SetSwitch130", [](CTavrelU3T2Base& a) { return a.SetSwitch130(1); }, 0},
    {"IsModeSwitchSupported", [](CTavrelU3T2Base& a) { return a.IsModeSwitchSupported(); }, 0},
    {"GetModeSwitch", [](CTavrelU3T2Base& a) { int v; return a.GetModeSwitch(&v); }, 0},
    {"SetModeSwitch", [](CTavrelU3T2Base& a) { return a.SetModeSwitch(1); }, 0},
    {"HasThermistor", [](CTavrelU3T2Base& a) { return a.HasThermistor(); }, 0},
    {"Reserved156", [](CTavrelU3T2Base& a) { return a.Reserved156(); }, 0},
    {"Reserved157", [](CTavrelU3T2Base& a) { return a.Reserved157(); }, 0},
    {"GetCoolerTarget", [](CTavrelU3T2Base& a) { int v; return a.GetCoolerTarget(&v); }, 0},
    {"SetCoolerTarget", [](CTavrelU3T2Base& a) { return a.SetCoolerTarget(1); }, 0},
    {"HasFirmwareInfo", [](CTavrelU3T2Base& a) { return a.HasFirmwareInfo(); }, 0},
    {"GetFirmwareInfo", [](CTavrelU3T2Base& a) { return a.GetFirmwareInfo(nullptr, nullptr, nullptr, nullptr); }, 0},
    {"SetTriggerOption", [](CTavrelU3T2Base& a) { return a.SetTriggerOption(1); }, 0},
    {"IsTriggerOptionSupported", [](CTavrelU3T2Base& a) { return a.IsTriggerOptionSupported(); }, 0},
    {"IsFirmwareAbove4", [](CTavrelU3T2Base& a) { return a.IsFirmwareAbove4(); }, 0},
    {"HasShortExposureMode", [](CTavrelU3T2Base& a) { return a.HasShortExposureMode(); }, 0},
    {"GetShortExposureMode", [](CTavrelU3T2Base& a) { int v; return a.GetShortExposureMode(&v); }, 0},
    {"SetShortExposureMode", [](CTavrelU3T2Base& a) { return a.SetShortExposureMode(1); }, 0},
    {"IsPgaGainSupported", [](CTavrelU3T2Base& a) { return a.IsPgaGainSupported(); }, 0},
    {"GetPgaGainMin", [](CTavrelU3T2Base& a) { return a.GetPgaGainMin(); }, 0},
    {"GetPgaGainMax", [](CTavrelU3T2Base& a) { return a.GetPgaGainMax(); }, 0},
    {"GetPgaGainLowDefault", [](CTavrelU3T2Base& a) { return a.GetPgaGainLowDefault(); }, 0},
    {"GetPgaGainHighDefault", [](CTavrelU3T2Base& a) { return a.GetPgaGainHighDefault(); }, 0},
    {"GetPgaGainLow", [](CTavrelU3T2Base& a) { int v = 5; return a.GetPgaGainLow(&v) * 10 + v; }, 5},
    {"GetPgaGainHigh", [](CTavrelU3T2Base& a) { int v = 5; return a.GetPgaGainHigh(&v) * 10 + v; }, 5},
    {"SetPgaGainLow", [](CTavrelU3T2Base& a) { return a.SetPgaGainLow(1); }, 0},
    {"SetPgaGainHigh", [](CTavrelU3T2Base& a) { return a.SetPgaGainHigh(1); }, 0},
    {"GetPgaGainText", [](CTavrelU3T2Base& a) { wchar_t t[8]; return a.GetPgaGainText(1, t, 8); }, 0},
    {"HasReadoutMode", [](CTavrelU3T2Base& a) { return a.HasReadoutMode(); }, 0},
    {"SetReadoutMode", [](CTavrelU3T2Base& a) { return a.SetReadoutMode(1); }, 0},
    {"GetReadoutMode", [](CTavrelU3T2Base& a) { return a.GetReadoutMode(); }, -1},
    {"IsMono8Supported", [](CTavrelU3T2Base& a) { return a.IsMono8Supported(); }, 1},
    {"IsMono16Supported", [](CTavrelU3T2Base& a) { return a.IsMono16Supported(); }, 1},
    {"IsColorSupported", [](CTavrelU3T2Base& a) { return a.IsColorSupported(); }, 1},
    {"IsFpgaFlag23Clear", [](CTavrelU3T2Base& a) { return a.IsFpgaFlag23Clear(); }, 1},
    {"SetFpgaFlag24", [](CTavrelU3T2Base& a) { return a.SetFpgaFlag24(); }, 1},
    {"HasCounter186Advanced", [](CTavrelU3T2Base& a) { return a.HasCounter186Advanced(); }, 1},
    {"GetBinningStepCount", [](CTavrelU3T2Base& a) { return a.GetBinningStepCount(); }, 0},
    // Fixed answers whatever the camera.
    {"Halt", [](CTavrelU3T2Base& a) { return a.Halt(); }, 0},
    {"Reserved33", [](CTavrelU3T2Base& a) { return a.Reserved33(); }, -1},
    {"Reserved40", [](CTavrelU3T2Base& a) { return a.Reserved40(1); }, 0},
    {"Reserved124", [](CTavrelU3T2Base& a) { return a.Reserved124(1, 2); }, 0},
    {"Reserved125", [](CTavrelU3T2Base& a) { return a.Reserved125(1, 2); }, 0},
    {"GetDefectCorrectionLevelMin", [](CTavrelU3T2Base& a) { return a.GetDefectCorrectionLevelMin(); }, 0},
    {"GetMaxDeviceCount", [](CTavrelU3T2Base& a) { return a.GetMaxDeviceCount(); }, 32},
};

// Without a head, on a camera that is open (controller and device, no head) as on a new adapter.
TEST_F(OperationsTest, EveryHeadOperationAnswersItsFixedValueWithoutAHead) {
    // A default-constructed adapter with no controller at all. It must give the same answers as
    // `open`, which has a controller and a device but no head.
    CTavrelUSB3T2SimpleSdk fresh;
    // Each adapter gets its own mapping name from UniqueFx3MappingName, and the fixture's fake
    // head is passed in for the adapter to use.
    TestAdapter open(&m_head, testing_support::UniqueFx3MappingName());
    // Keeps the adapter from being given the fake head, so every head operation below takes its
    // no-head path.
    open.giveHeads = false;
    m_bus.AddCameraWithProductId(0x3180);
    open.CreateController(nullptr, nullptr);
    open.SetProductId(0x3180);
    // The test requires SelectDevice to answer -1 when no head comes with the device. The adapter
    // is still queried afterwards, so the table must hold for a half-open camera too.
    ASSERT_EQ(open.SelectDevice(0), -1);
    // Both adapters run the whole table through a base-class pointer. A row that passes for only
    // one of them still fails, with its name in the message.
    for (CTavrelU3T2Base* adapter : {static_cast<CTavrelU3T2Base*>(&fresh), static_cast<CTavrelU3T2Base*>(&open)})
        for (const DefaultCase& c : kNoHeadAnswers) EXPECT_EQ(c.call(*adapter), c.answer) << c.name;
    // These two return nothing to check. Calling them without a head, after the table, only shows
    // that they return.
    open.RestartSensor();
    open.ResyncSensor();
}

// The three ways a head getter's value and support flag become the adapter's answer.
TEST_F(OperationsTest, HeadGettersAnswerByTheirForm) {
    // Opened with a product id leaves m_adapter holding a camera and the fake head. Later tests
    // use its return value as the simulated camera.
    Opened(0x3100);
    // `flag` drives the fake head's support flag. The other fields are what the adapter must
    // answer for that flag.
    struct Case {
        int flag;
        int gain, mirror, pga, clockResult, clockOut;
    };
    // With flag 1 every getter passes the head's 7 through. With flag 0 only GetGain still answers
    // 7. Mirror and PGA drop to 0, and GetClockMode returns 0 and leaves `clock` at its preset -1.
    for (const Case c : {Case{1, 7, 7, 7, 1, 7}, Case{0, 7, 0, 0, 0, -1}}) {
        m_head.flag = c.flag;
        // Reset on every pass so that the flag-0 row can show that the out-parameter is never
        // written.
        int clock = -1;
        EXPECT_EQ(m_adapter.GetGain(), c.gain) << "whatever the flag";
        EXPECT_EQ(m_adapter.GetMirrorH(), c.mirror) << "only when it succeeds";
        EXPECT_EQ(m_adapter.GetPgaGainMin(), c.pga);
        EXPECT_EQ(m_adapter.GetClockMode(&clock), c.clockResult) << "through the out-parameter";
        EXPECT_EQ(clock, c.clockOut);
    }
    // The loop's last row left the flag at 0, so these values are passed through even with the
    // support flag clear.
    EXPECT_EQ(m_adapter.GetAltMode(), 3);
    EXPECT_EQ(m_adapter.GetMaxWidth(), 2000);
    EXPECT_EQ(m_adapter.GetMaxHeight(), 1500);
    SensorParams params{};
    // GetSensorParameters fills the caller's struct. Only the window width is checked, against the
    // 640 the fake head reports.
    EXPECT_EQ(m_adapter.GetSensorParameters(&params), 1);
    EXPECT_EQ(params.nWindowWidth, 640);
}

// SetShutterTime and SetExposureEx must both keep the frame timeout long enough for the exposure.
TEST_F(OperationsTest, LongExposuresLengthenTheFrameTimeout) {
    Opened(0x3100);
    struct Case {
        int shutter;
        int timeout;
    };
    // Up to 50000 (100 and 50000 alike) the timeout is 5000. Above that the rows fit shutter/5 in
    // integer division: 50001 gives 10000 and 200000 gives 40000.
    for (const Case c : {Case{50000, 5000}, Case{50001, 10000}, Case{100, 5000}, Case{200000, 40000}}) {
        m_adapter.SetShutterTime(c.shutter);
        // m_nTimeout is atomic, so it is read with load().
        EXPECT_EQ(m_adapter.m_nTimeout.load(), c.timeout) << c.shutter;
    }
    // A known timeout, so that the 2.0 s exposure can be shown to leave it alone.
    m_adapter.SetTimeout(1234);
    m_adapter.SetExposureEx(2.0);
    EXPECT_EQ(m_adapter.m_nTimeout.load(), 1234) << "2 s leaves it";
    m_adapter.SetExposureEx(2.5);
    // 3500 for 2.5 s is the 2500 ms exposure plus 1000.
    EXPECT_EQ(m_adapter.m_nTimeout.load(), 3500);
    // The loop's SetShutterTime(100) must have reached the head on this product id.
    EXPECT_TRUE(m_head.Called("SetShutterTime 100"));
}

// On 0x3200 the shutter value is stored for later instead of being sent to the head.
TEST_F(OperationsTest, Pid3200LeavesTheShutterToTheCaptureThread) {
    Opened(0x3200);
    // The call still answers 1 although the head has not been asked.
    EXPECT_EQ(m_adapter.SetShutterTime(60000), 1);
    EXPECT_EQ(m_adapter.m_nPendingShutter.load(), 60000);
    EXPECT_EQ(m_adapter.m_bShutterPending.load(), 1);
    // The timeout follows the same rule as elsewhere: 60000/5 = 12000.
    EXPECT_EQ(m_adapter.m_nTimeout.load(), 12000);
    // The head sees no shutter call at this point. Only the pending value and flag carry it.
    EXPECT_FALSE(m_head.Called("SetShutterTime 60000"));
}

// The bit depth register each camera writes, and the depth it keeps.
TEST_F(OperationsTest, BitModeGoesToEachCamerasOwnRegister) {
    // `reg` and `value` are the FPGA register and byte that SetBitMode16(mode) must leave.
    // `bitMode` is the depth the adapter records afterwards.
    struct Case {
        uint16_t productId;
        int mode;
        int reg, value;
        int bitMode;
    };
    // In every row a register value of 2 goes with bit mode 1 and a value of 1 with bit mode 0.
    // The register differs per product id. 0x3100 appears twice to show both values on register
    // 60.
    for (const Case c : {Case{0x3130, 2, 61, 2, 1}, Case{0x3180, 0, 60, 2, 1}, Case{0x31E0, 1, 163, 2, 1},
                         Case{0x32D0, 0, 163, 1, 0}, Case{0x3310, 1, 110, 2, 1}, Case{0x3320, 0, 56, 1, 0},
                         Case{0x3100, 1, 60, 2, 1}, Case{0x3100, 0, 60, 1, 0}}) {
        // A new adapter and camera per row, so no earlier depth carries over. The camera is
        // removed at the end so SelectDevice(0) finds only the next row's camera.
        TestAdapter adapter(&m_head, testing_support::UniqueFx3MappingName());
        auto camera = m_bus.AddCameraWithProductId(c.productId);
        adapter.CreateController(nullptr, nullptr);
        adapter.SetProductId(c.productId);
        ASSERT_EQ(adapter.SelectDevice(0), 0);
        adapter.m_nBitMode = 5;  // neither depth: every case reallocates
        EXPECT_EQ(adapter.SetBitMode16(c.mode), 1) << std::hex << c.productId;
        EXPECT_EQ(camera->FpgaRegister(c.reg), c.value) << std::hex << c.productId;
        EXPECT_EQ(adapter.m_nBitMode, c.bitMode) << std::hex << c.productId;
        // Exactly one reallocation per row, which the preset depth of 5 forces.
        EXPECT_EQ(adapter.allocations, 1) << std::hex << c.productId;
        m_bus.RemoveCamera(camera->Path());
    }
    // m_adapter was never opened in this test, so the call fails with 0.
    EXPECT_EQ(m_adapter.SetBitMode16(1), 0) << "no controller";
}

// On 0x3042 the depth goes out by vendor request (read back as Value3C), not by FPGA register.
TEST_F(OperationsTest, Pid3042SetsItsDepthByVendorRequestAndReallocatesOnlyOnAChange) {
    auto camera = Opened(0x3042);
    // The first call counts as a change and allocates once.
    EXPECT_EQ(m_adapter.SetBitMode16(1), 1);
    EXPECT_EQ(camera->Value3C(), 1);
    EXPECT_EQ(m_adapter.allocations, 1);
    // Asking again for the same depth still answers 1 but must not reallocate.
    EXPECT_EQ(m_adapter.SetBitMode16(1), 1);
    EXPECT_EQ(m_adapter.allocations, 1);
    // A real change writes the new value and reallocates a second time.
    EXPECT_EQ(m_adapter.SetBitMode16(0), 1);
    EXPECT_EQ(camera->Value3C(), 0);
    EXPECT_EQ(m_adapter.allocations, 2);
    EXPECT_EQ(FpgaWrites(*camera), std::vector<std::string>{}) << "no FPGA register on this camera";
}

// SetClockMode(2) reaches the head as 2 or as 0 depending on the driver's query word and the
// product id.
TEST_F(OperationsTest, TheFastClockNeedsTheDriversWord) {
    struct Case {
        uint16_t productId;
        DWORD word;
        int mode;
    };
    // On 0x3100, word 4 keeps mode 2 and word 0x10000 turns it into 0. On 0x3042 the same 0x10000
    // still gives 2.
    for (const Case c : {Case{0x3100, 4, 2}, Case{0x3100, 0x10000, 0}, Case{0x3042, 0x10000, 2}}) {
        TestAdapter adapter(&m_head, testing_support::UniqueFx3MappingName());
        auto camera = m_bus.AddCameraWithProductId(c.productId);
        // The word is set on the simulated camera before the adapter creates its controller and
        // opens it.
        camera->SetQueryWord(c.word);
        adapter.CreateController(nullptr, nullptr);
        adapter.SetProductId(c.productId);
        ASSERT_EQ(adapter.SelectDevice(0), 0);
        // Clears the log so that Called sees only what SetClockMode sends.
        m_head.calls.clear();
        adapter.SetClockMode(2);
        EXPECT_TRUE(m_head.Called("SetClockMode " + std::to_string(c.mode))) << std::hex << c.productId;
        m_bus.RemoveCamera(camera->Path());
    }
}

// 0x3100 may skip the head when the window is unchanged. 0x3310 must always send it and mark the
// buffers dirty.
TEST_F(OperationsTest, AnUnchangedWindowTakesTheShortRoadExceptOnFrameMemoryCameras) {
    for (uint16_t productId : {0x3100, 0x3310}) {
        TestAdapter adapter(&m_head, testing_support::UniqueFx3MappingName());
        auto camera = m_bus.AddCameraWithProductId(productId);
        adapter.CreateController(nullptr, nullptr);
        adapter.SetProductId(productId);
        ASSERT_EQ(adapter.SelectDevice(0), 0);
        m_head.calls.clear();
        // Cleared so the next call shows whether it sets the dirty flag itself.
        adapter.m_bBuffersDirty = 0;
        EXPECT_EQ(adapter.SetCaptureWindow(0, 0, 640, 480, 0), 1);
        // For 0x3100 the 640x480 window at the origin counts as unchanged, so no SetWindow reaches
        // the head.
        EXPECT_EQ(m_head.Called("SetWindow"), productId == 0x3310) << std::hex << productId;
        EXPECT_EQ(adapter.m_bBuffersDirty, productId == 0x3310 ? 1 : 0);
        // A different window with binning 1 must be stored and read back exactly, and it marks the
        // buffers dirty on both cameras.
        EXPECT_EQ(adapter.SetCaptureWindow(8, 4, 320, 240, 1), 1);
        int x, y, w, h, b;
        EXPECT_EQ(adapter.GetCaptureWindow(&x, &y, &w, &h, &b), 1);
        EXPECT_EQ((std::vector<int>{x, y, w, h, b}), (std::vector<int>{8, 4, 320, 240, 1}));
        EXPECT_EQ(adapter.m_bBuffersDirty, 1);
        // A head that refuses a changed window makes SetCaptureWindow answer 0.
        m_head.setResult = 0;
        EXPECT_EQ(adapter.SetCaptureWindow(0, 0, 64, 64, 0), 0);
        // Restored because m_head is shared with the rest of the loop and the test.
        m_head.setResult = 1;
        m_bus.RemoveCamera(camera->Path());
    }
}

// On 0x32D0 a window call stops capture once and goes to the head even when unchanged.
TEST_F(OperationsTest, Pid32D0StopsItsCaptureAndAlwaysSetsTheWindow) {
    Opened(0x32D0);
    // The count after opening, so that only this call's stop is measured.
    const int stops = m_adapter.stops;
    EXPECT_EQ(m_adapter.SetCaptureWindow(0, 0, 640, 480, 0), 1);
    EXPECT_TRUE(m_head.Called("SetWindow")) << "no short road for this camera";
    EXPECT_EQ(m_adapter.stops, stops + 1);
}

// ResetTransfer differs per product id: the FPGA writes made, and whether the pipe or the port is
// reset.
TEST_F(OperationsTest, ResetTransferPerProductId) {
    struct Case {
        uint16_t productId;
        std::vector<std::string> writes;
        bool pipeReset, portReset;
    };
    // 0x3130 pulses register 108 (1 then 0), writes 2 to 104 and resets the pipe. 0x30C0 resets
    // the pipe without FPGA writes. 0x3042 resets the port instead of the pipe.
    for (const Case& c : {Case{0x3130, {"108=1", "108=0", "104=2"}, true, false},
                          Case{0x30C0, {}, true, false}, Case{0x3042, {}, false, true}}) {
        TestAdapter adapter(&m_head, testing_support::UniqueFx3MappingName());
        auto camera = m_bus.AddCameraWithProductId(c.productId);
        adapter.CreateController(nullptr, nullptr);
        adapter.SetProductId(c.productId);
        ASSERT_EQ(adapter.SelectDevice(0), 0);
        // Clears the logs so that they hold only ResetTransfer's traffic.
        camera->ClearLogs();
        EXPECT_EQ(adapter.ResetTransfer(), 1);
        EXPECT_EQ(FpgaWrites(*camera), c.writes) << std::hex << c.productId;
        bool pipe = false, port = false, c0 = false;
        // Each flag turns true if any logged request has that ioctl code. Order and count are not
        // checked.
        for (const auto& r : camera->Requests()) {
            pipe |= r.code == dv::kFx3IoctlResetPipe;
            port |= r.code == dv::kFx3IoctlResetPort;
            c0 |= r.code == dv::kFx3IoctlControlTransfer && r.header[1] == 0xC0;
        }
        EXPECT_EQ(pipe, c.pipeReset) << std::hex << c.productId;
        EXPECT_EQ(port, c.portReset) << std::hex << c.productId;
        // Every product id must also send a control transfer whose header byte 1 is 0xC0.
        EXPECT_TRUE(c0);
        m_bus.RemoveCamera(camera->Path());
    }
}

// Repeating the current trigger mode is a no-op unless the second argument points to a nonzero
// value.
TEST_F(OperationsTest, TheCurrentTriggerModeIsKeptWithoutStoppingUnlessForced) {
    Opened(0x3100);
    // ASSERT rather than EXPECT, because the rest of the test depends on mode 1 being current.
    ASSERT_EQ(m_adapter.SetTriggerMode(1, nullptr), 1);
    const int stops = m_adapter.stops;
    m_head.calls.clear();
    // No stop and no head call at all for the same mode passed with a null pointer.
    EXPECT_EQ(m_adapter.SetTriggerMode(1, nullptr), 1);
    EXPECT_EQ(m_adapter.stops, stops);
    EXPECT_TRUE(m_head.calls.empty());
    int force = 1;
    // With force set to 1, the same mode stops capture once more.
    EXPECT_EQ(m_adapter.SetTriggerMode(1, &force), 1);
    EXPECT_EQ(m_adapter.stops, stops + 1);
}

// What each camera writes for trigger mode 1, and the mode it keeps.
TEST_F(OperationsTest, TriggerModeRegistersPerProductId) {
    // `writes` lists the FPGA writes in order. `kept` is what m_nTriggerMode must hold afterwards.
    struct Case {
        uint16_t productId;
        int mode;
        std::vector<std::string> writes;
        const char* headCall;  // null: the head is not asked
        int kept;
    };
    // 0x3030's size bytes go low byte first: 128 + 2*256 = 640 in 68/69 and 224 + 1*256 = 480 in
    // 64/65. 0x3150 takes 0xFF, writes 131 (0x83) to register 36 without asking the head, and
    // keeps 0x83. 0x3320 asks the head for 3 but keeps the 1 it was given.
    const Case cases[] = {
        // The header-only start sizes the buffers and programs the image size (640 x 480).
        {0x3030, 1, {"36=1", "68=128", "69=2", "64=224", "65=1"}, "SetTriggerMode 1", 1},
        {0x3050, 0, {"36=0"}, "SetTriggerMode 0", 0},
        {0x30F0, 1, {"48=0", "48=1"}, "SetTriggerMode 1", 1},
        {0x3100, 0, {"48=0"}, "SetTriggerMode 0", 0},
        {0x3150, 0xFF, {"36=131"}, nullptr, 0x83},
        {0x3320, 1, {}, "SetTriggerMode 3", 1},
        {0x3330, 2, {}, "SetTriggerMode 2", 2},
        {0x31B0, 1, {}, "SetTriggerMode 1", 1},
    };
    for (const Case& c : cases) {
        TestAdapter adapter(&m_head, testing_support::UniqueFx3MappingName());
        auto camera = m_bus.AddCameraWithProductId(c.productId);
        adapter.CreateController(nullptr, nullptr);
        adapter.SetProductId(c.productId);
        ASSERT_EQ(adapter.SelectDevice(0), 0);
        // Logs and head calls are cleared after opening, so only SetTriggerMode's traffic is
        // compared.
        camera->ClearLogs();
        m_head.calls.clear();
        EXPECT_EQ(adapter.SetTriggerMode(c.mode, nullptr), 1) << std::hex << c.productId;
        EXPECT_EQ(FpgaWritesBesideResync(*camera), c.writes) << std::hex << c.productId;
        // A null headCall means the head must have received no call at all.
        const bool asked = c.headCall ? m_head.Called(c.headCall) : m_head.calls.empty();
        EXPECT_TRUE(asked) << std::hex << c.productId;
        EXPECT_EQ(adapter.m_nTriggerMode.load(), c.kept) << std::hex << c.productId;
        m_bus.RemoveCamera(camera->Path());
    }
}

// A refused mode must fail the call and leave the mode unset.
TEST_F(OperationsTest, AHeadThatRefusesATriggerModeFailsIt) {
    auto camera = Opened(0x31B0);
    // Register 8 is given a nonzero value before the read that follows a successful mode change.
    camera->SetFpgaRegister(8, 42);
    m_head.setResult = 0;
    EXPECT_EQ(m_adapter.SetTriggerMode(1, nullptr), 0);
    // After opening, the mode is still -1, and a refusal must not change it.
    EXPECT_EQ(m_adapter.m_nTriggerMode.load(), -1);
    m_head.setResult = 1;
    EXPECT_EQ(m_adapter.SetTriggerMode(1, nullptr), 1);
    // The successful call makes exactly one FPGA register read.
    EXPECT_EQ(FpgaReads(*camera), 1) << "the frame counter is read once the mode is on";
}

// The short-wave infrared heads with newer firmware wait up to a minute for their first frame.
TEST_F(OperationsTest, SwirTriggerWaitsAMinuteForTheFirstFrame) {
    // 0x3280 reads its version from register 0x10 (low byte) and 0x11 (high byte).
    auto camera = Opened(0x3280);
    camera->SetFpgaRegister(0x10, 0x20);
    camera->SetFpgaRegister(0x11, 0x01);  // version 0x120
    // m_clock is the simulated clock, so the wait is measured in its milliseconds rather than in
    // real time.
    DWORD start = m_clock.TimeGetTime();
    EXPECT_EQ(m_adapter.SetTriggerMode(1, nullptr), 1);
    // With frames arriving, SetTriggerMode returns before a minute has passed.
    EXPECT_LT(m_clock.TimeGetTime() - start, 60000u) << "the first frame ends the wait";
    EXPECT_TRUE(m_head.Called("SetTriggerMode 1"));
    EXPECT_EQ(m_adapter.m_nTriggerMode.load(), 1);

    // A camera that sends nothing: the wait lasts its minute (the head keeps its version).
    EXPECT_EQ(m_adapter.SetTriggerMode(0, nullptr), 1);
    // Every open fails, so no frame arrives and the wait must run the whole 60000 ms.
    camera->Faults().failOpens = 1000000;
    start = m_clock.TimeGetTime();
    EXPECT_EQ(m_adapter.SetTriggerMode(1, nullptr), 1);
    EXPECT_GE(m_clock.TimeGetTime() - start, 60000u);
    // Faults are cleared so that the calls below behave normally.
    camera->Faults().failOpens = 0;

    camera->SetFpgaRegister(0x11, 0x00);  // version 0x20 (read once: the head keeps it)
    const DWORD again = m_clock.TimeGetTime();
    // Switching back to mode 0 must finish within the minute.
    EXPECT_EQ(m_adapter.SetTriggerMode(0, nullptr), 1);
    EXPECT_LT(m_clock.TimeGetTime() - again, 60000u);
}

// On a frame-memory camera the FPGA temperature comes from registers 142 (0x00) and 143 (0x90).
TEST_F(OperationsTest, FpgaTemperatureOfFrameMemoryCameras) {
    auto camera = Opened(0x3310);
    camera->SetFpgaRegister(142, 0x00);
    camera->SetFpgaRegister(143, 0x90);
    double celsius = 0;
    EXPECT_EQ(m_adapter.HasFpgaTemperature(), 1);
    EXPECT_EQ(m_adapter.GetFpgaTemperature(&celsius), 1);
    // The expected 10.34 °C pins down how those two bytes are converted, within 0.005 degrees.
    EXPECT_NEAR(celsius, 10.34, 0.005);

    // A second adapter on 0x3100 shows the feature is per product id: it must answer 0 to both
    // calls.
    TestAdapter area(&m_head, testing_support::UniqueFx3MappingName());
    auto other = m_bus.AddCameraWithProductId(0x3100);
    area.CreateController(nullptr, nullptr);
    area.SetProductId(0x3100);
    ASSERT_EQ(area.SelectDevice(0), 0);
    other->ClearLogs();
    EXPECT_EQ(area.HasFpgaTemperature(), 0);
    EXPECT_EQ(area.GetFpgaTemperature(&celsius), 0);
    // The I2C log was cleared just before, so any register read would show here.
    EXPECT_TRUE(other->I2cLog().empty()) << "nothing is read";
}

// On 0x3042 both FPGA register calls fail without touching the bus.
TEST_F(OperationsTest, Pid3042HasNoFpgaRegisters) {
    auto camera = Opened(0x3042);
    int ok = 7;
    EXPECT_EQ(m_adapter.ReadFpgaRegister(8, &ok), 0);
    // The read also clears the caller's flag, which was preset to 7.
    EXPECT_EQ(ok, 0);
    EXPECT_EQ(m_adapter.WriteFpgaRegister(8, 1), 0);
    EXPECT_TRUE(camera->I2cLog().empty());
}

// Register and EEPROM access on 0x3100 goes through the controller to the simulated camera.
TEST_F(OperationsTest, FpgaRegistersAndEepromThroughTheController) {
    auto camera = Opened(0x3100);
    EXPECT_EQ(m_adapter.WriteFpgaRegister(99, 0x1AB), 1);
    // Only the low byte of 0x1AB is stored: 0xAB.
    EXPECT_EQ(camera->FpgaRegister(99), 0xAB) << "8-bit registers";
    int ok = 0;
    // ReadFpgaRegister returns the value itself and reports success through `ok`.
    EXPECT_EQ(m_adapter.ReadFpgaRegister(99, &ok), 0xAB);
    EXPECT_EQ(ok, 1);
    // WriteUserArea stores its byte at EEPROM address 0x1080, which ReadEeprom then reads back.
    EXPECT_EQ(m_adapter.WriteUserArea(6), 1);
    EXPECT_EQ(camera->EepromByte(0x1080), 6);
    unsigned char byte = 0;
    EXPECT_EQ(m_adapter.ReadEeprom(0x1080, &byte), 1);
    EXPECT_EQ(byte, 6);
}

// WaitFpgaReady re-reads the busy register until it clears or the time runs out.
TEST_F(OperationsTest, WaitFpgaReadyPollsTheBusyBit) {
    auto camera = Opened(0x3100);
    camera->SetFpgaBusyReads(3);
    EXPECT_EQ(m_adapter.WaitFpgaReady(100), 1);
    // Three busy answers plus the ready one make four reads.
    EXPECT_EQ(FpgaReads(*camera), 4);
    // A zero timeout fails even though the busy reads are now used up.
    EXPECT_EQ(m_adapter.WaitFpgaReady(0), 0) << "no time at all";
    camera->SetFpgaBusyReads(1000);
    const DWORD start = m_clock.TimeGetTime();
    // With the FPGA staying busy, the call fails after at least the 50 ms given, on the simulated
    // clock.
    EXPECT_EQ(m_adapter.WaitFpgaReady(50), 0);
    EXPECT_GE(m_clock.TimeGetTime() - start, 50u);
}

// A 16-bit register address and a 16-bit value must reach the simulated sensor and read back
// unchanged.
TEST_F(OperationsTest, SixteenBitI2cRegistersGoHighByteFirst) {
    auto camera = Opened(0x3100);
    camera->AddSensor(0x60, 2, 2);  // 7-bit device 0x30
    EXPECT_EQ(m_adapter.WriteI2c16(0x30, 0x0ABC, 0x1234), 1);
    // The sensor is looked up by its 8-bit address 0x60.
    EXPECT_EQ(camera->SensorRegister(0x60, 0x0ABC), 0x1234u);
    uint16_t value = 0;
    EXPECT_EQ(m_adapter.ReadI2c16(0x30, 0x0ABC, &value), 1);
    EXPECT_EQ(value, 0x1234);
    // The write then needs the FPGA ready, and it fails once the FPGA never stops being busy.
    camera->SetFpgaBusyReads(100000);
    EXPECT_EQ(m_adapter.WriteI2c16(0x30, 0x0ABC, 1), 0) << "an FPGA that stays busy";
}

// On 0x3220 defect correction is stored in FPGA register 144: 15 when on and 8 when off.
TEST_F(OperationsTest, DefectCorrectionThroughRegister144) {
    auto camera = Opened(0x3220);
    EXPECT_EQ(m_adapter.IsDefectCorrectionSupported(), 1);
    // This camera has the on/off switch but no correction level.
    EXPECT_EQ(m_adapter.IsDefectCorrectionLevelSupported(), 0);
    EXPECT_EQ(m_adapter.SetDefectCorrection(1), 1);
    EXPECT_EQ(camera->FpgaRegister(144), 15);
    EXPECT_EQ(m_adapter.GetDefectCorrection(), 1);
    camera->ClearLogs();
    EXPECT_EQ(m_adapter.SetDefectCorrection(1), 1);
    // Setting the state already in force writes nothing.
    EXPECT_TRUE(FpgaWrites(*camera).empty()) << "already on";
    EXPECT_EQ(m_adapter.SetDefectCorrection(0), 1);
    EXPECT_EQ(camera->FpgaRegister(144), 8);
}

// Both cameras write the level 0x0ABC as low byte 188 (0xBC) into 208 and high byte 10 (0x0A) into
// 210. 0x3310 writes the high byte first and then 209=1, while 0x33C0 writes the low byte first
// and does not touch 209.
TEST_F(OperationsTest, DefectCorrectionLevelsOfTheRegister209Cameras) {
    struct Case {
        uint16_t productId;
        std::vector<std::string> writes;
        int max;
    };
    for (const Case& c : {Case{0x3310, {"210=10", "208=188", "209=1"}, 4095},
                          Case{0x33C0, {"208=188", "210=10"}, 65535}}) {
        TestAdapter adapter(&m_head, testing_support::UniqueFx3MappingName());
        auto camera = m_bus.AddCameraWithProductId(c.productId);
        adapter.CreateController(nullptr, nullptr);
        adapter.SetProductId(c.productId);
        ASSERT_EQ(adapter.SelectDevice(0), 0);
        // The fake head reports support, which the level calls on these cameras rely on.
        m_head.defectSupported = 1;
        camera->ClearLogs();
        EXPECT_EQ(adapter.SetDefectCorrectionLevel(0x0ABC), 1);
        EXPECT_EQ(FpgaWritesBesideResync(*camera), c.writes) << std::hex << c.productId;
        int level = 0;
        EXPECT_EQ(adapter.GetDefectCorrectionLevel(&level), 1);
        EXPECT_EQ(level, 0x0ABC);
        EXPECT_EQ(adapter.GetDefectCorrectionLevelMax(), c.max);
        // Bit 0 of register 209 is the on/off state. 0x80 has it clear, so correction reads as
        // off.
        camera->SetFpgaRegister(209, 0x80);
        EXPECT_EQ(adapter.GetDefectCorrection(), 0);
        EXPECT_EQ(adapter.SetDefectCorrection(1), 1);
        // Turning it on sets bit 0 and keeps the 0x80 already there.
        EXPECT_EQ(camera->FpgaRegister(209), 0x81) << "bit 0 alone";
        m_head.defectSupported = 0;
        // Without head support, 0x33C0's maximum falls to 0 while 0x3310 keeps 4095.
        EXPECT_EQ(adapter.GetDefectCorrectionLevelMax(), c.productId == 0x3310 ? 4095 : 0);
        m_bus.RemoveCamera(camera->Path());
    }
}

// 0x31E0 reads its level from the head into EEPROM byte 0x1080 and uses the stored level when
// switching on.
TEST_F(OperationsTest, Pid31E0KeepsItsDefectLevelInTheUserArea) {
    auto camera = Opened(0x31E0);
    m_head.defectLevel = 3;
    EXPECT_EQ(camera->EepromByte(0x1080), 0xFF);
    // With the byte still 0xFF, GetDefectCorrection takes the head's level 3 and writes it to the
    // EEPROM.
    EXPECT_EQ(m_adapter.GetDefectCorrection(), 1);
    EXPECT_EQ(camera->EepromByte(0x1080), 3);
    m_head.defectLevel = 0;
    // The head now reports 0, yet switching on sends the stored 3.
    EXPECT_EQ(m_adapter.SetDefectCorrection(1), 1);
    EXPECT_TRUE(m_head.Called("SetDefectCorrection 3"));
    m_head.defectLevel = 3;
    // Switching off sends 0 whatever the head's level.
    EXPECT_EQ(m_adapter.SetDefectCorrection(0), 1);
    EXPECT_TRUE(m_head.Called("SetDefectCorrection 0"));
}

// 0xFF in the user area counts as no stored level, so switching on sends 5.
TEST_F(OperationsTest, Pid31E0SwitchesOnAtTheMiddleLevelWithoutAStoredOne) {
    auto camera = Opened(0x31E0);
    EXPECT_EQ(camera->EepromByte(0x1080), 0xFF) << "never written";
    EXPECT_EQ(m_adapter.SetDefectCorrection(1), 1);
    EXPECT_TRUE(m_head.Called("SetDefectCorrection 5"));
}

// The serial-text calls on 0x3180 answer with a count of 3, and this test holds them to it.
TEST_F(OperationsTest, SerialTextOfTheTextCommandHead) {
    Opened(0x3180);
    char text[8] = {};
    // The answer is 3, but only two characters fit. The zeroed buffer supplies the terminator.
    EXPECT_EQ(m_adapter.ReadSerialText(text, 2), 3);
    EXPECT_EQ(std::string(text), "AB") << "no more than the capacity";
    EXPECT_EQ(m_adapter.WriteSerialText("go", 2), 3);
    // The head receives the two characters plus a terminating zero: three bytes.
    EXPECT_EQ(m_head.serialWritten, std::string("go\0", 3));
    // A null text fails with 0.
    EXPECT_EQ(m_adapter.WriteSerialText(nullptr, 2), 0);
}

}  // namespace
