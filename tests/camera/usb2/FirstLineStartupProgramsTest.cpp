// The first-line start-up programmes: against simulated cameras for the types whose classes run
// them at selection (69, 70, 71, 72, 73, 75), and through a recording target for the step data
// of the small CMOS and CCD types (74, 76, 77, 80, 83, 84).
#include <gtest/gtest.h>

#include <algorithm>
#include <initializer_list>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "camera/usb2/FirstLineCmosModels.h"
#include "camera/usb2/FirstLineStartupPrograms.h"
#include "camera/usb2/Usb2SimFixture.h"

namespace {

using Writes = std::vector<std::pair<int, int>>;

class StartupPrograms : public usb2test::Usb2SimTest {
protected:
    // A simulated camera of the type as device 0, given registers before the model selects it
    // (and runs its programme); the sent packets are kept from the construction on.
    template <typename Model>
    std::unique_ptr<Model> Start(int type, std::initializer_list<std::pair<int, int>> registers = {}) {
        m_camera = m_bus.AddCamera(type, 0);
        for (const auto& [a, v] : registers) m_camera->SetRegister(a, v);
        m_camera->ClearCalls();
        return std::make_unique<Model>();
    }
    // The sensor register writes sent since the last clear, as the camera decoded them by its bus layout.
    Writes RegisterWrites() const {
        Writes writes;
        for (const dv::sim::SimRegisterWrite& w : m_camera->RegisterWrites())
            if (w.bank == dv::sim::SimRegisterBank::Sensor) writes.push_back({w.address, w.value});
        return writes;
    }
    static bool Has(const Writes& w, int address, int value) {
        return std::find(w.begin(), w.end(), std::make_pair(address, value)) != w.end();
    }
    static int CountOf(const Writes& w, int address) {
        return static_cast<int>(std::count_if(w.begin(), w.end(), [&](const auto& x) { return x.first == address; }));
    }
    std::shared_ptr<dv::sim::SimUsb2Camera> m_camera;
};

TEST_F(StartupPrograms, SixtyNineWritesTheChipVersionRowsOnlyForItsVersions) {
    auto m = Start<CModel69Sdk>(69, {{0x00, 0x1621}});
    Writes w = RegisterWrites();
    const auto at = std::find(w.begin(), w.end(), std::make_pair(0x20, 0x2000));
    ASSERT_NE(at, w.end());
    EXPECT_EQ(*(at + 1), std::make_pair(0x4F, 0x0014));
    EXPECT_EQ(*(at + 2), std::make_pair(0xFF, 0x1621));
    EXPECT_EQ(*(at + 3), std::make_pair(0x2B, 14));  // then the gain writes
    m.reset();
    m_bus.RemoveCamera(m_camera->Path());

    m = Start<CModel69Sdk>(69, {{0x00, 0x1631}});
    w = RegisterWrites();
    EXPECT_EQ(CountOf(w, 0x4F), 0);
    EXPECT_EQ(CountOf(w, 0xFF), 0);
    EXPECT_TRUE(Has(w, 0x2B, 14));
}

TEST_F(StartupPrograms, SeventyAtRevisionSevenWritesSixteenMoreRegisters) {
    auto m = Start<CModel70Sdk>(70, {{0x00, 0x1801}, {0xFD, 0x00E0}});
    EXPECT_EQ(m->GetRevision(), 7);
    Writes w = RegisterWrites();
    EXPECT_TRUE(Has(w, 0x27, 0x000B));
    EXPECT_TRUE(Has(w, 0x7F, 0xFF00));
    EXPECT_EQ(m->Access(0x7F).writable, 1);
    EXPECT_EQ(m->Access(0x27).writable, 1);
    m.reset();
    m_bus.RemoveCamera(m_camera->Path());

    m = Start<CModel70Sdk>(70, {{0x00, 0x1801}, {0xFD, 0x00C0}});
    EXPECT_EQ(m->GetRevision(), 6);
    w = RegisterWrites();
    EXPECT_EQ(CountOf(w, 0x27), 0);
    EXPECT_EQ(CountOf(w, 0x7F), 0);
    EXPECT_EQ(m->Access(0x7F).writable, 0);
}

TEST_F(StartupPrograms, SeventyOneKeepsTheBitsItReads) {
    auto m = Start<CModel71Sdk>(71, {{0x3080, 0x1234}, {0x3016, 0x0A0A}});
    const Writes w = RegisterWrites();
    // The programme comes first at selection: its 43 writes in order.
    ASSERT_GE(w.size(), 43u);
    const Writes program(w.begin(), w.begin() + 43);
    EXPECT_EQ(program.front(), std::make_pair(0x301A, 0x10D0));
    EXPECT_EQ(program[5], std::make_pair(0x3080, 0x12B4));   // bit 7 set, the rest kept
    EXPECT_EQ(program[42], std::make_pair(0x3016, 0x0B0B));  // bits 0 and 8 set, the rest kept
    EXPECT_EQ(program[41], std::make_pair(0x030A, 0x0001));
    EXPECT_EQ(CountOf(program, 0x301A), 4);
}

TEST_F(StartupPrograms, SeventyTwoSendsItsTwentyNineWrites) {
    auto m = Start<CModel72Sdk>(72);
    const Writes w = RegisterWrites();
    ASSERT_GE(w.size(), 29u);
    EXPECT_EQ(w[0], std::make_pair(0x0300, 0x0004));
    EXPECT_EQ(w[21], std::make_pair(0x3040, 0x0241));
    EXPECT_EQ(w[28], std::make_pair(0x3016, 0x0121));
    EXPECT_EQ(CountOf(Writes(w.begin(), w.begin() + 29), 0x0306), 2);
}

// Type 73's three register sets by chip version: writes after the version read, and waits.
struct Set73Case {
    int chip;
    int writes;  // all three sets
    int lastAddress, lastValue;
};

TEST_F(StartupPrograms, SeventyThreeRegisterSetsFollowTheChipVersion) {
    const Set73Case cases[] = {
        {0x1300, 16, 0x07, 0x344},
        {0x1310, 15, 0x36, 0x3F},  // set 1 without its last write; sets 2 and 3 write nothing
        {0x1311, 14 + 10 + 3, 0x1C, 2},
        {0x1313, 8 + 7 + 5, 0xC2, 0x840},
    };
    for (const Set73Case& c : cases) {
        SCOPED_TRACE(c.chip);
        auto m = Start<CModel73Sdk>(73, {{0x00, c.chip}});
        EXPECT_EQ(m->GetChipVersion(), c.chip);
        EXPECT_EQ(m->IsSensorInitialised(), 1);
        EXPECT_EQ(m->GetAutoGain(), 0);
        EXPECT_EQ(m->GetAutoExposure(), 0);
        Writes w = RegisterWrites();
        // The reset pulse, then the automatic gain and exposure off (two writes of 0xAF).
        ASSERT_GE(w.size(), 4u);
        EXPECT_EQ(w[0], std::make_pair(0x0C, 1));
        EXPECT_EQ(w[1], std::make_pair(0x0C, 0));
        const Writes sets(w.begin() + 4, w.end());
        // Selection goes on with the window and resets: count up to the last set write.
        const Writes lastWrite{{c.lastAddress, c.lastValue}};
        const auto last = std::find_end(sets.begin(), sets.end(), lastWrite.begin(), lastWrite.end());
        ASSERT_NE(last, sets.end());
        EXPECT_EQ(last - sets.begin() + 1, c.writes);
        m.reset();
        m_bus.RemoveCamera(m_camera->Path());
    }
}

TEST_F(StartupPrograms, SeventyThreeArgumentPicksRegister1C) {
    auto m = Start<CModel73Sdk>(73, {{0x00, 0x1313}});
    m_camera->ClearCalls();
    m->LoadInitTables(1);
    const Writes w = RegisterWrites();
    EXPECT_EQ(CountOf(w, 0x1C), 3);  // set 1 writes 2; sets 2 and 3 write 3
    EXPECT_EQ(std::count(w.begin(), w.end(), std::make_pair(0x1C, 3)), 2);
}

// Type 75: the writes of one resolution programme (with 0x4708) after a window change.
TEST_F(StartupPrograms, SeventyFiveResolutionProgrammes) {
    auto m = Start<CModel75Sdk>(75);
    Writes w = RegisterWrites();
    // Selection: the four start-up writes, then the default window's programme (mode 0).
    ASSERT_GE(w.size(), 4u + 100u);
    EXPECT_EQ(Writes(w.begin(), w.begin() + 4), (Writes{{0x3000, 0x20}, {0x3001, 0}, {0x3002, 0}, {0x3003, 0}}));
    EXPECT_EQ(w[4], std::make_pair(0x3008, 0x82));
    EXPECT_EQ(w[4 + 99], std::make_pair(0x4708, 0x00));
    EXPECT_EQ(m->GetResolutionMode(), 0);

    // 960 right after construction: mode 0 left 0x3703 at 0xE6, so mode 3.
    m_camera->ClearCalls();
    ASSERT_EQ(m->SetCaptureWindow(0, 0, 1280, 960, 0), 0);
    EXPECT_EQ(m->GetResolutionMode(), 3);
    // After a 720 window (mode 4, 0x3703 = 0x9A), 960 chooses mode 2.
    ASSERT_EQ(m->SetCaptureWindow(0, 0, 1280, 720, 0), 0);
    EXPECT_EQ(m->GetResolutionMode(), 4);
    ASSERT_EQ(m->SetCaptureWindow(0, 0, 1280, 960, 0), 0);
    EXPECT_EQ(m->GetResolutionMode(), 2);
    // A height of 1000 keeps the mode and sends its programme again.
    m_camera->ClearCalls();
    ASSERT_EQ(m->SetCaptureWindow(0, 0, 1280, 1000, 0), 0);
    EXPECT_EQ(m->GetResolutionMode(), 2);
    w = RegisterWrites();
    EXPECT_EQ(static_cast<int>(w.size()), 119);

    // Each mode's programme: count, head, named rows, end.
    for (int mode = 0; mode <= 6; ++mode) {
        SCOPED_TRACE(mode);
        const startup::ResolutionProgramRow* row = startup::FindResolutionProgramRow(mode);
        ASSERT_NE(row, nullptr);
        m_camera->ClearCalls();
        // Mode 3 needs 0x3703 = 0xE6 before the 960 window.
        m_camera->SetRegister(0x3703, mode == 3 ? 0xE6 : 0x9A);
        ASSERT_EQ(m->SetCaptureWindow(0, 0, row->width ? row->width : 2592, row->height, 0), 0);
        ASSERT_EQ(m->GetResolutionMode(), mode);
        w = RegisterWrites();
        EXPECT_EQ(static_cast<int>(w.size()), row->writes);
        EXPECT_EQ(w.front(), std::make_pair(0x3008, 0x82));
        const size_t second = mode == 4 ? 2 : 1;
        EXPECT_EQ(w[second], std::make_pair(0x3008, 0x42));
        EXPECT_EQ(w[second + 1], std::make_pair(0x3103, mode == 6 ? 0x93 : 0x91));
        EXPECT_EQ(CountOf(w, 0x3008), mode == 4 ? 4 : 3);
        EXPECT_EQ(w.back(), std::make_pair(0x4708, 0x00));
        EXPECT_EQ(m_camera->Register(0x3703), row->analog3703);
        EXPECT_EQ(m_camera->Register(0x3818), row->timing3818);
        EXPECT_EQ(m_camera->Register(0x5000), row->isp5000);
        EXPECT_EQ(m_camera->Register(0x5001), row->isp5001);
        if (row->width) {
            EXPECT_EQ(m_camera->Register(0x3808) << 8 | m_camera->Register(0x3809), row->width);
            EXPECT_EQ(m_camera->Register(0x380A) << 8 | m_camera->Register(0x380B), row->outHeight);
        } else {
            EXPECT_EQ(CountOf(w, 0x3808), 0);
        }
        const auto end = std::find(w.begin(), w.end(), std::make_pair(0x3008, 0x02));
        ASSERT_NE(end, w.end());
        if (mode == 0 || mode >= 4) {
            EXPECT_EQ((end + 1)->first, 0x3010);
        }
        if (mode == 2 || mode == 3) {
            EXPECT_EQ((end + 1)->first, 0x380C);
        }
        if (mode == 1) {
            EXPECT_EQ(CountOf(w, 0x3010), 0);
        }
        if (mode == 5) {
            EXPECT_EQ(m_camera->Register(0x3010), 0x50);
        }
    }
}

TEST_F(StartupPrograms, SeventyFiveProgrammeReappliesTheMirrors) {
    auto m = Start<CModel75Sdk>(75);
    m->SetMirrorH(1);
    m_camera->ClearCalls();
    ASSERT_EQ(m->SetCaptureWindow(0, 0, 640, 480, 0), 0);
    const Writes w = RegisterWrites();
    const auto end = std::find(w.begin(), w.end(), std::make_pair(0x4708, 0x00));
    ASSERT_NE(end, w.end());
    EXPECT_EQ((end + 1)->first, 0x3621);  // the mirror writes follow the programme
}

// ---- step data through a recording target ------------------------------------------------------

class Recorder : public startup::IProgramTarget {
public:
    std::vector<std::string> log;
    std::map<int, int> registers;
    std::map<startup::Member, int> members;
    int fillByte = -1;
    std::vector<startup::AccessDefault> table;

