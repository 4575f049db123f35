// The Nox CCD models against their simulated cameras with a manual clock: register packets,
// exposure, gain and trigger sequences, windows and byte counts, the clock, the programmes as the
// camera receives them, and streams through the camera record.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <vector>

#include "camera/CameraUnit.h"
#include "camera/usb2/nox/NoxCcdModels.h"
#include "camera/usb2/nox/NoxSimFixture.h"
#include "sim/SimUsb2NoxCcd.h"

namespace {

using noxtest::Writes;
using Packet = std::vector<int>;

// Fixture for the CCD models. Each test builds a model with Make, calls Clear to drop what making
// it sent, runs one step, then checks the register writes, raw packets, FPGA writes or clock time
// that the step left behind.
class NoxCcd : public noxtest::NoxTest {
protected:
    // Gives the CCD-specific view of the simulated camera, which holds the register write log, the
    // camera's register values and the readout. It is checked with EXPECT_NE so that the wrong
    // family type shows up as a test failure.
    dv::sim::SimUsb2NoxCcd& Sim() const {
        auto* family = dynamic_cast<dv::sim::SimUsb2NoxCcd*>(m_camera->Family());
        EXPECT_NE(family, nullptr);
        return *family;
    }
    // The camera's register writes since the last Clear, in order.
    Writes RegisterWrites() const {
        Writes writes;
        // Each write record is turned into a (register, value) pair so that results compare
        // directly against Writes literals.
        for (const auto& w : Sim().Writes()) writes.push_back({w.reg, w.value});
        return writes;
    }
    // Both logs are emptied: the camera's packet log and the CCD family's register-write log.
    // Otherwise writes made while the model was built would be mixed into the step under test.
    void Clear() {
        m_camera->ClearCalls();
        Sim().ClearWrites();
    }
    // The first bytes of every packet sent since the last Clear.
    std::vector<Packet> Packets(size_t bytes) const {
        // Each packet is cut to its first `bytes` bytes, so every packet sent must be at least
        // that long. This lets a table row compare only the header and value bytes.
        std::vector<Packet> packets;
        for (const dv::sim::SimPacket& p : m_camera->SentPackets())
            packets.push_back(Packet(p.begin(), p.begin() + static_cast<long>(bytes)));
        return packets;
    }
    // FPGA writes to registers 0-3.
    Writes ByteCountWrites() const {
        // Registers 0-3 carry the byte count one byte each, low byte first. For example, {0,
        // 0x00}, {1, 0x50}, {2, 0x05}, {3, 0} stands for 0x055000 = 348160.
        Writes writes;
        for (const auto& w : FpgaWrites())
            if (w.first <= 3) writes.push_back(w);
        return writes;
    }
};

// ---- the register writers ----------------------------------------------------------------------

TEST_F(NoxCcd, TimingWriterPacketsAndShadow) {
    auto m = Make<CModel56Sdk>(56);
    int value = -1;
    // Reading a register that was never written succeeds and gives 0.
    ASSERT_EQ(m->ReadTimingRegister(300, &value), 1);
    EXPECT_EQ(value, 0);  // never written
    Clear();
    // 4194303 is 0x3FFFFF. The packet keeps only what fits, but the read-back at 129 returns the
    // whole argument.
    EXPECT_EQ(m->WriteTimingRegister(400, 4194303), 1);
    EXPECT_EQ(m->WriteTimingRegister(35, 62), 1);
    // Register 200 lies in 192-255, which the timing reads also refuse, and 1024 is past the top.
    // Both return 0, and only two packets appear at 124.
    EXPECT_EQ(m->WriteTimingRegister(200, 1), 0);
    EXPECT_EQ(m->WriteTimingRegister(1024, 0), 0);
    // For register 35 with value 62, the low address byte 35 is the third byte and 62 × 4 = 248 =
    // 0xF8 is the fourth.
    EXPECT_EQ(Packets(6), (std::vector<Packet>{{4, 32, 0x90, 0xFD, 0xFF, 0xFF}, {4, 16, 35, 0xF8, 0, 0}}));
    Clear();
    ASSERT_EQ(m->ReadTimingRegister(35, &value), 1);
    EXPECT_EQ(value, 62);
    ASSERT_EQ(m->ReadTimingRegister(400, &value), 1);
    EXPECT_EQ(value, 4194303);  // the unmasked argument
    EXPECT_EQ(m->ReadTimingRegister(200, &value), 0);
    // Reads are answered from the shadow and send nothing.
    EXPECT_TRUE(m_camera->SentPackets().empty());
}

TEST_F(NoxCcd, OtherWritersPacketsAndShadow) {
    struct Row {
        int type;
        int reg, value;
        Packet packet;
    };
    // One row per model type and register, with the 8 leading packet bytes each WriteRegister must
    // send. Type 59 is listed for a small, a large and a mid-range address.
    const Row rows[] = {
        {59, 0x12, 0x1A5, {4, 0x20, 0xFE, 0x12, 0, 0xA5, 0, 0}},
        {59, 0x8805, 0x123456, {4, 0x30, 0xFE, 0x05, 0x88, 0x56, 0x34, 0x12}},
        {59, 300, 7, {4, 0x30, 0xFE, 0x2C, 0x01, 7, 0, 0}},
        {60, 0x0154, 0xBEEF, {4, 0x20, 0x01, 0x54, 0xBE, 0xEF, 0, 0}},
        {66, 0x2000, 3, {4, 0x20, 0x20, 0x00, 0, 3, 0, 0}},
        {61, 0x17F, 0x1C3, {4, 2, 0x7F, 0xC3, 0, 0, 0, 0}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(testing::Message() << row.type << " " << row.reg);
        // Every model is held through the common CQVMSdkLib base, so one loop drives all four
        // types.
        std::unique_ptr<CQVMSdkLib> m;
        if (row.type == 59) m = Make<CModel59Sdk>(59);
        if (row.type == 60) m = Make<CModel60Sdk>(60);
        if (row.type == 66) m = Make<CModel66Sdk>(66);
        if (row.type == 61) m = Make<CModel61Sdk>(61);
        Clear();
        // The clock is manual, so the time difference counts exactly the waits the model asked
        // for.
        const DWORD before = m_clock.TimeGetTime();
        EXPECT_EQ(m->WriteRegister(row.reg, row.value), 1);
        EXPECT_EQ(Packets(8), (std::vector<Packet>{row.packet}));
        const DWORD waited = m_clock.TimeGetTime() - before;
        // Each type waits a different time after a write: type 61 waits 1 ms, type 59 does not
        // wait, and types 60 and 66 wait 22 ms.
        EXPECT_EQ(waited, row.type == 61 ? 1u : row.type == 59 ? 0u : 22u);
        int value = -1;
        // The shadow is checked only where a timing read accepts the address: below 1024 and
        // outside 192-255. For example, 0x8805 and 0x2000 are skipped, while 300 and 0x17F are
        // checked.
        if (row.reg < 1024 && (row.reg < 192 || row.reg > 255)) {
            ASSERT_EQ(m->ReadTimingRegister(row.reg, &value), 1);
            EXPECT_EQ(value, row.value);
        }
    }
}

// ---- exposure --------------------------------------------------------------------------------

TEST_F(NoxCcd, Type56ExposureRanges) {
    auto m = Make<CModel56Sdk>(56);
    // Type 56 starts with an exposure of 64.
    EXPECT_EQ(m->GetExposure(), 64);
    Clear();
    // 5 is below the short-mode floor, so 8 is written to both register pairs and read back.
    EXPECT_EQ(m->SetExposure(5), 1);
    EXPECT_EQ(RegisterWrites(), (Writes{{158, 8}, {159, 0}, {161, 8}, {162, 0}}));
    EXPECT_EQ(m->GetExposure(), 8);
    Clear();
    // 2000 switches to the long mode. Registers 154, 157, 160 and 163 change first, and only then
    // is 155 written. The exposure read back is 1074, not 2000.
    EXPECT_EQ(m->SetExposure(2000), 1);
    EXPECT_EQ(RegisterWrites(), (Writes{{154, 1}, {157, 0}, {158, 7}, {159, 0}, {160, 1}, {161, 7},
                                        {162, 0}, {163, 1}, {155, 7}}));
    EXPECT_EQ(m->GetExposure(), 1074);
    Clear();
    EXPECT_EQ(m->SetExposure(1070), 1);  // still long: no switch
    EXPECT_EQ(RegisterWrites(), (Writes{{155, 3}}));
    Clear();
    // Returning to the short mode rewrites the mode registers before the two value pairs 158/159
    // and 161/162.
    EXPECT_EQ(m->SetExposure(100), 1);
    EXPECT_EQ(RegisterWrites(), (Writes{{154, 0}, {155, 7}, {157, 1}, {160, 1}, {163, 0}, {158, 36},
                                        {159, 1}, {161, 36}, {162, 1}}));
    EXPECT_EQ(m->GetExposure(), 100);
}

TEST_F(NoxCcd, ExposuresOfTypes58_59_64_65) {
    auto m65 = Make<CModel65Sdk>(65);
    // Type 65's default exposure is 3. The SetExposure(0) at 202 also ends at 3.
    EXPECT_EQ(m65->GetExposure(), 3);
    Clear();
    EXPECT_EQ(m65->SetExposure(1002), 1);
    const Writes w65 = RegisterWrites();
    ASSERT_EQ(w65.size(), 12u);
    EXPECT_EQ(w65.front(), (std::pair<int, int>{152, 1}));
    EXPECT_EQ(w65.back(), (std::pair<int, int>{155, 2}));
    EXPECT_EQ(m65->SetExposure(0), 1);
    EXPECT_EQ(m65->GetExposure(), 3);

    auto m58 = Make<CModel58Sdk>(58);
    Clear();
    // 5000 goes past the long range of type 58. Only the mode registers are written, and the
    // exposure is held at 1070.
    EXPECT_EQ(m58->SetExposure(5000), 1);
    EXPECT_EQ(RegisterWrites(), (Writes{{152, 1}, {154, 1}, {157, 1}, {160, 1}, {163, 1}}));
    EXPECT_EQ(m58->GetExposure(), 1070);
    Clear();
    // 1069 is just under 1070, so type 58 goes back to the short mode and writes both value pairs.
    EXPECT_EQ(m58->SetExposure(1069), 1);
    EXPECT_EQ(RegisterWrites(), (Writes{{152, 1}, {154, 0}, {157, 1}, {160, 0}, {163, 0}, {158, 45},
                                        {159, 16}, {161, 45}, {162, 16}}));

    auto m64 = Make<CModel64Sdk>(64);
    Clear();
    // Type 64 raises 0 to 2.
    EXPECT_EQ(m64->SetExposure(0), 1);
    EXPECT_EQ(RegisterWrites(), (Writes{{158, 2}, {159, 0}, {161, 2}, {162, 0}}));
    EXPECT_EQ(m64->GetExposure(), 2);

    auto m59 = Make<CModel59Sdk>(59);
    // No Clear has been called since type 64's step, so these packets are the ones sent while type
    // 59 was being made.
    EXPECT_EQ(m_camera->SentPackets().empty(), false);
    EXPECT_EQ(m59->GetExposure(), 64);
    EXPECT_EQ(Sim().CameraRegister(160), 182);
    EXPECT_EQ(Sim().CameraRegister(161), 147);
    // Both 1014 and 2000 give the same writes and the same read-back, so type 59 stops at 1014.
    for (int value : {1014, 2000}) {
        Clear();
        EXPECT_EQ(m59->SetExposure(value), 1);
        EXPECT_EQ(RegisterWrites(), (Writes{{160, 0}, {161, 144}}));
        EXPECT_EQ(m59->GetExposure(), 1014);
    }
}

TEST_F(NoxCcd, Type61ExposureFollowsTheFrameLength) {
    auto m = Make<CModel61Sdk>(61);
    // The existing comment gives the frame length as 0 + 1048 + 92 = 1140.
    EXPECT_EQ(m->GetFrameLines(), 1140);  // the full window: 0 + 1048 + 92
    Clear();
    EXPECT_EQ(m->SetExposure(64), 1);
    // Registers 124/125 carry the frame length, 116 + 4·256 = 1140. Registers 8/9 carry 1140 − 64
    // = 1076 = 52 + 4·256.
    EXPECT_EQ(RegisterWrites(), (Writes{{124, 116}, {125, 4}, {8, 52}, {9, 4}}));
    Clear();
    EXPECT_EQ(m->SetExposure(2000), 1);
    // 2000 is longer than the frame. The frame is stretched to 2000 = 208 + 7·256, with the high
    // byte written first, and registers 8/9 drop to 0.
    EXPECT_EQ(RegisterWrites(), (Writes{{125, 7}, {124, 208}, {8, 0}, {9, 0}}));
    EXPECT_EQ(m->GetExposure(), 2000);
}

// ---- gain ------------------------------------------------------------------------------------

TEST_F(NoxCcd, TimingGainsKeepTenBits) {
    auto m = Make<CModel64Sdk>(64);
    EXPECT_EQ(m->GetGain(), 512);
    Clear();
    EXPECT_EQ(m->SetGain(512), 1);
    EXPECT_EQ(m->SetGain(1024), 1);
    EXPECT_EQ(m->SetGain(1023), 1);
    // Register 7 takes gain >> 6 and register 6 takes gain & 63. So 512 gives 0 and 8, 1023 gives
    // 63 and 15, and 1024 keeps ten bits and becomes 0, 0.
    EXPECT_EQ(RegisterWrites(), (Writes{{6, 0}, {7, 8}, {6, 0}, {7, 0}, {6, 63}, {7, 15}}));
    EXPECT_EQ(m->GetGain(), 1023);
    EXPECT_EQ(m->SetGain(1024), 1);
    EXPECT_EQ(m->GetGain(), 0);

    auto m59 = Make<CModel59Sdk>(59);
    Clear();
    EXPECT_EQ(m59->SetGain(0x2FF), 1);
    // Type 59 splits the gain into a low byte (0xFF) and a high byte (2).
    EXPECT_EQ(RegisterWrites(), (Writes{{2, 0xFF}, {3, 2}}));
    EXPECT_EQ(m59->GetGain(), 0x2FF);

    auto m60 = Make<CModel60Sdk>(60);
    EXPECT_EQ(m60->GetGain(), 310);
    EXPECT_EQ(m60->GetExposure(), 2);
    Clear();
    EXPECT_EQ(m60->SetGain(2000), 1);
    EXPECT_EQ(m60->SetExposure(600), 1);
    // Type 60 sends the whole 2000 to register 4, while the gain read back at 273 keeps ten bits:
    // 976.
    EXPECT_EQ(RegisterWrites(), (Writes{{4, 2000}, {154, 524}}));
    EXPECT_EQ(m60->GetGain(), 2000 % 1024);
}

TEST_F(NoxCcd, Type61GainTable) {
    // Spot values of the static gain table, looked up by index.
    const std::pair<int, int> checks[] = {{0, 4096}, {1, 3956}, {29, 1504}, {30, 2899}, {119, 533}};
    for (const auto& c : checks) EXPECT_EQ(CModel61Sdk::GainWord(c.first), c.second) << c.first;
    // Each group of thirty starts at entry 10 of the group before.
    for (int k = 1; k < 4; ++k) EXPECT_EQ(CModel61Sdk::GainWord(30 * k), CModel61Sdk::GainWord(30 * (k - 1) + 10));

    auto m = Make<CModel61Sdk>(61);
    EXPECT_EQ(m->GetGain(), 119);  // the constructor's 512
    Clear();
    // 512 lands on entry 119, whose word 533 = 2·256 + 21 goes out low byte, then high byte, then
    // 63 to register 30.
    EXPECT_EQ(m->SetGain(512), 1);
    EXPECT_EQ(RegisterWrites(), (Writes{{28, 21}, {29, 2}, {30, 63}}));
    EXPECT_EQ(m->SetGain(0), 1);
    // Entry 0 is 4096, so its high byte is 4096 >> 8 = 16.
    EXPECT_EQ(Sim().CameraRegister(29), 16);
    // A gain whose writes fail is reported (it is still stored).
    m_camera->Unplug();
    EXPECT_EQ(m->SetGain(30), 0);
    EXPECT_EQ(m->GetGain(), 30);
}

// ---- trigger ---------------------------------------------------------------------------------

TEST_F(NoxCcd, TimingTriggerFromTheShadow) {
    // Making type 57 selects it, and the selection leaves registers 32 and 33 in the trigger-off
    // state read below.
    auto m = Make<CModel57Sdk>(57);
    int r32 = 0, r33 = 0;
    m->ReadTimingRegister(32, &r32);
    m->ReadTimingRegister(33, &r33);
    EXPECT_EQ(r32, 27);  // selection leaves the trigger off
    EXPECT_EQ(r33, 1);
    struct Row {
        int mode;
        Writes timing;
        int fpga11;
    };
    // Mode 1 writes 11 and 28 to registers 32/33 and sets FPGA 11 to 1. Modes 0 and 2 both write
    // the off pair 27 and 1. Of those, only mode 2 sets FPGA 11 to 1.
    const Row rows[] = {{1, {{32, 11}, {33, 28}}, 1}, {0, {{32, 27}, {33, 1}}, 0}, {2, {{32, 27}, {33, 1}}, 1}};
    for (const Row& row : rows) {
        SCOPED_TRACE(row.mode);
        Clear();
        EXPECT_EQ(m->SetTriggerMode(row.mode, 0), 1);
        EXPECT_EQ(RegisterWrites(), row.timing);
        EXPECT_EQ(FpgaWrites(), (Writes{{11, row.fpga11}}));
    }
    m_camera->Unplug();
    // Once unplugged, the trigger writes fail and 0 is returned.
    EXPECT_EQ(m->SetTriggerMode(1, 0), 0);
}

TEST_F(NoxCcd, TriggersOfTypes59_60_61_65) {
    auto m65 = Make<CModel65Sdk>(65);
    Clear();
    EXPECT_EQ(m65->SetTriggerMode(1, 0), 1);
    // Type 65 writes FPGA 11 twice and sends two register writes.
    EXPECT_EQ(FpgaWrites(), (Writes{{11, 1}, {11, 1}}));
    EXPECT_EQ(RegisterWrites().size(), 2u);
    m_camera->Unplug();
    EXPECT_EQ(m65->SetTriggerMode(1, 0), 0);

    auto m66 = Make<CModel66Sdk>(66);
    Clear();
    EXPECT_EQ(m66->SetTriggerMode(1, 0), 1);
    EXPECT_EQ(FpgaWrites(), (Writes{{11, 1}}));
    // Type 66 puts the trigger both in FPGA 11 and in camera register 11.
    EXPECT_EQ(RegisterWrites(), (Writes{{11, 1}}));

    auto m61 = Make<CModel61Sdk>(61);
    Clear();
    EXPECT_EQ(m61->SetTriggerMode(1, 0), 1);
    EXPECT_EQ(m61->SetTriggerMode(0, 0), 1);
    // Type 61 uses only FPGA 11: 37 for mode 1 and 0 for mode 0, with no register writes.
    EXPECT_EQ(FpgaWrites(), (Writes{{11, 37}, {11, 0}}));
    EXPECT_TRUE(RegisterWrites().empty());
}

// ---- windows ---------------------------------------------------------------------------------

TEST_F(NoxCcd, TimingWindowsByteCounts) {
    auto m56 = Make<CModel56Sdk>(56);
    // Before any window is set, the transfer is the full picture: 1360 × 1024.
    EXPECT_EQ(m56->GetProgrammedTransfer(), 1360 * 1024);
    Clear();
    // Binning 2 writes 9 to register 54 and keeps a quarter of the lines: 1024 / 4 = 256. The byte
    // count is 1360 × 256 = 348160 = 0x055000.
    EXPECT_EQ(m56->SetCaptureWindow(0, 0, 1360, 1024, 2), 0);
    EXPECT_EQ(RegisterWrites(), (Writes{{54, 9}}));
    EXPECT_EQ(m56->GetPictureLines(), 256);
    EXPECT_EQ(ByteCountWrites(), (Writes{{0, 0x00}, {1, 0x50}, {2, 0x05}, {3, 0x00}}));
    EXPECT_EQ(m56->GetProgrammedTransfer(), 348160);
    EXPECT_EQ(m56->GetSecondPair(), 0);

    auto m64 = Make<CModel64Sdk>(64);
    Clear();
    const DWORD before = m_clock.TimeGetTime();
    EXPECT_EQ(m64->SetCaptureWindow(0, 0, 1600, 1200, 2), 0);
    // The five byte-count writes below wait 5 ms each, plus 23 ms more.
    EXPECT_EQ(m_clock.TimeGetTime() - before, 5u * 5 + 23);
    EXPECT_EQ(m64->GetPictureLines(), 300);
    // 1600 × 300 = 480000 is rounded up to a multiple of 1024: 469 × 1024 = 480256 = 0x075400.
    // FPGA 3 is written 2 and then 0.
    EXPECT_EQ(m64->GetProgrammedTransfer(), 480256);
    EXPECT_EQ(ByteCountWrites(), (Writes{{0, 0x00}, {1, 0x54}, {2, 0x07}, {3, 2}, {3, 0}}));
    EXPECT_EQ(m64->GetSecondPair(), 0);
    EXPECT_EQ(m64->SetCaptureWindow(0, 0, 1600, 1200, 0), 0);
    // The full 8-bit window (1,920,000 bytes) keeps the second pair at 0. Doubling it to 16-bit at
    // 369 sets the second pair to 1.
    EXPECT_EQ(m64->GetSecondPair(), 0);  // 1,920,000 bytes
    m64->SetBitMode16(1);
    EXPECT_EQ(m64->SetCaptureWindow(0, 0, 1600, 1200, 0), 0);
    EXPECT_EQ(m64->GetSecondPair(), 1);

    auto m65 = Make<CModel65Sdk>(65);
    EXPECT_EQ(m65->SetCaptureWindow(0, 0, 1278, 959, 0), 0);
    // Type 65 programmes its byte count without rounding.
    EXPECT_EQ(m65->GetProgrammedTransfer(), 1278 * 959);  // not rounded
    auto m58 = Make<CModel58Sdk>(58);
    EXPECT_EQ(m58->SetCaptureWindow(0, 0, 1358, 1023, 0), 0);
    // Type 58 rounds its count to a multiple of 1024, like types 56 and 64.
    EXPECT_EQ(m58->GetProgrammedTransfer(), m58->GetTransferBytes());
    EXPECT_EQ(m58->GetTransferBytes() % 1024, 0);
}

TEST_F(NoxCcd, WindowsRefusedAndFixed) {
    auto m60 = Make<CModel60Sdk>(60);
    Clear();
    // Each of these four windows is refused with 1 before anything is sent: wider than 656,
    // binning 4, a negative x, and a width of 3.
    EXPECT_EQ(m60->SetCaptureWindow(0, 0, 660, 494, 0), 1);
    EXPECT_EQ(m60->SetCaptureWindow(0, 0, 656, 494, 4), 1);
    EXPECT_EQ(m60->SetCaptureWindow(-1, 0, 100, 100, 0), 1);
    EXPECT_EQ(m60->SetCaptureWindow(0, 0, 3, 100, 0), 1);
    EXPECT_TRUE(m_camera->SentPackets().empty());
    EXPECT_EQ(m60->SetCaptureWindow(0, 0, 656, 494, 2), 0);
    // With binning 2, 494 / 4 = 123.5 is cut down to 123. FPGA 32 = 1 is the last write.
    EXPECT_EQ(m60->GetPictureLines(), 123);
    EXPECT_EQ(FpgaWrites().back(), (std::pair<int, int>{32, 1}));

    auto m59 = Make<CModel59Sdk>(59);
    // An oversized window is clamped to the full 2560 × 2008 instead of being refused. 2560 × 2008
    // = 5140480 is already 5020 × 1024.
    EXPECT_EQ(m59->SetCaptureWindow(0, 0, 3000, 3000, 0), 0);
    EXPECT_EQ(m59->GetPictureWidth(), 2560);
    EXPECT_EQ(m59->GetPictureLines(), 2008);
    EXPECT_EQ(m59->GetProgrammedTransfer(), 5140480);
    EXPECT_EQ(m59->GetSecondPair(), 1);
    EXPECT_EQ(m59->SetCaptureWindow(0, 0, 100, 100, 2), 0);  // no quarter lines
    EXPECT_EQ(m59->GetPictureLines(), 2008);

    auto m66 = Make<CModel66Sdk>(66);
    EXPECT_EQ(m66->SetCaptureWindow(0, 0, 2000, 2058, 2), 0);
    EXPECT_EQ(m66->GetPictureWidth(), 2000);
    EXPECT_EQ(m66->GetPictureLines(), 514);
    // Type 66 counts whole sensor lines of 2456 even for a picture 2000 wide. 2058 / 4 = 514.5
    // gives 514 lines.
    EXPECT_EQ(m66->GetUsedBytes(), 2456 * 514);

    auto m61 = Make<CModel61Sdk>(61);
    Clear();
    // Type 61 refuses binning 1, and it refuses a full-width window that is moved down by one
    // line.
    EXPECT_EQ(m61->SetCaptureWindow(0, 0, 640, 480, 1), 1);
    EXPECT_EQ(m61->SetCaptureWindow(0, 1, 1328, 1048, 0), 1);
    EXPECT_TRUE(m_camera->SentPackets().empty());
}

TEST_F(NoxCcd, Type61WindowRegisters) {
    auto m = Make<CModel61Sdk>(61);
    // The version read from the FPGA when the model was made.
    EXPECT_EQ(m->GetFpgaVersion(), 787742u);
    Clear();
    // 640 × 480 at (8, 4) shortens the frame from 1140 to 576 lines.
    EXPECT_EQ(m->SetCaptureWindow(8, 4, 640, 480, 0), 0);
    EXPECT_EQ(m->GetFrameLines(), 576);
    const Writes all = RegisterWrites();
    ASSERT_GE(all.size(), 9u);
    const Writes window(all.begin(), all.begin() + 9);
    // Among these, 640 = 2·256 + 128 goes to registers 25/26.
    EXPECT_EQ(window, (Writes{{1, 2}, {126, 128}, {127, 60}, {25, 128}, {26, 2}, {27, 30}, {22, 8},
                              {23, 64}, {24, 0}}));
    const int bytes = m->GetTransferBytes();
    EXPECT_EQ(bytes, 640 * 480);
    // The byte count 307200 comes first, then the window registers 32-40 with 640 (128, 2) and 480
    // (224, 1), and last FPGA 32 = 1.
    EXPECT_EQ(FpgaWrites(), (Writes{{0, bytes & 0xFF}, {1, bytes >> 8 & 0xFF}, {2, bytes >> 16 & 0xFF},
                                    {3, 0}, {32, 0}, {33, 46}, {34, 0}, {35, 22}, {36, 0},
                                    {37, 128}, {38, 2}, {39, 224}, {40, 1}, {32, 1}}));
    // The exposure follows the new frame length.
    EXPECT_EQ(Sim().CameraRegister(124) | Sim().CameraRegister(125) << 8, 576);

    // An older FPGA gets the other offset.
    m_camera->SetFpgaRegister(31, 29);
    // Selecting again reads the version anew, so the changed FPGA register 31 is taken into
    // account.
    ASSERT_EQ(m->SelectDevice(0), 0);
    EXPECT_EQ(m->GetFpgaVersion(), 787741u);
    Clear();
    EXPECT_EQ(m->SetCaptureWindow(8, 4, 640, 480, 0), 0);
    EXPECT_EQ(m_camera->FpgaRegister(33), 148);
}

TEST_F(NoxCcd, WindowWhileCapturingSendsNoByteCount) {
    auto m = Make<CModel56Sdk>(56);
    ASSERT_EQ(m->StartCapture(), 0);
    Clear();
    // While capturing, the window call returns USB2_RUNNING. No byte count is written and the
    // programmed transfer stays at the full picture.
    EXPECT_EQ(m->SetCaptureWindow(0, 0, 1360, 1024, 2), USB2_RUNNING);
    EXPECT_TRUE(ByteCountWrites().empty());
    EXPECT_EQ(m->GetProgrammedTransfer(), 1360 * 1024);
    EXPECT_EQ(m->StopCapture(), 0);
}

// ---- clock, mirror, depth, selection ------------------------------------------------------------

TEST_F(NoxCcd, ClockReadBackAndRerun) {
    auto m56 = Make<CModel56Sdk>(56);
    Clear();
    // Clock selection 2 appears as 3 in FPGA 15 for type 56, yet GetClock reports 2.
    EXPECT_EQ(m56->SetClock(2), 1);
    EXPECT_EQ(m_camera->FpgaRegister(15), 3);
    unsigned char selection = 9;
    EXPECT_EQ(m56->GetClock(&selection), 1);
    EXPECT_EQ(selection, 2);
    const Writes w = RegisterWrites();
    EXPECT_EQ(w.front(), (std::pair<int, int>{32, 0}));
    // After the write to register 32, the whole programme is sent again for the new clock, and
    // nothing is left pending.
    EXPECT_EQ(w.size(), 1u + 665);  // register 32, then the programme with clock 2
    EXPECT_EQ(m56->GetProgramPending(), 0);

    auto m61 = Make<CModel61Sdk>(61);
    EXPECT_EQ(m61->SetClock(2), 1);
    // Type 61 stores the selection itself in FPGA 15.
    EXPECT_EQ(m_camera->FpgaRegister(15), 2);
    EXPECT_EQ(m61->GetClock(&selection), 1);
    EXPECT_EQ(selection, 2);
    m_camera->Unplug();
    // Unplugged, type 61's GetClock fails, so it reads the clock from the camera.
    EXPECT_EQ(m61->GetClock(&selection), 0);

    auto m60 = Make<CModel60Sdk>(60);
    EXPECT_EQ(m60->SetClock(0), 1);
    // Type 60 ends with FPGA 15 = 3 even for selection 0, and GetClock reports 3.
    EXPECT_EQ(m_camera->FpgaRegister(15), 3);
    EXPECT_EQ(m60->GetClock(&selection), 1);
    EXPECT_EQ(selection, 3);
}

// Type 60's selection changes the clock (FPGA 15 = 3 and its defaults), then applies the
// defaults once more; each of its register writes waits 22 ms.
TEST_F(NoxCcd, Type60SelectionAppliesItsDefaultsTwice) {
    auto m = Make<CModel60Sdk>(60);
    Clear();
    const DWORD before = m_clock.TimeGetTime();
    ASSERT_EQ(m->SelectDevice(0), 0);
    // Its defaults, gain 310 and exposure 2, are written twice, then register 11 is cleared.
    EXPECT_EQ(RegisterWrites(), (Writes{{4, 310}, {154, 2}, {4, 310}, {154, 2}, {11, 0}}));
    const Writes fpga = FpgaWrites();
    ASSERT_GE(fpga.size(), 2u);
    EXPECT_EQ(fpga[1], (std::pair<int, int>{15, 3}));  // after the opening's FPGA 14 = 0
    EXPECT_EQ(Writes(fpga.end() - 2, fpga.end()), (Writes{{32, 1}, {11, 0}}));
    // Five register writes at 22 ms each, plus 4 × 5 ms for the byte count, as in
    // SelectionAsTheCameraSeesIt.
    EXPECT_EQ(m_clock.TimeGetTime() - before, 5u * 22 + 4 * 5);
}

TEST_F(NoxCcd, MirrorsAreFlagsAndDepthGoesToFpga14) {
    auto m = Make<CModel58Sdk>(58);
    Clear();
    // Mirror settings are only stored as flags: 5 becomes 1, and nothing is sent.
    EXPECT_EQ(m->SetMirrorH(5), 0);
    EXPECT_EQ(m->SetMirrorV(1), 0);
    EXPECT_EQ(m->GetMirrorH(), 1);
    EXPECT_EQ(m->GetMirrorV(), 1);
    EXPECT_TRUE(m_camera->SentPackets().empty());
    EXPECT_EQ(m->SetBitMode16(1), 1);
    EXPECT_EQ(m_camera->FpgaRegister(14), 1);

    auto m61 = Make<CModel61Sdk>(61);
    EXPECT_EQ(m61->SetBitMode16(1), 1);
    // Type 61 keeps 4 in FPGA 14 and uses bit 0 for the depth.
    EXPECT_EQ(m_camera->FpgaRegister(14), 5);
    EXPECT_EQ(m61->SetBitMode16(0), 1);
    EXPECT_EQ(m_camera->FpgaRegister(14), 4);
}

TEST_F(NoxCcd, ProgrammesRunWhenDue) {
    // Counts the writes to register 35 since the last Clear. A programme run writes it once.
    auto count35 = [this] {
        const Writes writes = RegisterWrites();
        return std::count_if(writes.begin(), writes.end(), [](const auto& w) { return w.first == 35; });
    };
    auto m58 = Make<CModel58Sdk>(58);
    Clear();
    ASSERT_EQ(m58->SelectDevice(0), 0);
    // Reselecting the same device with nothing pending sends no programme.
    EXPECT_EQ(count35(), 0);  // same device, nothing pending
    auto second = m_bus.AddCamera(58, 1);
    // Another device number makes the programme due, and it runs on the second camera.
    ASSERT_EQ(m58->SelectDevice(1), 0);
    EXPECT_EQ(second->SentPackets().size() > 300, true);
    Clear();
    ASSERT_EQ(m58->SelectDevice(0), 0);
    // Going back to device 0 is another change of device number, so the programme runs there
    // again.
    EXPECT_EQ(count35(), 1);

    auto m64 = Make<CModel64Sdk>(64);
    Clear();
    ASSERT_EQ(m64->SelectDevice(0), 0);
    // Type 64 runs its programme on every selection, even for the same device.
    EXPECT_EQ(count35(), 1);  // its selection always makes it due
}

// What the camera receives of a selection: after the opening, the programme's first packet and its writes, then the
// window's binning register and byte count. The only waits are the programme's and the byte
// count's. Type 59 runs its programme only when due: another device number makes it due.
TEST_F(NoxCcd, SelectionAsTheCameraSeesIt) {
    struct Row {
        int type;
        Packet first;   // the first packet of the selection
        size_t writes;  // register writes before the byte count
        DWORD waitMs;
    };
    // Rows give each type's first packet after the opening, its register writes before the byte
    // count, and the total wait.
    const Row rows[] = {
        {56, {37, 6, 17}, 663 + 1, 40 + 4 * 5},
        {65, {4, 16, 32, 0, 0, 0}, 653 + 1, 40 + 4 * 5},
        {59, {4, 0x20, 0xFE, 128, 0, 9}, 388, 60 + 4 * 5},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.type);
        std::unique_ptr<CQVMSdkLib> m;
        if (row.type == 56) m = Make<CModel56Sdk>(56);
        if (row.type == 65) m = Make<CModel65Sdk>(65);
        if (row.type == 59) {
            m = Make<CModel59Sdk>(59);
            // Failing to open device 1 changes the device number, so the next selection of device
            // 0 is due.
            ASSERT_EQ(m->SelectDevice(1), USB2_OPEN_FAILED);  // no camera there
        }
        Clear();
        const DWORD before = m_clock.TimeGetTime();
        ASSERT_EQ(m->SelectDevice(0), 0);
        EXPECT_EQ(m_clock.TimeGetTime() - before, row.waitMs);
        // The opening's 8-bit switch ([10, 1] and FPGA 14 = 0) comes first.
        const std::vector<Packet> packets = Packets(row.first.size());
        ASSERT_GE(packets.size(), 3u);
        EXPECT_EQ(packets[0][0], 10);
        EXPECT_EQ(Packet(packets[1].begin(), packets[1].begin() + 3), (Packet{37, 14, 0}));
        EXPECT_EQ(packets[2], row.first);
        size_t writes = 0;
        // Counts command-4 packets up to the first FPGA write to register 0, where the byte count
        // starts.
        for (const Packet& p : Packets(2)) {
            if (p[0] == 37 && p[1] == 0) break;  // the byte count
            writes += p[0] == 4;
        }
        EXPECT_EQ(writes, row.writes);
    }
}

// After a programme the shadow holds what the camera holds for every register the programme
// wrote below 1024, except 192-255, which the timing reads refuse.
TEST_F(NoxCcd, ShadowAfterAProgramme) {
    for (int type : {56, 59, 65}) {
        SCOPED_TRACE(type);
        std::unique_ptr<CQVMSdkLib> m;
        if (type == 56) m = Make<CModel56Sdk>(56);
        if (type == 59) m = Make<CModel59Sdk>(59);
        if (type == 65) m = Make<CModel65Sdk>(65);
        int checked = 0, refused = 0;
        // No Clear is called, so the writes checked include the programme sent while the model was
        // made.
        for (const auto& w : RegisterWrites()) {
            int value = -1;
            if (w.first >= 1024) continue;
            if (w.first >= 192 && w.first <= 255) {
                refused += m->ReadTimingRegister(w.first, &value) == 0;
                continue;
            }
            ASSERT_EQ(m->ReadTimingRegister(w.first, &value), 1);
            EXPECT_EQ(value, Sim().CameraRegister(w.first)) << w.first;
            ++checked;
        }
        // Type 59 refuses 64 reads, the size of the range 192-255.
        EXPECT_GT(checked, 190);
        if (type == 59) {
            EXPECT_EQ(refused, 64);
        }
    }
}

TEST_F(NoxCcd, Type57CalibrationWithAndWithoutTag) {
    // Without the tag its writes are type 56's.
    auto m56 = Make<CModel56Sdk>(56);
    Clear();
    ASSERT_EQ(m56->SelectDevice(0), 0);
    const Writes of56 = RegisterWrites();
    auto m57 = Make<CModel57Sdk>(57);
    // A zero tag byte makes type 57 skip its calibration.
    m_camera->SetEepromByte(0x1810, 0);
    Clear();
    ASSERT_EQ(m57->SelectDevice(0), 0);
    EXPECT_EQ(RegisterWrites(), of56);

    // With the tag: user bytes 0-8 into registers 16-24, a byte of 64 or more skipped.
    m_camera->SetEepromByte(0x1810, dv::sim::SimUsb2NoxCcd::kTag[0]);
    m_camera->SetEepromByte(0x1803, 200);
    Clear();
    ASSERT_EQ(m57->SelectDevice(0), 0);
    const Writes with = RegisterWrites();
    // User byte 3 (EEPROM 0x1803) is 200, which is 64 or more, so register 19 is skipped. That is
    // why only eight writes are added.
    ASSERT_EQ(with.size(), of56.size() + 8);
    const size_t at = 661;
    EXPECT_EQ(Writes(with.begin() + at, with.begin() + at + 8),
              (Writes{{16, 20}, {17, 21}, {18, 22}, {20, 24}, {21, 25}, {22, 26}, {23, 27}, {24, 28}}));
    // After the calibration, register 32 and then register 24 are written again. So 24 ends at 15,
    // and 19 keeps the programme's 2.
    EXPECT_EQ(with[at + 8], (std::pair<int, int>{32, 11}));
    EXPECT_EQ(with[at + 9], (std::pair<int, int>{24, 15}));
    EXPECT_EQ(Sim().CameraRegister(24), 15);
    EXPECT_EQ(Sim().CameraRegister(19), 2);
}

TEST_F(NoxCcd, AbsentCameraIsNotSelected) {
    auto m = Make<CModel56Sdk>(56);
    m_camera->Unplug();
    Clear();
    EXPECT_EQ(m->SelectDevice(0), USB2_OPEN_FAILED);
    EXPECT_EQ(m->SelectDevice(9), USB2_BAD_DEVICE_NUMBER);
    // The write to the unplugged camera fails, and this model keeps its old gain of 512, unlike
    // type 61 at 292.
    EXPECT_EQ(m->SetGain(100), 0);
    EXPECT_EQ(m->GetGain(), 512);
}

// ---- streams through the camera record -------------------------------------------------------

TEST_F(NoxCcd, EveryTypeStreamsThroughTheRecord) {
    struct Row {
        int type;
        int width, height;  // the picture
        int lineSamples;    // of the frames the camera sends
        bool both;          // 8-bit and 16-bit samples, else 8-bit only
    };
    const Row rows[] = {
        {56, 1360, 1024, 1360, true}, {61, 640, 480, 640, true},    {57, 1360, 1024, 1360, false},
        {58, 1360, 1024, 1360, false}, {59, 2560, 2008, 2560, false}, {60, 656, 494, 656, false},
        {64, 1600, 1200, 1600, false}, {65, 1280, 960, 1280, false},  {66, 2456, 2058, 2456, false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.type);
        // Replacing m_camera points Sim() and the packet helpers at the new camera.
        m_camera = m_bus.AddCamera(row.type, 0);
        CCameraUnit unit;
        ASSERT_EQ(unit.CreateCamera(row.type), 1);
        if (row.type == 61) {
            // Type 61 is first set to a 640 × 480 output.
            ASSERT_EQ(unit.SetOutputSize(0, 0, row.width, row.height, 0, 0, GUID{}), 0);
        }
        for (int sixteen : {0, 1}) {
            if (sixteen && !row.both) break;
            SCOPED_TRACE(sixteen);
            ASSERT_EQ(unit.SetBitMode16(sixteen), 1);
            // One byte per sample, or two in 16-bit mode.
            std::vector<unsigned char> picture(static_cast<size_t>(row.width) * row.height * (sixteen ? 2 : 1));
            EXPECT_EQ(noxtest::StreamFrames(unit, picture.data(), 3), 3);
            EXPECT_EQ(Sim().Readout().pictureWidth, row.lineSamples);
            EXPECT_EQ(Sim().Readout().lines, row.height);
            const auto [low, high] = std::minmax_element(picture.begin(), picture.end());
            // A spread of more than 40 shows that real frame data reached the buffer.
            EXPECT_GT(*high - *low, 40) << "a uniform picture";
        }
    }
}

}  // namespace
