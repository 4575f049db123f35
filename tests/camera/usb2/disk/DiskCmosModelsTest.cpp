// The CMOS disk-class models (types 3..6) against the simulated disks: the access path chosen by
// the identification word, verified writes, gain, exposure and colour-gain registers and what is
// kept, windows, mirrors, type 4's clock, type 6's start and the output rows of types 5 and 6.
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "DiskSimFixture.h"
#include "camera/usb2/disk/DiskCmosModels.h"

using dv::sim::SimDiskCamera;
using dv::sim::SimDiskSector;

namespace {

// Any type other than 3, 4 or 5 builds the type 6 model.
std::unique_ptr<CDiskCmosModelSdk> MakeModel(int type) {
    switch (type) {
    case 3: return std::make_unique<CModel03Sdk>();
    case 4: return std::make_unique<CModel04Sdk>();
    case 5: return std::make_unique<CModel05Sdk>();
    default: return std::make_unique<CModel06Sdk>();
    }
}

// Counts commands by their first byte. The tests below count command 33, the read-back.
int CountCommands(const std::vector<SimDiskSector>& commands, int command) {
    int n = 0;
    for (const SimDiskSector& c : commands) n += c[0] == command;
    return n;
}

class DiskCmos : public DiskSimFixture {
protected:
    // A camera of the type on drive 1 whose register 0 holds `word`, and its model opened on it.
    std::unique_ptr<CDiskCmosModelSdk> Open(int type, int word) {
        // The word is set before the model is built, so the model's constructor sees it. The log
        // is cleared last so that a test sees only its own commands.
        m_camera = AddCamera(type, 1);
        m_camera->SetIdentificationWord(static_cast<uint16_t>(word));
        auto model = MakeModel(type);
        EXPECT_TRUE(model->IsDriveOpen());
        m_camera->ClearCommands();
        return model;
    }
    // Set by each Open, and replaced when a test opens again after removing drive 1.
    std::shared_ptr<SimDiskCamera> m_camera;
};

TEST_F(DiskCmos, TheIdentificationWordChoosesTheAccessPath) {
    struct Case {
        int type, word;
        bool identified;
    };
    // Type 4 with word 0 counts as unidentified, like types 3, 5 and 6 without their words.
    for (const Case c : {Case{3, 0x1801, true}, Case{3, 0, false}, Case{5, 0x2C01, true},
                         Case{5, 0x1234, false}, Case{6, 0x2E00, true}, Case{6, 0, false},
                         Case{4, 0, false}}) {
        SCOPED_TRACE(testing::Message() << c.type << " " << c.word);
        auto model = Open(c.type, c.word);
        EXPECT_EQ(model->Identified(), c.identified);
        m_camera->SetRegisterByte(0x40, 0x12);
        m_camera->SetRegisterByte(0x41, 0x34);
        int value = 0;
        // Register 0x40 is preset as the bytes 0x12 and 0x34, so every path that reads must
        // assemble 0x1234.
        const int read = model->ReadRegister(0x40, &value);
        const auto commands = m_camera->Commands();
        if (c.identified) {
            EXPECT_EQ(read, 1);
            EXPECT_EQ(value, 0x1234);
            ASSERT_EQ(commands.size(), 1u) << "one 16-bit read command";
            EXPECT_EQ(commands[0][1], 0);
        } else if (c.type == 3 || c.type == 4) {
            EXPECT_EQ(read, 1);
            EXPECT_EQ(value, 0x1234);
            EXPECT_EQ(commands.size(), 2u) << "two 8-bit reads";
        } else {
            EXPECT_EQ(read, 0) << "types 5 and 6 read nothing without their word";
            EXPECT_TRUE(commands.empty());
        }
        m_camera->ClearCommands();
        EXPECT_EQ(model->WriteRegister(0x50, 0x0A0B), 1);
        // Only unidentified types 3 and 4 split 0x0A0B into byte writes at 0x50 and 0x51. Every
        // other case, including unidentified types 5 and 6, writes one word, which shows in
        // RegisterWrites with 0x10000 added.
        const bool bytePairs = !c.identified && (c.type == 3 || c.type == 4);
        EXPECT_EQ(RegisterWrites(m_camera->Commands()),
                  bytePairs ? (Writes{{0x50, 0x0A}, {0x51, 0x0B}}) : (Writes{{0x50, 0x0A0B | 0x10000}}));
        model.reset();
        m_bus.RemoveDrive(1);
    }
}

TEST_F(DiskCmos, GainExposureAndColourGainWrites) {
    struct Case {
        int type, word;
        const char* what;
        int reg, value;
        Writes writes;
    };
    // Type 4 turns gain 200 into 0x107F sent as two bytes, and type 6 turns gain 300 into 0x107D
    // in one word. Type 3 keeps 0x20 of gain 0x10020. Type 4 sends exposure 0x12345 as 0x23 and
    // 0x45. Type 3's colour register 0x2D goes to 0x2A and 0x2B without its word, and 200 becomes
    // 127 when identified.
    const Case cases[] = {
        {4, 0, "gain", 0, 200, {{0x305E, 0x10}, {0x305F, 0x7F}}},
        {5, 0x2C01, "gain", 0, 5, {{0x305E, 0x1105 | 0x10000}}},
        {6, 0x2E00, "gain", 0, 300, {{0x305E, 0x107D | 0x10000}}},
        {3, 0x1801, "gain", 0, 0x10020, {{0x35, 0x20 | 0x10000}}},
        {3, 0x1801, "exposure", 0, 0x10000, {{0x09, 1 | 0x10000}}},
        {4, 0, "exposure", 0, 0x12345, {{0x0202, 0x23}, {0x0203, 0x45}}},
        {6, 0x2E00, "colour", 0x3058, 200, {{0x3058, 0x107D | 0x10000}}},
        {5, 0x2C01, "colour", 0x305A, 60, {{0x305A, 0x103C | 0x10000}}},
        {3, 0, "colour", 0x2D, 40, {{0x2A, 0}, {0x2B, 40}}},
        {3, 0x1801, "colour", 0x2D, 200, {{0x2D, 127 | 0x10000}}},
        {4, 0, "colour", 0x2B, 10, {}},  // not a colour register of type 4
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.type << " " << c.what << " " << c.value);
        auto model = Open(c.type, c.word);
        const std::string what = c.what;
        const int result = what == "gain"       ? model->SetGain(c.value)
                           : what == "exposure" ? model->SetExposure(c.value)
                                                : model->SetColorGain(c.reg, c.value);
        // A setting that sends nothing answers 0; every other row answers 1.
        EXPECT_EQ(result, c.writes.empty() ? 0 : 1);
        EXPECT_EQ(RegisterWrites(m_camera->Commands()), c.writes);
        model.reset();
        m_bus.RemoveDrive(1);
    }
}