    int ProgramWrite(int a, int v) override {
        log.push_back("w " + std::to_string(a) + "=" + std::to_string(v));
        return 1;
    }
    int ProgramRead(int a, int* v) override {
        *v = registers.count(a) ? registers[a] : 0;
        log.push_back("r " + std::to_string(a));
        return registers.count(a) ? 1 : 0;
    }
    void ProgramFill(int byte, std::span<const startup::AccessDefault> entries) override {
        fillByte = byte;
        table.assign(entries.begin(), entries.end());
        log.push_back("fill");
    }
    void ProgramSet(startup::Member m, int v) override { members[m] = v; }
    int ProgramOperation(startup::Op op, int a, int v) override {
        log.push_back("op " + std::to_string(static_cast<int>(op)) + " " + std::to_string(a) + "," +
                      std::to_string(v));
        return 1;
    }
    int Writes() const {
        return static_cast<int>(std::count_if(log.begin(), log.end(), [](const std::string& s) { return s[0] == 'w'; }));
    }
};

class StepData : public ::testing::Test {
protected:
    dv::ManualClock m_clock;
    dv::ScopedClock m_scope{m_clock};
    DWORD Run(startup::Program p, Recorder& r) {
        const DWORD start = m_clock.TickCount();
        EXPECT_EQ(startup::RunStartupProgram(p, r), 1);
        return m_clock.TickCount() - start;
    }
};

TEST_F(StepData, SeventyFourByChipVersion) {
    const std::string gain0 = "op " + std::to_string(static_cast<int>(startup::Op::WriteColorGain)) + " 0,255";
    const std::string gain1 = "op " + std::to_string(static_cast<int>(startup::Op::WriteColorGain)) + " 1,255";
    struct Case {
        int chip;
        int writes;
        DWORD ms;
    } cases[] = {{0x41, 9, 100 + 10 + 10 + 100 + 5 * 10 + 20}, {0x40, 8, 100 + 3 * 10 + 100 + 3 * 10 + 10 + 20},
                 {0x42, 0, 20}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.chip);
        Recorder r;
        r.registers[0x0B] = c.chip;
        EXPECT_EQ(Run(startup::Program74(), r), c.ms);
        EXPECT_EQ(r.Writes(), c.writes);
        ASSERT_GE(r.log.size(), 2u);
        EXPECT_EQ(r.log[r.log.size() - 2], gain0);
        EXPECT_EQ(r.log.back(), gain1);
        EXPECT_EQ(r.members[startup::Member::ChipVersion], c.chip);
        EXPECT_EQ(r.fillByte, 0);
        ASSERT_EQ(r.table.size(), 31u);
        int readOnly = 0;
        for (const auto& e : r.table) readOnly += e.readable && !e.writable;
        EXPECT_EQ(readOnly, 2);
    }
    Recorder failed;  // a failed version read: the group of any other version
    Run(startup::Program74(), failed);
    EXPECT_EQ(failed.Writes(), 0);
}

