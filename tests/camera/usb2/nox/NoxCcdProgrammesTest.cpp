// The Nox CCD start-up programmes run against a recording target: their write counts, the clock
// branch, the pending skip, their first and last writes, the waits and the structure of the
// pattern-word groups.
#include <gtest/gtest.h>

#include <utility>
#include <vector>

#include "Clock.h"
#include "camera/usb2/nox/NoxCcdProgrammes.h"

namespace {

using Writes = std::vector<std::pair<int, int>>;
using noxccd::GroupWord;
using noxccd::PatternGroup;
using noxccd::ProgrammeOf;
using noxccd::Step;

class RecordingTarget : public noxccd::IProgrammeTarget {
public:
    int ProgrammeWrite(int reg, int value) override {
        writes.push_back({reg, value});
        return 1;
    }
    int ProgrammeFpgaWrite(int reg, int value) override {
        fpga.push_back({reg, value});
        return 1;
    }
    int ProgrammeReset() override {
        ++resets;
        return 1;
    }
    bool ProgrammePending() const override { return pending; }
    int ProgrammeClock() override { return clock; }
    // calibrateAt records how many sensor writes came before the calibration, so it is the index
    // of the first write after it; -1 means the programme never calibrated.
    void ProgrammeCalibrate() override { calibrateAt = static_cast<int>(writes.size()); }
    void ProgrammeFinish(int exposure) override {
        finished = true;
        finishExposure = exposure;
    }