TEST_F(DiskCmos, WhatTheGettersAnswer) {
    {
        auto model = Open(4, 0);
        model->SetGain(200);
        // Type 4 reads the gain back from the camera, masked with 0x7F, so 200 comes back as 127.
        EXPECT_EQ(model->GetGain(), 127) << "register 0x305E & 0x7F";
        model->SetExposure(0);
        int exposure = 0;
        EXPECT_EQ(model->GetExposure(&exposure), 1);
        // Exposure 0 is kept, and it reads back as 1.
        EXPECT_EQ(exposure, 1);
        model.reset();
        m_bus.RemoveDrive(1);
    }
    for (int type : {5, 6}) {
        SCOPED_TRACE(type);
        auto model = Open(type, 0);  // nothing reads: every answer is a kept value
        int out = -7;
        EXPECT_EQ(model->GetGain(), 0);
        EXPECT_EQ(model->GetExposure(&out), 0);
        EXPECT_EQ(model->ReadColorGain(0x3058, &out), 0);
        EXPECT_EQ(out, -7) << "never set: nothing answered";
        model->SetGain(500);
        model->SetExposure(777);
        model->SetColorGain(0x3058, 200);
        // Gain 500 is kept as 127 by type 5 and as 125 by type 6, and colour gain 200 is kept the
        // same way.
        EXPECT_EQ(model->GetGain(), type == 5 ? 127 : 125);
        EXPECT_EQ(model->GetExposure(&out), 1);
        EXPECT_EQ(out, 777);
        EXPECT_EQ(model->ReadColorGain(0x3058, &out), 1);
        EXPECT_EQ(out, type == 5 ? 127 : 125);
        EXPECT_EQ(model->ReadColorGain(0x305C, &out), 0) << "second green never set";
        model.reset();
        m_bus.RemoveDrive(1);
    }
    auto model = Open(3, 0);
    m_camera->SetRegisterByte(0x2A, 0x01);
    m_camera->SetRegisterByte(0x2B, 0xC5);  // register 0x2D without the word lives at 0x2A
    int out = 0;
    // The bytes 0x01 and 0xC5 come back as 0x45.
    EXPECT_EQ(model->ReadColorGain(0x2D, &out), 1);
    EXPECT_EQ(out, 0x45);
}

