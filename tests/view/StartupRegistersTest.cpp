// The start-up register sequences of the image window: which types send what, in which block
// order, through the camera record, and where a capture start sends them.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "Clock.h"
#include "camera/StartupRegisterTables.h"
#include "camera/usb2/QVMSdkLib.h"
#include "tests/view/ImageDlgFixture.h"

namespace {

// What the record sent: "halt", "bit16=N" and the register writes ("w").
struct Sent {
    // One logged adapter call: "halt", "bit16=N", or "w" for a register write, which alone carries
    // address and value; the defaulted equality lets whole logs be compared entry by entry.
    struct Entry {
        std::string what;
        int address = 0, value = 0;
        bool operator==(const Entry&) const = default;
    };
    std::vector<Entry> log;

    // Keeps only the register writes, in the order sent, dropping halts and bit-mode switches.
    std::vector<std::pair<int, int>> Writes() const {
        std::vector<std::pair<int, int>> out;
        for (const Entry& e : log)
            if (e.what == "w") out.emplace_back(e.address, e.value);
        return out;
    }
    // Counts entries whose tag matches exactly, e.g. Count("halt") for the number of halts.
    int Count(const std::string& what) const {
        int n = 0;
        for (const Entry& e : log) n += e.what == what;
        return n;
    }
};

// Records instead of sending; all three write kinds go through Put, so 8-bit, 16-bit and timing
// writes look the same in the log.
class RecordingUsb2 : public CQVMSdkLib {
public:
    Sent sent;
    // The comma operator logs first and then returns 1, so the halt and the bit-mode switch report
    // success.
    int SendInitCommand() override { return sent.log.push_back({"halt"}), 1; }
    int SetBitMode16(int on) override { return sent.log.push_back({"bit16=" + std::to_string(on)}), 1; }
    int WriteRegister(int a, int v) override { return Put(a, v); }
    int WriteRegister16(int a, int v) override { return Put(a, v); }
    int WriteTimingRegister(int a, int v) override { return Put(a, v); }

private:
    int Put(int a, int v) {
        sent.log.push_back({"w", a, v});
        return 0;  // refused: the sequence must go on regardless
    }
};

// Runs of consecutive register addresses in the order written: (first, count).
std::vector<std::pair<int, int>> Runs(const std::vector<std::pair<int, int>>& writes) {
    std::vector<std::pair<int, int>> runs;
    for (size_t i = 0; i < writes.size(); ++i) {
        // A write extends the current run only when its address is exactly one above the previous
        // one: 0x23, 0x24, 0x25 give (0x23, 3), while 0x20 written twice in a row gives two runs
        // of (0x20, 1).
        if (i > 0 && writes[i].first == writes[i - 1].first + 1)
            ++runs.back().second;
        else
            runs.emplace_back(writes[i].first, 1);
    }
    return runs;
}

class StartupRegisters : public ImageDlgTest {
protected:
    // Every sequence of the window, in the capture start's order, on a record of `type`.
    Sent Run(int type) {
        // The adapter lives only for this call; the record's pointer is cleared before returning
        // so it never points at a destroyed adapter.
        RecordingUsb2 adapter;
        Unit().m_Type = type;
        Unit().m_pUsb2Camera = &adapter;
        // Every writer is called whatever the type, so the log shows what the whole capture-start
        // sequence sends for that type.
        dlg.WriteStartupRegistersType81();
        dlg.WriteStartupRegistersType86();
        dlg.WriteStartupRegistersType87();
        dlg.WriteStartupRegistersType88();
        dlg.WriteStartupRegistersType79();
        dlg.WriteStartupRegistersType89();
        dlg.WriteStartupRegistersType90();
        dlg.WriteStartupRegistersType85();
        dlg.WriteStartupRegistersType75();
        Unit().m_pUsb2Camera = nullptr;
        return adapter.sent;
    }
    // The manual clock is declared before the scope that installs it, so it exists when the scope
    // is built; pauses then advance ticks without real waiting.
    dv::ManualClock m_clock;
    dv::ScopedClock m_clockScope{m_clock};
};

using Runs_ = std::vector<std::pair<int, int>>;

// writes is the total register writes, halts the halts expected, runs the address runs in order.
struct BlockCase {
    int type;
    int writes;
    int halts;
    Runs_ runs;
};

// The block layout of each table as the cameras expect it (consecutive blocks that meet show as
// one run).
const BlockCase kBlockCases[] = {
    {79, 916, 1, {{0x23, 12}, {0x200, 496}, {0x100, 256}, {0x00, 31}, {0x21, 2}, {0x2F, 16},
                  {0x40, 100}, {0x9E, 2}, {0x20, 1}}},
    {81, 664, 1, {{0x20, 1}, {0x23, 12}, {0x180, 9}, {0x190, 9}, {0x200, 478}, {0x00, 31},
                  {0x21, 2}, {0x2F, 16}, {0x40, 12}, {0x7C, 40}, {0x9E, 2}, {0x4C, 48},
                  {0x19, 2}, {0x20, 1}, {0x20, 1}}},
    {86, 932, 1, {{0x23, 12}, {0x200, 512}, {0x100, 256}, {0x00, 31}, {0x21, 2}, {0x2F, 16},
                  {0x40, 100}, {0x9E, 2}, {0x20, 1}}},
    {87, 931, 1, {{0x23, 12}, {0x200, 512}, {0x100, 256}, {0x01, 30}, {0x21, 2}, {0x2F, 16},
                  {0x40, 100}, {0x9E, 2}, {0x20, 1}}},
    {90, 931, 2, {{0x23, 12}, {0x200, 512}, {0x100, 256}, {0x00, 32}, {0x21, 2}, {0x2F, 16},
                  {0x40, 100}, {0x20, 1}}},
    {89, 178, 1, {{0x80, 1}, {0x00, 2}, {0x04, 6}, {0x0D, 2}, {0x30, 1}, {0x40, 24}, {0x80, 29},
                  {0xA5, 31}, {0x8000, 10}, {0x8020, 11}, {0x8800, 60}, {0x80, 1}}},
    {88, 184, 1, {{0x80, 1}, {0x00, 2}, {0x04, 6}, {0x0D, 2}, {0x30, 1}, {0x40, 24}, {0x80, 29},
                  {0xA5, 31}, {0x8000, 11}, {0x8800, 76}, {0x80, 1}}},
    {85, 389, 1, {{0x80, 1}, {0x00, 256}, {0x8000, 15}, {0x8020, 15}, {0x8200, 14}, {0x8210, 14},
                  {0x8220, 17}, {0x8234, 11}, {0x8242, 23}, {0x825C, 6}, {0x8265, 6},
                  {0x8800, 5}, {0x8808, 5}, {0x80, 1}}},
};

TEST_F(StartupRegisters, EachTypeSendsItsBlocksInOrderAfterItsHalt) {
    for (const BlockCase& c : kBlockCases) {
        SCOPED_TRACE(c.type);
        const Sent sent = Run(c.type);
        const auto writes = sent.Writes();
        // The total is the sum of the run lengths, e.g. type 79: 12+496+256+31+2+16+100+2+1 = 916.
        EXPECT_EQ(static_cast<int>(writes.size()), c.writes);
        EXPECT_EQ(Runs(writes), c.runs);
        EXPECT_EQ(sent.Count("halt"), c.halts);
        // The halt comes first (type 81: after its one write of register 0x20).
        const size_t haltAt = c.type == 81 ? 1 : 0;
        // Guards the indexing on the next line when the log is too short.
        ASSERT_GT(sent.log.size(), haltAt);
        EXPECT_EQ(sent.log[haltAt].what, "halt");
        // The shared table must agree with what was actually sent.
        ASSERT_NE(FindStartupTable(c.type), nullptr);
        EXPECT_EQ(FindStartupTable(c.type)->writeCount, c.writes);
    }
}

TEST_F(StartupRegisters, TimingGeneratorValuesStayWithinTheirRegisterWidths) {
    for (int type : {79, 81, 86, 87, 90}) {
        SCOPED_TRACE(type);
        for (const auto& [address, value] : Run(type).Writes()) {
            // Addresses 192 to 255 must not be written at all.
            EXPECT_FALSE(address >= 192 && address <= 255) << address;
            // Width by address: below 192 six bits, 256 to 383 sixteen, 384 and up twenty-two;
            // e.g. 0x201 = 513 allows values below 1 << 22, and 0x7202A fits.
            const int bits = address < 192 ? 6 : address < 384 ? 16 : 22;
            EXPECT_LT(value, 1 << bits) << address;
            EXPECT_LE(address, 1023);
        }
    }
    // Type 85's low registers are byte wide; 0x80 is left out of the check.
    for (const auto& [address, value] : Run(85).Writes())
        if (address <= 0xFF && address != 0x80) {
            EXPECT_LT(value, 256) << address;
        }
}

TEST_F(StartupRegisters, TellingRows) {
    using W = std::vector<std::pair<int, int>>;
    // The caller must keep n within the vector's size; w75 is size-checked first.
    auto head = [](const W& w, size_t n) { return W(w.begin(), w.begin() + n); };
    auto tail = [](const W& w, size_t n) { return W(w.end() - n, w.end()); };

    const W w79 = Run(79).Writes();
    EXPECT_EQ(head(w79, 4), (W{{0x23, 0x3A}, {0x24, 0x0}, {0x25, 0x28}, {0x26, 0x25}}));
    // Offset 12 skips the 0x23 run of 12 to land on the start of the 0x200 block.
    EXPECT_EQ(W(w79.begin() + 12, w79.begin() + 15),
              (W{{0x200, 0x32016}, {0x201, 0x7202A}, {0x202, 0x22002B}}));
    EXPECT_EQ(tail(w79, 3), (W{{0x9E, 0x24}, {0x9F, 0x1}, {0x20, 0xB}}));
    int nonZeroPattern = 0;
    // The bool adds 0 or 1, counting non-zero values in the 0x200 to 0x3EF range.
    for (const auto& [a, v] : w79) nonZeroPattern += a >= 0x200 && a <= 0x3EF && v != 0;
    EXPECT_EQ(nonZeroPattern, 184);

    const W w81 = Run(81).Writes();
    EXPECT_EQ(w81.front(), std::make_pair(0x20, 0x0));
    EXPECT_EQ(tail(w81, 4), (W{{0x19, 0x20}, {0x1A, 0x1}, {0x20, 0xB}, {0x20, 0xB}}));
    int writesOf20 = 0;
    for (const auto& w : w81) writesOf20 += w.first == 0x20;
    // Register 0x20 is written once first and twice at the end, three times in all.
    EXPECT_EQ(writesOf20, 3);
    for (const auto& [a, v] : w81)
        if (a >= 0x40 && a <= 0x7B) {
            EXPECT_EQ(v, 0) << a;
        }

    EXPECT_EQ(Run(90).Writes().back(), std::make_pair(0x20, 0x3));

    // Type 98 has no block case of its own but must open and close like 88 and 89.
    for (int type : {88, 89, 98}) {
        const W w = Run(type).Writes();
        EXPECT_EQ(w.front(), std::make_pair(0x80, 0x7A809)) << type;
        EXPECT_EQ(w.back(), std::make_pair(0x80, 0x7A889)) << type;
    }
    const W w85 = Run(85).Writes();
    EXPECT_EQ(w85.front(), std::make_pair(0x80, 0x9));
    EXPECT_EQ(w85.back(), std::make_pair(0x80, 0x89));

    const W w75 = Run(75).Writes();
    // Asserted so that the head and tail slices below stay in range.
    ASSERT_EQ(w75.size(), 102u);
    EXPECT_EQ(head(w75, 3), (W{{0x3008, 0x82}, {0x3008, 0x42}, {0x3103, 0x93}}));
    EXPECT_EQ(tail(w75, 5),
              (W{{0x3008, 0x2}, {0x3010, 0x10}, {0x4708, 0x0}, {0x3012, 0x7}, {0x5181, 0x20}}));
    std::map<int, int> times;
    for (const auto& [a, v] : w75) {
        ++times[a];
        EXPECT_GE(a, 0x3008);
        EXPECT_LE(a, 0x5901);
        EXPECT_LT(v, 256);
    }
    for (const auto& [a, n] : times) {
        // 0x3008 appears three times (twice at the head, once in the tail), 0x3631 and 0x3632
        // twice each, every other address once.
        const int expected = a == 0x3008 ? 3 : (a == 0x3631 || a == 0x3632) ? 2 : 1;
        EXPECT_EQ(n, expected) << std::hex << a;
    }
}

TEST_F(StartupRegisters, SiblingTablesAndTheTransferWidth) {
    const Sent t89 = Run(89), t98 = Run(98), t88 = Run(88);
    // Compares the whole logs, halt and bit-mode switch included, not just the writes.
    EXPECT_EQ(t89.log, t98.log);
    EXPECT_EQ(t89.log.back().what, "bit16=0");
    EXPECT_EQ(t88.log.back().what, "bit16=1");
    // 88 differs from 89 only in its 0x8000 and 0x8800 blocks (and the 0x8020 block it lacks).
    auto outside = [](const std::vector<std::pair<int, int>>& w) {
        std::vector<std::pair<int, int>> kept;
        for (const auto& x : w)
            if (x.first < 0x8000) kept.push_back(x);
        return kept;
    };
    EXPECT_EQ(outside(t88.Writes()), outside(t89.Writes()));

    // 87 is 86 without register 0.
    auto w86 = Run(86).Writes();
    // Index 12+512+256 = 780 is the first write of the 0x00 block; the first write to address 0
    // with that value is removed, leaving 931 writes as in type 87.
    w86.erase(std::find(w86.begin(), w86.end(), std::make_pair(0x00, w86[12 + 512 + 256].second)));
    EXPECT_EQ(w86, Run(87).Writes());
}

TEST_F(StartupRegisters, OnlyTypeEightyOnePauses) {
    // The clock is manual, so only code that advances it moves TickCount; type 81 must advance it
    // by exactly 10.
    const DWORD before = m_clock.TickCount();
    Run(81);
    EXPECT_EQ(m_clock.TickCount() - before, 10u);
    for (int type : {79, 85, 86, 87, 88, 89, 90, 98, 75}) {
        const DWORD t = m_clock.TickCount();
        Run(type);
        EXPECT_EQ(m_clock.TickCount(), t) << type;
    }
}

TEST_F(StartupRegisters, OtherTypesSendNothingAndDoNotHalt) {
    // Types with no sequence leave the log empty, so not even a halt is sent.
    for (int type : {1, 44, 67, 68, 74, 78, 80, 82, 83, 84, 91, 96, 97, 99, 100, 101, 102}) {
        EXPECT_TRUE(Run(type).log.empty()) << type;
    }
}

TEST_F(StartupRegisters, HaltByFamily) {
    RecordingUsb2 adapter;
    CCameraUnit& unit = Unit();
    unit.m_Type = 1;
    // Type 1 returns 0 both before and after an adapter is attached, and logs nothing.
    EXPECT_EQ(unit.Halt(), 0);  // DirectShow: nothing to halt
    unit.m_pUsb2Camera = &adapter;
    EXPECT_EQ(unit.Halt(), 0);
    EXPECT_TRUE(adapter.sent.log.empty());
    // Each of these types sends one halt and returns 1, so four halts are logged in all.
    for (int type : {44, 54, 67, 102}) {
        unit.m_Type = type;
        EXPECT_EQ(unit.Halt(), 1) << type;
    }
    EXPECT_EQ(adapter.sent.Count("halt"), 4);
    unit.m_pUsb2Camera = nullptr;
    EXPECT_EQ(unit.Halt(), 0);  // no adapter
    unit.m_Type = 20;
    EXPECT_EQ(unit.Halt(), 0);  // a T2 record without its adapter
    unit.m_Type = 5;
    EXPECT_EQ(unit.Halt(), 0);  // a disk-class record without its adapter
}

}  // namespace