TEST_F(StepData, TablesAndMembersOfTheOtherTypes) {
    Recorder r76;
    EXPECT_EQ(Run(startup::Program76(), r76), 0u);
    EXPECT_EQ(r76.Writes(), 14);
    EXPECT_EQ(r76.log[2], "w 454=9995");  // 0x1C6 = 0x270B
    EXPECT_EQ(r76.fillByte, 1);
    EXPECT_EQ(r76.table.size(), 19u);

    Recorder r77;
    Run(startup::Program77(), r77);
    EXPECT_EQ(r77.Writes(), 0);
    EXPECT_EQ(r77.members[startup::Member::SensorInitialised], 1);

    Recorder r80;
    Run(startup::Program80(), r80);
    EXPECT_EQ(r80.Writes(), 0);
    EXPECT_EQ(r80.members[startup::Member::StoredGain], 128);
    EXPECT_EQ(r80.table.size(), 8u);
    for (const auto& e : r80.table) EXPECT_TRUE(!e.readable && e.writable);

    Recorder r83;
    Run(startup::Program83(), r83);
    EXPECT_EQ(r83.Writes(), 0);
    EXPECT_EQ(r83.members[startup::Member::Mode], 1);
    EXPECT_EQ(r83.table.size(), 12u);

    Recorder r84;
    Run(startup::Program84(), r84);
    EXPECT_EQ(r84.members[startup::Member::StoredGain], 256);
    EXPECT_EQ(r84.Writes(), 0);
}

}  // namespace