TEST_F(DiskCmos, VerifiedWritesReadBackAndGiveUpAfterTenTries) {
    auto model = Open(5, 0x2C01);
    // A verified write answers 0 when the read-back matches. Register 0x3040 ends as 0x8041, the
    // vertical bit added to 0x41.
    EXPECT_EQ(model->SetMirrorV(1), 0);
    auto commands = m_camera->Commands();
    EXPECT_EQ(CountCommands(commands, 33), 1) << "read back once: it matched";
    EXPECT_EQ(m_camera->RegisterWord(0x3040), 0x41 | 0x8000);
    EXPECT_EQ(model->GetMirrorV(), 1);

    m_camera->ClearCommands();
    // With status reads failing, the write and its read-back repeat ten times, 10 ms apart, so
    // nine gaps take at least 90 ms. The call still answers 0.
    m_camera->Faults().failStatusReads = 100;
    const DWORD before = m_clock.TimeGetTime();
    EXPECT_EQ(model->SetMirrorH(1), 0) << "the mirror goes on and answers 0";
    commands = m_camera->Commands();
    EXPECT_EQ(CountCommands(commands, 33), 10);
    EXPECT_EQ(WordWrites(commands).size(), 10u);
    EXPECT_GE(m_clock.TimeGetTime() - before, 90u) << "10 ms between tries";
    EXPECT_EQ(model->GetMirrorH(), 1) << "the read-mode copy keeps the bit";
    // Restoring the fault count lets the following commands succeed.
    m_camera->Faults().failStatusReads = 0;

    m_camera->ClearCommands();  // outside a window or mirror change nothing is read back
    model->WriteRegister(0x3040, 5);
    EXPECT_EQ(CountCommands(m_camera->Commands(), 33), 0);
}

TEST_F(DiskCmos, WindowsProgramTheirRegisters) {
    {
        auto model = Open(4, 0);
        // For type 4 at 3488 x 2616: line length 7096, frame length 2761, x start 8 and x end 8 +
        // 3488 - 1 = 3495. The bits 0x41 of 0x3040 are set, and 0x0104 ends at 0.
        EXPECT_EQ(model->SetCaptureWindow(0, 0, 3488, 2616, 0), 0);
        EXPECT_EQ(m_camera->RegisterWord(0x0342), 7096);
        EXPECT_EQ(m_camera->RegisterWord(0x0340), 2761);
        EXPECT_EQ(m_camera->RegisterWord(0x0344), 8);
        EXPECT_EQ(m_camera->RegisterWord(0x0348), 3495);
        EXPECT_EQ(m_camera->RegisterWord(0x3040) & 0x41, 0x41);
        EXPECT_EQ(m_camera->RegisterWord(0x0104), 0);
        model.reset();
        m_bus.RemoveDrive(1);
    }
    {
        auto model = Open(6, 0);  // nothing reads back
        // Mode 1 halves the output, so 4384 x 3288 gives 2192 x 1644. The x end is 4408 and the y
        // end is 3288.
        EXPECT_EQ(model->SetCaptureWindow(0, 0, 4384, 3288, 1), 0);
        EXPECT_EQ(m_camera->RegisterWord(0x034C), 2192);
        EXPECT_EQ(m_camera->RegisterWord(0x034E), 1644);
        EXPECT_EQ(m_camera->RegisterWord(0x0342), 4696);
        EXPECT_EQ(m_camera->RegisterWord(0x0340), 1787);
        EXPECT_EQ(m_camera->RegisterWord(0x0348), 4408);
        EXPECT_EQ(m_camera->RegisterWord(0x034A), 3288);
        EXPECT_EQ(m_camera->RegisterWord(0x301A), 0x10DC | 2) << "unreadable: the fixed value";
        model.reset();
        m_bus.RemoveDrive(1);
    }
    {
        auto model = Open(3, 0x1801);
        m_camera->SetRegisterByte(0x22, 0xFF);
        m_camera->SetRegisterByte(0x23, 0xFF);
        // Type 3 adds fixed offsets: row start 20 + 54 = 74 and column start 10 + 16 = 26, while
        // registers 3 and 4 hold height - 1 and width - 1. Register 0x22 keeps the bits under mask
        // 0xFFC8 and gets 3 for mode 2. The transfer covers 160 x 120 bytes rounded up to a
        // sector.
        EXPECT_EQ(model->SetCaptureWindow(10, 20, 640, 480, 2), 0);
        EXPECT_EQ(m_camera->RegisterWord(1), 20 + 54);
        EXPECT_EQ(m_camera->RegisterWord(2), 10 + 16);
        EXPECT_EQ(m_camera->RegisterWord(3), 479);
        EXPECT_EQ(m_camera->RegisterWord(4), 639);
        EXPECT_EQ(m_camera->RegisterWord(5), 42);
        EXPECT_EQ(m_camera->RegisterWord(6), 48);
        EXPECT_EQ(m_camera->RegisterWord(0x22), (0xFFFF & 0xFFC8) | 3);
        EXPECT_EQ(model->GetBinningMode(), 2);
        EXPECT_EQ(model->GetTransferBytes(), DiskRoundUpToSector(160 * 120));
        model.reset();
        m_bus.RemoveDrive(1);
    }
    struct Refused {
        int type, x, y, w, h, mode;
    };
    // A refusal answers 1, the opposite of the 0 for success, and comes before any register
    // access. Type 3 rejects mode 4 and a negative x, type 4 a width of 3 and a height of 2, type
    // 5 mode 21, and types 5 and 6 a full-size window shifted by one.
    for (const Refused r : {Refused{3, 0, 0, 2592, 1944, 4}, Refused{3, -1, 0, 100, 100, 0},
                            Refused{4, 0, 0, 3, 100, 0}, Refused{4, 0, 0, 100, 2, 0},
                            Refused{5, 1, 0, 3856, 2764, 0}, Refused{5, 0, 0, 100, 100, 21},
                            Refused{6, 0, 1, 4384, 3288, 0}}) {
        SCOPED_TRACE(testing::Message() << r.type << " " << r.x << " " << r.w << " " << r.mode);
        auto model = Open(r.type, 0);
        EXPECT_EQ(model->SetCaptureWindow(r.x, r.y, r.w, r.h, r.mode), 1);
        EXPECT_TRUE(m_camera->Commands().empty()) << "refused before any register access";
        model.reset();
        m_bus.RemoveDrive(1);
    }
}

