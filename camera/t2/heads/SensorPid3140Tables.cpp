// The start-up tables of the 0x3140 head. Their shape and the configuration rows named below are
// the head's; every other value is a placeholder (0): the values belong to the head's sensor.
#include "camera/t2/heads/SensorPid3140.h"

namespace {

// A sequencer program: 512 instructions of three words, at three consecutive addresses of every
// four from `base`.
template <size_t N>
constexpr std::array<SensorRegisterEntry, N> SequencerProgram(uint16_t base) {
    std::array<SensorRegisterEntry, N> table{};
    for (size_t i = 0; i < N; ++i) table[i] = {static_cast<uint16_t>(base + 4 * (i / 3) + i % 3), 0};
    return table;
}

// The configuration block: registers 0x00 to 0x86, then 0xFF last; the named rows are set.
constexpr std::array<SensorRegisterEntry, kPid3140TableCCount> ConfigurationBlock() {
    std::array<SensorRegisterEntry, kPid3140TableCCount> table{};
    for (int i = 0; i < kPid3140TableCCount - 1; ++i) table[i] = {static_cast<uint16_t>(i), 0};
    table[kPid3140TableCCount - 1] = {0xFF, 0x0001};
    constexpr SensorRegisterEntry kNamed[] = {{0x00, 0x0300}, {0x04, 0x0048}, {0x05, 0x0400}, {0x06, 0x0088},
                                              {0x07, 0x0500}, {0x0F, 0x05A9}, {0x23, 0x0202}, {0x24, 0x0202},
                                              {0x3E, 0x0001}};
    for (const SensorRegisterEntry& row : kNamed) table[row.address].value = row.value;
    return table;
}

}  // namespace

constexpr std::array<SensorRegisterEntry, kPid3140TableACount> kPid3140TableA =
    SequencerProgram<kPid3140TableACount>(0x8000);
constexpr std::array<SensorRegisterEntry, kPid3140TableBCount> kPid3140TableB =
    SequencerProgram<kPid3140TableBCount>(0x8800);
constexpr std::array<SensorRegisterEntry, kPid3140TableCCount> kPid3140TableC = ConfigurationBlock();
static_assert(kPid3140TableA.back().address == 0x87FE && kPid3140TableB.back().address == 0x8FFE,
              "the programs end at 0x87FE and 0x8FFE");
