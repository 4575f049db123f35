// The type 54 camera against its simulated camera: generation choice, the generation 1-3 and 4
// programmes, the bridge and its lock check, windows, clock, times and the capture thread's
// per-frame status check.
#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <vector>

#include "camera/usb2/nox/Nox14MpModels.h"
#include "camera/usb2/nox/Nox16BitHelpers.h"
#include "camera/usb2/nox/NoxSimFixture.h"
#include "sim/SimUsb2Nox54.h"

namespace {

using namespace noxtest;

// The simulated driver, with a hook: the first read exchange of the held thread waits after
// its command, with its replies on the device's reply pipe, until another thread has sent a read
// command of its own (or, when the adapter keeps the other out, a generous while).
class HoldingDriver final : public dv::IUsb2DriverIo {
public:
    explicit HoldingDriver(dv::IUsb2DriverIo& bus) : m_bus(bus) {}
    void Hold(DWORD thread) { m_held = thread; }
    bool OtherSentWhileHeld() const { return m_otherSentWhileHeld.load(); }

    HANDLE Open(const char* path) override { return m_bus.Open(path); }
    BOOL Close(HANDLE handle) override { return m_bus.Close(handle); }
    BOOL Control(HANDLE handle, DWORD code, void* in, DWORD inSize, void* out, DWORD outSize,
                 DWORD* returned) override {
        const BOOL ok = m_bus.Control(handle, code, in, inSize, out, outSize, returned);
        if (!IsReadCommand(in, inSize, out, outSize)) return ok;
        if (GetCurrentThreadId() != m_held.load()) {
            if (m_holding.load()) m_otherSentWhileHeld = true;
            m_otherSent = true;
            return ok;
        }
        if (m_armed.exchange(false)) {
            m_otherSent = false;
            m_holding = true;
            for (int i = 0; i < 2000 && !m_otherSent.load(); ++i) Sleep(1);
            m_holding = false;
        }
        return ok;
    }

private:
    // A command on pipe 0 that the camera answers with two replies.
    static bool IsReadCommand(const void* in, DWORD inSize, const void* out, DWORD outSize) {
        if (!in || inSize < 4 || !out || outSize < 1 || *static_cast<const DWORD*>(in) != 0) return false;
        const unsigned char command = *static_cast<const unsigned char*>(out);
        return command == USB2_CMD_READ_REGISTER || command == USB2_CMD_READ_FPGA || command == USB2_CMD_I2C_READ;
    }