TEST_F(DiskCmos, MirrorsAndTheClockOfTypeFour) {
    auto model = Open(4, 0);
    m_camera->SetRegisterByte(0x3040, 0x00);
    m_camera->SetRegisterByte(0x3041, 0x41);
    // Starting from 0x0041, the horizontal mirror adds 0x4000 and the vertical mirror 0x8000,
    // giving 0xC041. Clearing the horizontal mirror leaves 0x8041.
    EXPECT_EQ(model->SetMirrorH(1), 0);
    EXPECT_EQ(model->SetMirrorV(1), 0);
    EXPECT_EQ(m_camera->RegisterWord(0x3040), 0xC041);
    EXPECT_EQ(model->SetMirrorH(0), 0);
    EXPECT_EQ(m_camera->RegisterWord(0x3040), 0x8041);
    // The getters read 0x0100 (bit 0 horizontal, bit 1 vertical), not the register written.
    m_camera->SetRegisterByte(0x0101, 0x01);
    EXPECT_EQ(model->GetMirrorH(), 1);
    EXPECT_EQ(model->GetMirrorV(), 0);

    // SetClock(1) writes 4 to 0x0304 and SetClock(0) writes 2. GetClock maps those back to 1 and
    // 0.
    EXPECT_EQ(model->SetClock(1), 1);
    EXPECT_EQ(m_camera->RegisterWord(0x0304), 4);
    int fast = -1;
    EXPECT_EQ(model->GetClock(&fast), 1);
    EXPECT_EQ(fast, 1);
    EXPECT_EQ(model->SetClock(0), 1);
    EXPECT_EQ(m_camera->RegisterWord(0x0304), 2);
    EXPECT_EQ(model->GetClock(&fast), 1);
    EXPECT_EQ(fast, 0);
}

TEST_F(DiskCmos, TypeThreeMirrorsThroughBitFifteen) {
    auto model = Open(3, 0x1801);
    m_camera->SetRegisterByte(0x20, 0x01);
    m_camera->SetRegisterByte(0x21, 0x23);
    // Only bit 15 of register 0x20 changes, so 0x0123 becomes 0x8123.
    EXPECT_EQ(model->SetMirrorV(1), 0);
    EXPECT_EQ(m_camera->RegisterWord(0x20), 0x8123);
    EXPECT_EQ(model->GetMirrorV(), 1);
    m_camera->SetRegisterByte(0x20, 0x01);
    EXPECT_EQ(model->GetMirrorV(), 0) << "read from the camera";
    EXPECT_EQ(model->SetMirrorH(1), 1) << "no horizontal mirror";
}

