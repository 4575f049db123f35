// The T2 adapter on simulated cameras, with a head of the test's own in place of the head classes
// (none exists yet): the head records what the adapter asks of it and answers as the test sets.
#pragma once
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "Clock.h"
#include "Fx3DriverIo.h"
#include "camera/t2/TavrelU3T2Base.h"
#include "camera/t2/heads/SensorCommon.h"
#include "sim/SimFx3Bus.h"
#include "support/Fx3Frames.h"

// What the test head answers, shared with the test so that it outlives the head.
struct FakeHeadState {
    std::vector<std::string> calls;
    int ready = 1;
    int flag = 1;        // support flag of the value getters
    int value = 7;       // value of the value getters
    int setResult = 1;   // result of the setters
    int defectSupported = 0;
    uint8_t defectLevel = 0;
    std::string serialLine = "ABC";
    std::string serialWritten;
    const T2HeadRow* row = nullptr;
    int variant = 0;
    // Run once when the adapter's copy of a product id 0x31E0 frame asks for the firmware
    // information, after it chose the slot: what happens while a copy runs.
    std::function<void()> duringCopy;

    bool Called(const std::string& call) const {
        for (const std::string& c : calls)
            if (c == call) return true;
        return false;
    }
};

class FakeHead : public CSensorCommon {
public:
    FakeHead(CControllerBase* controller, uint8_t address, FakeHeadState* state)
        : CSensorCommon(controller, address), m_s(*state) {
        m_Params.nSensorWidth = 2000;
        m_Params.nSensorHeight = 1500;
        m_Params.nWindowWidth = 640;
        m_Params.nWindowHeight = 480;
    }
    int SetModelVariant(int variant) override {
        m_s.variant = variant;
        return CSensorCommon::SetModelVariant(variant);
    }
    int IsReady() override { return Log("IsReady", m_s.ready); }
    int Init() override { return Log("Init", 1); }
    int Handshake() override { return Log("Handshake", 1); }
    int ResetHead() override { return Log("ResetHead", 1); }
    int SetWindow(int x, int width, int y, int height, int binning) override {
        m_Params.nWindowX = x;
        m_Params.nWindowWidth = width;
        m_Params.nWindowY = y;
        m_Params.nWindowHeight = height;
        m_Params.nBinning = binning;
        return Log("SetWindow", m_s.setResult);
    }
    int SetTriggerMode(int mode) override { return Log("SetTriggerMode " + std::to_string(mode), m_s.setResult); }
    int SetBitMode16(int on) override { return Log("SetBitMode16 " + std::to_string(on), 1); }
    int SetClockMode(int mode) override { return Log("SetClockMode " + std::to_string(mode), m_s.setResult); }
    int WriteRegister(int address, uint32_t value) override {
        return Log("WriteRegister " + std::to_string(address) + " " + std::to_string(value), 1);
    }
    int SetShutterTime(int t) override { return Log("SetShutterTime " + std::to_string(t), m_s.setResult); }
    int SetExposureEx(double) override { return Log("SetExposureEx", m_s.setResult); }
    int GetGain(int* v) override { return Value(v); }
    int GetMirrorH(int* v) override { return Value(v); }
    int GetPgaGainMin(int* v) override { return Value(v); }
    int GetClockMode(int* v) override { return Value(v); }
    int GetAltMode() override { return 3; }
    int IsDefectCorrectionSupported() override { return m_s.defectSupported; }
    int GetDefectCorrection(uint8_t* level) override {
        if (level) *level = m_s.defectLevel;
        return 1;
    }
    int HasFirmwareInfo(int useGiven, int version) override {
        if (m_s.duringCopy) std::exchange(m_s.duringCopy, nullptr)();
        return CSensorCommon::HasFirmwareInfo(useGiven, version);
    }
    int SetDefectCorrection(int level) override { return Log("SetDefectCorrection " + std::to_string(level), 1); }
    int ReadSerialLine(char* destination, int size) override {
        const int n = std::min<int>(size, static_cast<int>(m_s.serialLine.size()));
        std::memcpy(destination, m_s.serialLine.data(), n);
        return n;
    }
    int WriteSerialLine(const char* text, int length) override {
        m_s.serialWritten.assign(text, length);
        return length;
    }

private:
    int Log(const std::string& call, int result) {
        m_s.calls.push_back(call);
        return result;
    }
    int Value(int* out) {
        if (out) *out = m_s.value;
        return m_s.flag;
    }
    FakeHeadState& m_s;
};

// The adapter as the factory makes it, with the test's heads and device table.
class TestAdapter : public CTavrelUSB3T2SimpleSdk {
public:
    TestAdapter(FakeHeadState* head, std::wstring mapping) : m_head(head), m_mapping(std::move(mapping)) {}
    ~TestAdapter() override { Release(); }