    Writes writes, fpga;
    int resets = 0;
    // pending starts true, so programmes that depend on the pending flag run unless a test clears
    // it.
    bool pending = true;
    int clock = 0;
    int calibrateAt = -1;
    bool finished = false;
    // -2 is neither of the exposures the table expects (-1 and 3), so a programme that never calls
    // ProgrammeFinish shows up as a mismatch.
    int finishExposure = -2;
};

// A fresh target for each run keeps runs independent; the programme's own result must be 1, and
// the target is returned with everything it recorded.
RecordingTarget RunOf(int type, int clock = 0, bool pending = true) {
    RecordingTarget target;
    target.clock = clock;
    target.pending = pending;
    EXPECT_EQ(noxccd::RunNoxCcdProgramme(ProgrammeOf(type), target), 1);
    return target;
}

// n must not exceed writes.size(); the copy holds the last n writes in the order they were made.
Writes Tail(const Writes& writes, size_t n) { return Writes(writes.end() - static_cast<long>(n), writes.end()); }

// The value a programme leaves in a register (-1 when it never writes it).
int Final(const Writes& writes, int reg) {
    // Later writes overwrite earlier ones, so the result is the register's last value: writes (25,
    // 24) then (25, 0) give 0.
    int value = -1;
    for (const auto& w : writes)
        if (w.first == reg) value = w.second;
    return value;
}

// The value in the highest register of a range that the programme writes (-1 when none).
int LastIn(const Writes& writes, int first, int last) {
    // Registers are searched from the highest number down, not by write order: writes (400, 5),
    // (401, 7), (400, 9) in the range 400..401 give 7.
    for (int reg = last; reg >= first; --reg)
        if (Final(writes, reg) >= 0) return Final(writes, reg);
    return -1;
}

// The step of a programme (or of a part it runs) with the groups from register 512.
const noxccd::ProgrammeStep* PatternStep(noxccd::Programme steps) {
    // Depth-first search: a Patterns step is returned at once, a Steps step is searched through
    // its inner steps, and any other kind is skipped; nullptr means no patterns at any depth.
    for (const noxccd::ProgrammeStep& s : steps) {
        if (s.kind == Step::Patterns) return &s;
        if (s.kind != Step::Steps) continue;
        if (const noxccd::ProgrammeStep* inner = PatternStep(s.steps)) return inner;
    }
    return nullptr;
}

class NoxCcdProgrammes : public ::testing::Test {
protected:
    // Members are built in declaration order, so m_clock exists before m_scope is given it; for
    // the test's lifetime the programmes' waits move this manual clock instead of sleeping.
    NoxCcdProgrammes() : m_scope(m_clock) {}
    dv::ManualClock m_clock;
    dv::ScopedClock m_scope;
};

TEST_F(NoxCcdProgrammes, WriteCountsWaitsAndFinish) {
    struct Row {
        int type, clock;
        size_t writes, fpga;
        int resets;
        DWORD waitMs;
        int finishExposure;
    };
    // Columns: type, clock selection, sensor writes, FPGA writes, resets, total wait in ms,
    // exposure passed to finish. Clock 2 adds the two writes (17, 24) and (19, 15) to the clock
    // branch of types 56 to 58, so 663 becomes 665; type 64 writes 690 either way.
    const Row rows[] = {
        {56, 1, 663, 0, 1, 40, -1}, {56, 0, 663, 0, 1, 40, -1}, {56, 2, 665, 0, 1, 40, -1},
        {57, 1, 663, 0, 1, 40, -1}, {57, 2, 665, 0, 1, 40, -1}, {58, 1, 302, 0, 1, 40, -1},
        {58, 2, 304, 0, 1, 40, -1}, {64, 1, 690, 0, 1, 10, -1}, {64, 2, 690, 0, 1, 10, -1},
        {65, 1, 653, 0, 1, 40, 3},  {65, 2, 653, 0, 1, 40, 3},  {59, 1, 388, 0, 1, 60, -1},
        {61, 1, 11, 9, 0, 40, -1},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(testing::Message() << "type " << row.type << " clock " << row.clock);
        // The wait is the difference between readings of the manual clock, which moves only
        // through waits made while the programme runs.
        const DWORD before = m_clock.TimeGetTime();
        const RecordingTarget t = RunOf(row.type, row.clock);
        EXPECT_EQ(t.writes.size(), row.writes);
        EXPECT_EQ(t.fpga.size(), row.fpga);
        EXPECT_EQ(t.resets, row.resets);
        EXPECT_EQ(m_clock.TimeGetTime() - before, row.waitMs);
        EXPECT_TRUE(t.finished);
        EXPECT_EQ(t.finishExposure, row.finishExposure);
    }
    // These types have no programme: ProgrammeOf returns an empty step list.
    for (int type : {60, 62, 66}) EXPECT_TRUE(ProgrammeOf(type).empty()) << type;
}

TEST_F(NoxCcdProgrammes, ClockBranchOfTypes56To58) {
    for (int type : {56, 57, 58}) {
        SCOPED_TRACE(type);
        // Clock selection 2 writes 42 to register 25 and adds registers 17 and 19; the branch then
        // ends with the same two writes, (32, 11) and (24, 15), that every selection ends with.
        EXPECT_EQ(Tail(RunOf(type, 2).writes, 6),
                  (Writes{{25, 42}, {26, 1}, {17, 24}, {19, 15}, {32, 11}, {24, 15}}));
        // Selections 1 and 0 differ only in the value written to register 25: 24 for 1 and 32 for
        // 0.
        EXPECT_EQ(Tail(RunOf(type, 1).writes, 4), (Writes{{25, 24}, {26, 1}, {32, 11}, {24, 15}}));
        // Selection 0 is also what a failed clock read gives.
        EXPECT_EQ(Tail(RunOf(type, 0).writes, 4), (Writes{{25, 32}, {26, 1}, {32, 11}, {24, 15}}));
    }
}

TEST_F(NoxCcdProgrammes, PendingSkipOfTypes58_59_64) {
    for (int type : {58, 59, 64}) {
        SCOPED_TRACE(type);
        const DWORD before = m_clock.TimeGetTime();
        // The pending flag is cleared, so these three types must stop before doing anything: no
        // writes, no reset, no finish and no time spent, while RunOf still expects the result 1.
        const RecordingTarget t = RunOf(type, 1, false);
        EXPECT_TRUE(t.writes.empty());
        EXPECT_EQ(t.resets, 0);
        EXPECT_FALSE(t.finished);
        EXPECT_EQ(m_clock.TimeGetTime(), before);
    }
    // The others run whatever the flag says.
    for (int type : {56, 57, 61, 65}) EXPECT_TRUE(RunOf(type, 1, false).finished) << type;
}

TEST_F(NoxCcdProgrammes, Type64EndsWithRegisters25And26AtZero) {
    for (int clock : {0, 1, 2}) {
        SCOPED_TRACE(clock);
        // Unlike types 56 to 58, selection 2 gives type 64 the same value for register 25 as
        // selection 0.
        const int first25 = clock == 1 ? 24 : 32;
        EXPECT_EQ(Tail(RunOf(64, clock).writes, 5),
                  (Writes{{25, first25}, {26, 1}, {25, 0}, {26, 0}, {32, 11}}));
    }
}

TEST_F(NoxCcdProgrammes, Type57CalibratesBetweenTheClockBranchAndItsLastWrites) {
    const RecordingTarget t = RunOf(57, 1);
    // 661 = 663 - 2: the calibration comes after the clock branch and before the last two writes.
    ASSERT_EQ(t.calibrateAt, 661);
    EXPECT_EQ(Tail(t.writes, 2), (Writes{{32, 11}, {24, 15}}));
    // Without the calibration its writes are type 56's.
    EXPECT_EQ(t.writes, RunOf(56, 1).writes);
    EXPECT_EQ(RunOf(56, 1).calibrateAt, -1);
}

TEST_F(NoxCcdProgrammes, Type65And59Orders) {
    const RecordingTarget t65 = RunOf(65, 2);
    EXPECT_EQ(t65.writes.front(), (std::pair<int, int>{32, 0}));
    EXPECT_EQ(t65.writes.back(), (std::pair<int, int>{32, 11}));
    // Register 158 ends at 4 and 159 to 162 at 0: values taken from the register 158 to 162
    // checks.
    EXPECT_EQ(Final(t65.writes, 158), 4);
    for (int reg : {159, 160, 161, 162}) EXPECT_EQ(Final(t65.writes, reg), 0) << reg;
    EXPECT_EQ(Final(t65.writes, 25), 0);  // no clock branch: register 25 only from the run of 0-31

    const RecordingTarget t59 = RunOf(59, 1);
    Writes r128;
    for (const auto& w : t59.writes)
        if (w.first == 128) r128.push_back(w);
    // Register 128 is written three times, and its last value, 137, is also the last write of the
    // whole programme.
    EXPECT_EQ(r128, (Writes{{128, 9}, {128, 15}, {128, 137}}));
    EXPECT_EQ(t59.writes[1], (std::pair<int, int>{0, 128}));
    EXPECT_EQ(t59.writes[257], (std::pair<int, int>{0x8000, 8650753}));
    EXPECT_EQ(Tail(t59.writes, 6), (Writes{{0x8808, 1116161}, {0x8809, 382994}, {0x880A, 84004},
                                           {0x880B, 1415222}, {0x880C, 6583257}, {128, 137}}));
}

TEST_F(NoxCcdProgrammes, Type61SensorThenFpga) {
    const RecordingTarget t = RunOf(61);
    EXPECT_EQ(t.writes, (Writes{{0, 12}, {1, 2}, {3, 2}, {4, 19}, {124, 58}, {125, 4}, {126, 128},
                                {127, 103}, {38, 0}, {8, 1}, {9, 0}}));
    EXPECT_EQ(t.fpga, (Writes{{33, 148}, {34, 0}, {35, 22}, {36, 0}, {37, 0}, {38, 5}, {39, 0},
                              {40, 4}, {32, 1}}));
    // 124-125 hold the first frame length, 126-127 the line word of the full width.
    EXPECT_EQ(58 + 4 * 256, 1082);
    // 128 + 103 * 256 = 26496 = 1656 * 16, and 58 + 4 * 256 = 1082: each value is split into a low
    // byte and a high byte.
    EXPECT_EQ(128 + 103 * 256, (1328 + 328) * 16);
}

// The pattern words from 384 on: each group's counts rise, the groups from 512 fill their
// ranges without a gap and close with their pattern at their last count.
TEST_F(NoxCcdProgrammes, PatternWordGroups) {
    struct Row {
        int type;
        int lastRegister;      // of the groups from 512
        int shortEnd, end400;  // closing counts of the groups from 384 and 400 (0: none)
        // A first register of 0 never matches, since the groups start at 512, so types 58 and 65
        // have no odd group.
        std::pair<int, int> odd;  // the group that closes with another pattern: first register,
                                  // pattern
        std::vector<uint32_t> firstWords;
    };
    const Row rows[] = {
        {56, 989, 1068, 267, {845, 268}, {204825, 466994, 3211317, 2433078, 1065015, 24632}},
        {58, 627, 1069, 267, {0, 0}, {204820, 466996, 2318390, 1318967, 16440, 2310201}},
        {64, 969, 1252, 511, {816, 294}, {204810, 466989, 1376303, 73776, 3358769, 2318386}},
        {65, 989, 1001, 0, {0, 0}, {221232, 1106015, 73824, 508003, 1417329, 327794}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.type);
        const Writes writes = RunOf(row.type, 1).writes;
        // Only the highest register written in 384..399 is checked; PatternWord(992, count) is the
        // closing word of the group.
        EXPECT_EQ(LastIn(writes, 384, 399), static_cast<int>(noxccd::PatternWord(992, row.shortEnd)));
        if (row.end400)
            EXPECT_EQ(LastIn(writes, 400, 511), static_cast<int>(noxccd::PatternWord(992, row.end400)));
        else
            EXPECT_EQ(LastIn(writes, 400, 511), -1);
        for (size_t k = 0; k < row.firstWords.size(); ++k)
            EXPECT_EQ(Final(writes, 512 + static_cast<int>(k)), static_cast<int>(row.firstWords[k]));

        const noxccd::ProgrammeStep* patterns = PatternStep(ProgrammeOf(row.type));
        ASSERT_NE(patterns, nullptr);
        // next follows the groups: each one must start where the one before it ended, so together
        // they cover 512..lastRegister without gaps or overlaps. For type 58 that is 116 words,
        // 512..627.
        int next = 512;
        for (const PatternGroup& g : patterns->groups) {
            SCOPED_TRACE(g.first);
            EXPECT_EQ(g.first, next);
            next = g.first + g.words;
            const bool odd = g.first == row.odd.first;
            EXPECT_EQ(g.lastPattern, odd ? row.odd.second : noxccd::kPatternLast);
            // The last word of each group must be its closing pattern and count; the low 12 bits
            // of its words must rise strictly, and every word must have been written to its
            // register.
            EXPECT_EQ(GroupWord(g, g.words - 1), noxccd::PatternWord(g.lastPattern, g.lastCount));
            for (int k = 1; k < g.words; ++k)
                EXPECT_GT(GroupWord(g, k) & 0xFFF, GroupWord(g, k - 1) & 0xFFF) << k;
            for (int k = 0; k < g.words; ++k)
                EXPECT_EQ(Final(writes, g.first + k), static_cast<int>(GroupWord(g, k)));
        }
        EXPECT_EQ(next - 1, row.lastRegister);
    }
}

}  // namespace