TEST_F(DiskCmos, TypeSixWithoutItsWordSendsItsKeptValuesAtTheStart) {
    auto model = Open(6, 0);
    // Without its word, type 6 keeps the values, and StartCapture sends them as words: 0x1000 |
    // 40, then 600, then 0x8041. This takes at least 200 ms and is followed by a single start.
    model->SetGain(40);
    model->SetExposure(600);
    model->SetMirrorV(1);
    m_camera->ClearCommands();
    const DWORD before = m_clock.TimeGetTime();
    ASSERT_EQ(model->StartCapture(), 0);
    EXPECT_GE(m_clock.TimeGetTime() - before, 200u);
    EXPECT_EQ(WordWrites(m_camera->Commands()),
              (Writes{{0x305E, 0x1000 | 40}, {0x0202, 600}, {0x3040, 0x41 | 0x8000}}));
    EXPECT_EQ(m_camera->Starts(), 1);
    ASSERT_TRUE(WaitUntil([&] { return model->GetFrameStatus() == 3; }));
    EXPECT_EQ(model->StopCapture(), 0);

    m_bus.RemoveDrive(1);
    // When identified, the value went out when it was set, so the start sends no word again.
    auto identified = Open(6, 0x2E00);
    identified->SetGain(40);
    m_camera->ClearCommands();
    ASSERT_EQ(identified->StartCapture(), 0);
    EXPECT_TRUE(WordWrites(m_camera->Commands()).empty()) << "nothing sent again";
    EXPECT_EQ(identified->StopCapture(), 0);
}

// The direct protocol reads frames without polling; a binned window whose output width the
// camera rounds up still gives rows that start where the camera's rows start.
TEST_F(DiskCmos, FramesOfTheDirectProtocolAndRoundedOutputRows) {
    auto model = Open(6, 0x2E00);
    // Binning 101 x 100 rounds the output width up, giving 51 x 50. GetImage writes 50 columns per
    // row, each taken from the start of a 51-byte camera row, and the expected image is built the
    // same way.
    ASSERT_EQ(model->SetCaptureWindow(0, 0, 101, 100, 1), 0);
    auto* six = static_cast<CModel06Sdk*>(model.get());
    ASSERT_EQ(six->GetOutputWidth(), 51);
    ASSERT_EQ(six->GetOutputHeight(), 50);
    EXPECT_EQ(model->GetTransferBytes(), DiskRoundUpToSector(51 * 50));
    m_camera->SetPicture(51, 50);
    const int statusReads = m_camera->StatusReads();
    ASSERT_EQ(model->StartCapture(), 0);
    ASSERT_TRUE(WaitUntil([&] { return model->GetFrameStatus() == 3; }));
    std::vector<unsigned char> out(50 * 50, 0xEE);
    EXPECT_EQ(model->GetImage(out.data(), 0, 0, 0), 0);
    EXPECT_EQ(model->StopCapture(), 0);
    EXPECT_EQ(m_camera->StatusReads(), statusReads) << "no status polls";
    bool found = false;
    for (uint32_t f = 0; f <= m_camera->FramesSent() && !found; ++f) {
        const std::vector<unsigned char> picture = m_camera->Picture(f);
        std::vector<unsigned char> expected;
        for (int row = 0; row < 50; ++row)
            expected.insert(expected.end(), picture.begin() + row * 51, picture.begin() + row * 51 + 50);
        found = out == expected;
    }
    EXPECT_TRUE(found);
}

TEST_F(DiskCmos, ATypeFiveWithoutItsWordPollsItsFrames) {
    // An unidentified type 5 polls status reads while capturing, but still sends only one start
    // command.
    auto model = Open(5, 0);
    ASSERT_EQ(model->SetCaptureWindow(0, 0, 64, 48, 0), 0);
    m_camera->SetPicture(64, 48);
    const int statusReads = m_camera->StatusReads();
    ASSERT_EQ(model->StartCapture(), 0);
    ASSERT_TRUE(WaitUntil([&] { return model->GetFrameStatus() == 3; }));
    EXPECT_EQ(model->StopCapture(), 0);
    EXPECT_GT(m_camera->StatusReads(), statusReads);
    EXPECT_EQ(m_camera->Starts(), 1) << "one start command, none per frame";
}

}  // namespace