    dv::IUsb2DriverIo& m_bus;
    std::atomic<DWORD> m_held{0};
    std::atomic<bool> m_armed{true}, m_holding{false}, m_otherSent{false}, m_otherSentWhileHeld{false};
};
using Bridge = dv::sim::SimUsb2Nox54;

class Nox54 : public NoxTest {
protected:
    // A simulated type 54 camera whose ID registers say reg0 and reg2, and the adapter on it.
    std::unique_ptr<CModel54Sdk> MakeWithIds(int reg0, int reg2) {
        m_camera = m_bus.AddCamera(54, 0);
        m_camera->SetReadOnly(0, false);
        m_camera->SetReadOnly(2, false);
        m_camera->SetRegister(0, reg0);
        m_camera->SetRegister(2, reg2);
        return std::make_unique<CModel54Sdk>();
    }
    std::unique_ptr<CModel54Sdk> MakeGeneration4() { return MakeWithIds(0x2E01, 0x3006); }
    Bridge& BridgeOf() { return *dynamic_cast<Bridge*>(m_camera->Family()); }
    int SensorWord(int address) const { return m_camera->Register(address); }
    // Waits (real time, bounded) until the condition holds.
    template <typename Condition>
    static bool WaitFor(Condition condition) {
        for (int i = 0; i < 10000 && !condition(); ++i) Sleep(1);
        return condition();
    }
};

TEST_F(Nox54, GenerationChoiceByIdRegisters) {
    struct Row {
        int reg0, reg2, generation, selected;
    } rows[] = {{0x2E01, 0x3006, 4, 0}, {0x2E01, 0x3005, 0, 1}, {0x2E00, 0, 1, 0}, {0x1234, 0x3006, 0, 1}};
    for (const Row& r : rows) {
        SCOPED_TRACE(r.reg0);
        if (m_camera) m_bus.RemoveCamera(m_camera->Path());
        auto model = MakeWithIds(r.reg0, r.reg2);
        EXPECT_EQ(model->GetGeneration(), r.generation);
        EXPECT_EQ(model->SelectDevice(0), r.selected);
        if (r.generation != 0) continue;
        // Not recognised: no window, and window, clock and trigger answer without an exchange.
        EXPECT_EQ(model->GetTransferBytes(), 0);
        m_camera->ClearCalls();
        EXPECT_EQ(model->SetCaptureWindow(0, 0, 800, 600, 0), 1);
        EXPECT_EQ(model->SetClock(1), 0);
        EXPECT_EQ(model->ApplyClock(), 0);
        EXPECT_EQ(model->SetTriggerMode(1, 0), 1);
        EXPECT_EQ(model->GetLineLength(), 0);
        EXPECT_TRUE(m_camera->SentPackets().empty());
    }
}

TEST_F(Nox54, GenerationFourFirstSelectionProgrammesAndSetsTheFullWindow) {
    auto model = MakeGeneration4();
    ASSERT_EQ(model->GetGeneration(), 4);
    EXPECT_EQ(model->GetReprogramme(), 0);
    EXPECT_EQ(m_camera->FpgaRegister(27), 1);  // marked as programmed
    const Writes16 bridge = BridgeWrites(*m_camera);
    const Writes16 programme = {{9, 8}, {9, 0x24}, {10, 0x20}, {11, 0x12}, {12, 0}, {13, 0x0C},
                                {14, 0xD8}, {15, 0x60}, {40, 3}};
    ASSERT_GE(bridge.size(), programme.size());
    EXPECT_EQ(Writes16(bridge.begin(), bridge.begin() + programme.size()), programme);
    EXPECT_EQ(BridgeOf().LockReads(), 10);  // locked at once: one pass
    EXPECT_EQ(WritesOf(FpgaWrites16(*m_camera), 6), (std::vector<int>{255, 0}));

    // The full window.
    EXPECT_EQ(SensorWord(0x342), 1640);
    EXPECT_EQ(SensorWord(0x340), 3536);
    EXPECT_EQ(SensorWord(0x34C), 4608);
    EXPECT_EQ(SensorWord(0x34E), 3288);
    EXPECT_EQ(SensorWord(0x344), 24);
    EXPECT_EQ(SensorWord(0x346), 4);
    EXPECT_EQ(SensorWord(0x104), 0);
    EXPECT_EQ(BridgeOf().BridgeRegister(11) << 8 | BridgeOf().BridgeRegister(12), 4596);
    EXPECT_EQ(BridgeOf().BridgeRegister(13) << 8 | BridgeOf().BridgeRegister(14), 0x0CD8);
    EXPECT_EQ(BridgeOf().BridgeRegister(16), 0x80);
    EXPECT_EQ(model->GetUsedBytes(), 15151104);
    EXPECT_EQ(model->GetSecondPair(), 1);
    EXPECT_EQ(model->GetSyncSecondPair(), 1);
    EXPECT_EQ(FpgaWord(*m_camera, 0), model->GetTransferBytes());
    EXPECT_EQ(model->GetProgrammedTransfer(), model->GetTransferBytes());

    // A camera programmed since power-up is not programmed again.
    m_camera->ClearCalls();
    ASSERT_EQ(model->SelectDevice(0), 0);
    EXPECT_TRUE(WritesOf(BridgeWrites(*m_camera), 9).empty());
    EXPECT_EQ(model->GetReprogramme(), 0);
}

TEST_F(Nox54, GenerationFourWindows) {
    auto model = MakeGeneration4();
    // Width 800: the sensor still gets 1024 samples a line, the buffers take 800.
    ASSERT_EQ(model->SetCaptureWindow(0, 0, 800, 600, 0), 0);
    EXPECT_EQ(SensorWord(0x34C), 1024);
    EXPECT_EQ(SensorWord(0x348), 24 + 1023);
    EXPECT_EQ(model->GetPictureWidth(), 800);
    EXPECT_EQ(model->GetPictureLines(), 600);
    EXPECT_EQ(BridgeOf().BridgeRegister(11) << 8 | BridgeOf().BridgeRegister(12), 788);
    EXPECT_EQ(model->GetSecondPair(), 0);
    // Subsampling by 4 over the whole width.
    ASSERT_EQ(model->SetCaptureWindow(0, 0, 4608, 3288, 2), 0);
    EXPECT_EQ(model->GetPictureWidth(), 1152);
    EXPECT_EQ(SensorWord(0x342), 1036);
    EXPECT_EQ(SensorWord(0x34C), 1152);
    EXPECT_EQ(SensorWord(0x348), 24 + 4608 - 1);
    EXPECT_EQ(SensorWord(0x3040) & 0x1C7, 0x1C7);
    // Refused: nothing written.
    m_camera->ClearCalls();
    EXPECT_EQ(model->SetCaptureWindow(0, 0, 4608, 3288, 21), 1);
    EXPECT_EQ(model->SetCaptureWindow(4, 0, 4608, 3288, 0), 1);
    EXPECT_TRUE(m_camera->SentPackets().empty());
}

TEST_F(Nox54, SetClockTwiceAndReprogramming) {
    auto model = MakeGeneration4();
    EXPECT_EQ(model->SetClock(1), 1);
    EXPECT_EQ(model->GetReprogramme(), 1);
    EXPECT_EQ(model->ApplyClock(), 1);
    EXPECT_EQ(model->GetReprogramme(), 0);
    EXPECT_EQ(SensorWord(0x302), 4);
    EXPECT_EQ(SensorWord(0x30A), 4);
    m_camera->ClearCalls();
    EXPECT_EQ(model->SetClock(1), 1);
    EXPECT_EQ(model->GetReprogramme(), 0);
    EXPECT_EQ(model->ApplyClock(), 1);
    EXPECT_TRUE(m_camera->SentPackets().empty());
    unsigned char selection = 0;
    EXPECT_EQ(model->GetClock(&selection), 1);
    EXPECT_EQ(selection, 1);
}

// Up to three passes of up to ten reads; a bridge that never locks fails the programme.
TEST_F(Nox54, BridgeLockCheck) {
    auto model = MakeGeneration4();
    struct Row {
        bool never;
        int unlockedReads, result, lockReads, resyncs;
    } rows[] = {{true, 0, 0, 3, 1 + 3}, {false, 1, 1, 21, 1 + 1}, {false, 0, 1, 10, 1},
                {false, 2, 1, 12, 1 + 2}};
    int selection = 1;
    for (const Row& r : rows) {
        SCOPED_TRACE(r.lockReads);
        BridgeOf().SetNeverLocks(r.never);
        BridgeOf().UnlockForReads(r.unlockedReads);
        const int reads = BridgeOf().LockReads(), resyncs = BridgeOf().Resyncs();
        model->SetClock(selection);
        selection = 3 - selection;
        EXPECT_EQ(model->ApplyClock(), r.result);
        EXPECT_EQ(BridgeOf().LockReads() - reads, r.lockReads);
        EXPECT_EQ(BridgeOf().Resyncs() - resyncs, r.resyncs);
    }
}

TEST_F(Nox54, RegisterRoutingAndTimes) {
    auto model = MakeGeneration4();
    int value = 0;
    EXPECT_EQ(model->ReadRegister(0x800A, &value), 1);
    EXPECT_EQ(value, 0xA0);  // 0x20 written, locked
    EXPECT_EQ(model->WriteRegister(0x8021, 0x5A), 1);
    EXPECT_EQ(BridgeOf().BridgeRegister(0x21), 0x5A);
    EXPECT_EQ(model->ReadRegister(0x3012, &value), 1);
    EXPECT_EQ(value, 200);

    EXPECT_EQ(model->GetLineLength(), 1640 * 3);
    EXPECT_EQ(model->GetExposureTimeMs(), 4920 * 200 / 24000);
    EXPECT_EQ(model->GetFrameTimeMs(), 4920 * 3536 / 24000);
    m_camera->ClearCalls();
    const DWORD before = m_clock.TimeGetTime();
    EXPECT_EQ(model->RestartSensor(), 1);
    EXPECT_EQ(m_clock.TimeGetTime() - before, 100u + 41 + 724 + 500);
    EXPECT_EQ(LastOf(SensorWrites16(*m_camera), 0x301A), SensorWord(0x301A));
    EXPECT_EQ(SensorWord(0x301A) & 2, 2);
    EXPECT_EQ(WritesOf(BridgeWrites(*m_camera), 40), std::vector<int>{3});

    m_camera->ClearCalls();
    EXPECT_EQ(model->SendInitCommand(), 1);
    EXPECT_EQ(WritesOf(FpgaWrites16(*m_camera), 6), (std::vector<int>{255, 0}));
    EXPECT_EQ(m_camera->InitCount(), 0);
}

TEST_F(Nox54, GenerationOneProgrammeWindowAndNoBridge) {
    auto model = MakeWithIds(0x2E00, 0);
    ASSERT_EQ(model->GetGeneration(), 1);
    const Writes16 w = SensorWrites16(*m_camera);
    // The programme: some 270 writes up to the window's hold.
    size_t window = 0;
    while (window < w.size() && w[window] != std::pair<int, int>{0x104, 1}) ++window;
    EXPECT_EQ(window, 272u);
    EXPECT_EQ(w.front(), (std::pair<int, int>{0x301A, 1}));
    const std::vector<int> start = {WritesOf(w, 0x3D00)[0], WritesOf(w, 0x3D02)[0],
                                    WritesOf(w, 0x3D04)[0], WritesOf(w, 0x3D06)[0],
                                    WritesOf(w, 0x3E4C)[0]};
    EXPECT_EQ(start, (std::vector<int>{0x0439, 0x47FF, 0x619A, 0xFFFF, 0x8070}));
    EXPECT_EQ(WritesOf(w, 0x3ECA), std::vector<int>{0});
    EXPECT_EQ(WritesOf(w, 0x302), std::vector<int>{2});
    EXPECT_EQ(m_camera->InitCount(), 1);
    EXPECT_TRUE(BridgeWrites(*m_camera).empty());
    // Its window: its own line length, the hold released.
    EXPECT_EQ(SensorWord(0x342), 4920);
    EXPECT_EQ(SensorWord(0x301A), 0x10DE);
    EXPECT_EQ(SensorWord(0x104), 0);
    EXPECT_EQ(model->GetLineLength(), 4920);
    // No bridge: bridge reads fail without an exchange.
    m_camera->ClearCalls();
    int value = 0x55;
    EXPECT_EQ(model->ReadRegister(0x8011, &value), 0);
    EXPECT_EQ(value, 0x55);
    EXPECT_TRUE(m_camera->SentPackets().empty());
    // A clock change programmes the sensor again.
    EXPECT_EQ(model->SetClock(2), 1);
    EXPECT_GT(model->ApplyClock(), 0);
    EXPECT_EQ(SensorWord(0x302), 1);
    EXPECT_EQ(model->SetBitMode16(1), 1);
    EXPECT_EQ(m_camera->FpgaRegister(14), 5);
}

// A bad frame status on every frame: the thread asks for frames into the same slot and counts
// none; a single bad frame is dropped and the stream goes on.
TEST_F(Nox54, CaptureThreadDropsFramesWithABadStatus) {
    auto model = MakeGeneration4();
    ASSERT_EQ(model->SetCaptureWindow(0, 0, 1024, 64, 0), 0);
    model->WriteFpgaRegister(27, 0);  // as after a power cycle
    BridgeOf().SetBadEveryFrame(true);
    m_camera->ClearCalls();
    ASSERT_EQ(model->StartCapture(), 0);
    EXPECT_TRUE(WaitFor([&] { return BridgeOf().StatusReads() >= 20; }));
    EXPECT_EQ(model->GetCaptureBlock().frames.load(), 0);
    EXPECT_EQ(model->GetCaptureBlock().writeIndex.load(), 0);
    EXPECT_EQ(model->GetFrameStatus(), 2);
    EXPECT_GE(m_camera->FrameRequests(), 20);
    EXPECT_EQ(model->StopCapture(), 0);
    const std::vector<int> fpga0 = WritesOf(FpgaWrites16(*m_camera), 0);
    ASSERT_GE(fpga0.size(), 2u);
    EXPECT_EQ(std::vector<int>(fpga0.begin(), fpga0.begin() + 2), (std::vector<int>{255, 0}));
    EXPECT_EQ(m_camera->FpgaRegister(27), 0);  // only good frames re-arm the marker

    BridgeOf().SetBadEveryFrame(false);
    BridgeOf().BadFrames(1);
    const int resyncs = BridgeOf().Resyncs(), reads = BridgeOf().StatusReads();
    ASSERT_EQ(model->StartCapture(), 0);
    EXPECT_TRUE(WaitFor([&] { return model->GetCaptureBlock().frames.load() >= 5; }));
    EXPECT_EQ(model->StopCapture(), 0);
    EXPECT_EQ(BridgeOf().Resyncs() - resyncs, 1);
    EXPECT_EQ(m_camera->FpgaRegister(27), 1);
    EXPECT_GE(BridgeOf().StatusReads() - reads, model->GetCaptureBlock().frames.load() + 1);
}

// The capture thread checks each frame's bridge status on its own handle while the UI thread
// reads sensor, bridge and FPGA registers on handles of its own; the replies of all of them come
// on the device's one reply pipe. The first UI read is held between its command and its replies
// until the capture thread has sent its status read. Each exchange must get its own replies: no
// good frame dropped (no resynchronisation), every UI read the register's value.
TEST_F(Nox54, StatusChecksAndUiReadsEachGetTheirOwnReplies) {
    auto model = MakeGeneration4();
    ASSERT_EQ(model->SetCaptureWindow(0, 0, 1024, 64, 0), 0);
    m_camera->SetRegister(0x3012, 0x0D66);  // a first byte no frame status has
    HoldingDriver driver(m_bus);
    dv::ScopedUsb2DriverIo hooked(driver);
    driver.Hold(GetCurrentThreadId());
    const int resyncs = BridgeOf().Resyncs();
    ASSERT_EQ(model->StartCapture(), 0);
    ASSERT_TRUE(WaitFor([&] { return model->GetCaptureBlock().frames.load() >= 2; }));
    struct Read {
        int address, value;
    } const reads[] = {{0x3012, 0x0D66}, {0x800A, 0xA0}, {0x8011, 0}, {0x3012, 0x0D66}};
    int done = 0;
    const int framesBefore = model->GetCaptureBlock().frames.load();
    for (; done < 400 || model->GetCaptureBlock().frames.load() < framesBefore + 40; ++done) {
        const Read& r = reads[done % 4];
        int value = -1;
        ASSERT_EQ(model->ReadRegister(r.address, &value), 1) << done;
        ASSERT_EQ(value, r.value) << "read " << done << " of register " << r.address;
        if (done % 4 == 3) {
            ASSERT_EQ(model->ReadFpgaRegister(27, &value), 1) << done;
            ASSERT_EQ(value, 1) << done;
        }
        ASSERT_LT(done, 200000) << "the capture thread stopped delivering";
    }
    EXPECT_EQ(model->StopCapture(), 0);
    EXPECT_EQ(BridgeOf().Resyncs(), resyncs) << "a good frame was dropped";
    EXPECT_FALSE(driver.OtherSentWhileHeld()) << "the capture thread's exchange met the held one";
}

// The restart wait comes from the camera's registers: registers of 0xFFFF (some 36 minutes at
// 12 MHz) keep it at the longest exposure and frame the adapter programmes: line length
// 4608 + 312 = 4920 clocks, exposure 16383 lines, frame 3288 + 248 = 3536 lines, 12 MHz.
TEST_F(Nox54, TheRestartWaitStopsAtTheLongestProgrammableTimes) {
    auto model = MakeGeneration4();
    struct Row {
        int clock, lineRegister, exposure, frameLines;
        DWORD waitMs;
    } const rows[] = {
        {1, 0xFFFF, 0xFFFF, 0xFFFF, 100 + 6717 + 1449 + 500},
        {1, 1640, 16383, 3536, 100 + 6717 + 1449 + 500},
        {1, 0xFFFF, 200, 3536, 100 + 3276 + 1449 + 500},  // 196605 clocks x 200 lines: 3276 ms
        {0, 1640, 200, 3536, 100 + 41 + 724 + 500},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.lineRegister);
        ASSERT_EQ(model->SetClock(r.clock), 1);
        m_camera->SetRegister(0x342, r.lineRegister);
        m_camera->SetRegister(0x3012, r.exposure);
        m_camera->SetRegister(0x340, r.frameLines);
        const DWORD before = m_clock.TimeGetTime();
        EXPECT_EQ(model->RestartSensor(), 1);
        EXPECT_EQ(m_clock.TimeGetTime() - before, r.waitMs);
    }
}

}  // namespace