    int AllocFrameBuffers() override {
        ++allocations;
        return CTavrelU3T2Base::AllocFrameBuffers();
    }
    int StopCapture(int abort) override {
        ++stops;
        return CTavrelU3T2Base::StopCapture(abort);
    }

    bool giveHeads = true;
    int allocations = 0;
    int stops = 0;
    // Run on the capture thread between its end event and its run flag.
    std::function<void()> onThreadEndSignalled;
    using CTavrelU3T2Base::m_bBuffersDirty;
    using CTavrelU3T2Base::m_bCaptureError;
    using CTavrelU3T2Base::m_bRunning;
    using CTavrelU3T2Base::m_hFrameEvent;
    using CTavrelU3T2Base::m_nCountedFrames;
    using CTavrelU3T2Base::m_nFrameSize;
    using CTavrelU3T2Base::m_nWriteIndex;
    using CTavrelU3T2Base::m_bShutterPending;
    using CTavrelU3T2Base::m_nBitMode;
    using CTavrelU3T2Base::m_nPendingShutter;
    using CTavrelU3T2Base::m_nReadIndex;
    using CTavrelU3T2Base::m_nTimeout;
    using CTavrelU3T2Base::m_nTriggerMode;
    using CTavrelU3T2Base::m_pController;
    using CTavrelU3T2Base::m_pSensor;

protected:
    void OnThreadEndSignalled() override {
        if (onThreadEndSignalled) onThreadEndSignalled();
    }
    CSensorBase* CreateHead(const T2HeadRow& row, CControllerBase* controller) override {
        m_head->row = &row;
        return giveHeads ? new FakeHead(controller, row.i2cAddress, m_head) : nullptr;
    }
    const wchar_t* DeviceTableName() const override { return m_mapping.c_str(); }

private:
    FakeHeadState* m_head;
    std::wstring m_mapping;
};

class T2AdapterFixture : public ::testing::Test {
protected:
    T2AdapterFixture() : m_io(m_bus), m_clockScope(m_clock) {}

    // A camera of the product id, and the adapter set up for it as the camera record does.
    std::shared_ptr<dv::sim::SimFx3Camera> Plug(uint16_t productId) {
        auto camera = m_bus.AddCameraWithProductId(productId);
        m_adapter.CreateController(nullptr, nullptr);
        m_adapter.GetDeviceCount(productId);
        m_adapter.SetProductId(productId);
        return camera;
    }
    // Plugs and opens instance 0; the camera's logs start after the open.
    std::shared_ptr<dv::sim::SimFx3Camera> Opened(uint16_t productId) {
        auto camera = Plug(productId);
        EXPECT_EQ(m_adapter.SelectDevice(0), 0) << std::hex << productId;
        camera->ClearLogs();
        m_head.calls.clear();
        return camera;
    }
    // A camera of the product id with the test head's window, opened by an adapter of the test's
    // own (which it releases before the camera goes).
    std::shared_ptr<dv::sim::SimFx3Camera> OpenWith(TestAdapter& adapter, uint16_t productId) {
        auto camera = m_bus.AddCameraWithProductId(productId);
        camera->SetWindow(640, 480);
        adapter.CreateController(nullptr, nullptr);
        adapter.SetProductId(productId);
        EXPECT_EQ(adapter.SelectDevice(0), 0) << std::hex << productId;
        return camera;
    }
    // The FPGA register writes the camera saw, as "register=value", in order.
    static std::vector<std::string> FpgaWrites(const dv::sim::SimFx3Camera& camera) {
        std::vector<std::string> writes;
        for (const auto& access : camera.I2cLog())
            if (access.address == dv::sim::SimFx3Camera::kFpgaDevice && access.bytes.size() == 3)
                writes.push_back(std::to_string(access.bytes[0]) + "=" + std::to_string(access.bytes[2]));
        return writes;
    }
    // The same without the head's resynchronisation pulses (register 108), which every stop's
    // transfer reset sends.
    static std::vector<std::string> FpgaWritesBesideResync(const dv::sim::SimFx3Camera& camera) {
        std::vector<std::string> writes = FpgaWrites(camera);
        writes.erase(std::remove_if(writes.begin(), writes.end(),
                                    [](const std::string& w) { return w.rfind("108=", 0) == 0; }),
                     writes.end());
        return writes;
    }
    static int FpgaReads(const dv::sim::SimFx3Camera& camera) {
        int reads = 0;
        for (const auto& access : camera.I2cLog())
            if (access.address == (dv::sim::SimFx3Camera::kFpgaDevice | 1)) ++reads;
        return reads;
    }

    dv::sim::SimFx3Bus m_bus;
    dv::ScopedFx3DriverIo m_io;
    dv::ManualClock m_clock;
    dv::ScopedClock m_clockScope;
    FakeHeadState m_head;
    TestAdapter m_adapter{&m_head, testing_support::UniqueFx3MappingName()};
};
