// The start-up programmes of the Nox CCD cameras, one table per type in the order the camera
// takes its writes. Runs of "all 0 except" are kept as Fill steps with their exceptions, so each
// row reads as the data sheet gives it.
#include "camera/usb2/nox/NoxCcdProgrammes.h"

#include <windows.h>

#include "Clock.h"

namespace noxccd {

// Placeholder: the real tag is model data each camera's EEPROM carries.
const unsigned char kCalibrationTag[6] = {'V', 'N', 'X', '5', '7', 'C'};

namespace {

using S = ProgrammeStep;
using RV = RegisterValue;

// The helpers fill a ProgrammeStep in field order: kind, then a and b, then values, pairs, groups,
// clock and steps. The runner reads a as the first register, wait time or stored exposure, and b
// as the value, last register or word count.
constexpr S SkipUnlessPending() { return {Step::SkipUnlessPending}; }
constexpr S Reset() { return {Step::Reset}; }
constexpr S Wait(int ms) { return {Step::Wait, ms}; }
constexpr S W(int reg, int value) { return {Step::Write, reg, value}; }
constexpr S Fpga(int reg, int value) { return {Step::FpgaWrite, reg, value}; }
constexpr S Run(int first, std::span<const int32_t> values) {
    return {Step::Run, first, 0, values};
}
constexpr S Fill(int first, int last, std::span<const RV> except = {}) {
    return {Step::Fill, first, last, {}, except};
}
constexpr S Groups(std::span<const PatternGroup> groups) {
    return {Step::Patterns, 0, 0, {}, {}, groups};
}
constexpr S Placeholders(int first, int words) { return {Step::PlaceholderRun, first, words}; }
constexpr S Clock(const ClockWrites& writes) {
    return {Step::ClockBranch, 0, 0, {}, {}, {}, &writes};
}
constexpr S Calibration() { return {Step::Calibration}; }
constexpr S Steps(std::span<const S> steps) { return {Step::Steps, 0, 0, {}, {}, {}, nullptr, steps}; }
constexpr S Finish(int storedExposure = -1) { return {Step::Finish, storedExposure}; }

// ---- shared rows ----------------------------------------------------------------------------

constexpr int32_t kZeroFive[] = {0, 5};
// Run(33, kZeroOne) writes 33 = 0 and 34 = 1. kZeroFive gives 34 = 5 instead.
constexpr int32_t kZeroOne[] = {0, 1};
// Fill(47, 62, k47To62) writes 47 = 9 and 49 = 6, and 0 to each other register of 48..62.
constexpr RV k47To62[] = {{47, 9}, {49, 6}};

// Registers 400.. of types 56, 57 and 58: (270, 1) (544, 1) (209, 3) (333, 6) (270, 7)
// (414, 9) (270, 10) (145, 267) (992, 267).
constexpr int32_t k56From400[] = {1105921, 2228225, 856067, 1363974, 1105927,
                                  1695753, 1105930, 594187,  4063499};

// Registers 25 and 26 (and 17, 19 for selection 2) by the clock of types 56, 57, 58.
constexpr RV k56Clock0[] = {{25, 32}, {26, 1}};
// Selection 2 also writes 17 and 19. This comes after Fill(0, 30), so for type 56 register 17 ends
// as 24 rather than the 30 of k56From0, and 19 ends as 15 rather than 2.
constexpr RV k56Clock1[] = {{25, 24}, {26, 1}};
constexpr RV k56Clock2[] = {{25, 42}, {26, 1}, {17, 24}, {19, 15}};
constexpr ClockWrites k56Clock = {{k56Clock0, k56Clock1, k56Clock2}};

// ---- types 56 and 57 --------------------------------------------------------------------------

constexpr int32_t k56From35[] = {62, 7, 32, 39, 55, 6, 22, 1, 32, 39, 5, 2};
// (53, 1) (544, 1) (28, 3) (80, 6) (53, 7) (117, 17) (53, 27) (0, 1068) (992, 1068).
constexpr int32_t k56From384[] = {217089, 2228225, 114691, 327686, 217095,
                                  479249, 217115,  1068,   4064300};
// There are 28 known words for a group of 28 words. GroupWord checks the known words before the
// closing word, so this table gives every word of the group, including the last.
constexpr uint32_t k56Group512[] = {
    204825,  466994,  3211317, 2433078, 1065015, 24632,   213049, 221242, 1359991, 295032,
    1089719, 57528,   1327351, 286968,  1098039, 33080,   1352055, 319864, 2425222, 1122695,
    483720,  197002,  459161,  475548,  508330,  247545,  239357, 4187902};
// Each group starts where the previous one ends: 512 + 28 = 540, 540 + 25 = 565, and so on up to
// 926 + 64 = 990. Registers 512..989 are therefore written with no gap.
constexpr PatternGroup k56Groups[] = {
    {512, 28, 1790, kPatternLast, k56Group512},
    {540, 25, 1790, kPatternLast, {}},
    {565, 27, 1790, kPatternLast, {}},
    {592, 37, 1790, kPatternLast, {}},
    {629, 28, 1790, kPatternLast, {}},
    {657, 64, 1790, kPatternLast, {}},
    {721, 61, 1790, kPatternLast, {}},
    {782, 63, 1790, kPatternLast, {}},
    {845, 14, 111, 268, {}},
    {859, 67, 1790, kPatternLast, {}},
    {926, 64, 1790, kPatternLast, {}},
};
// Fill(0, 30, k56From0) writes all 31 registers. For example, 1 = 8, 2 = 0 and 7 = 3.
constexpr RV k56From0[] = {{1, 8}, {7, 3}, {16, 3}, {17, 30}, {18, 6}, {19, 2}, {20, 1}};
// This row already holds 158 = 36 and 159 = 1. The W(158, 36) and W(159, 1) steps that follow
// write the same values again.
constexpr RV k56From124[] = {{140, 56}, {141, 3}, {143, 56}, {144, 5}, {145, 2},
                             {152, 1},  {155, 7}, {157, 1},  {158, 36}, {159, 1}};

// Steps 1-13 of types 56 and 57: the load up to the clock branch.
constexpr S k56Load[] = {
    Reset(), Wait(40),
    Run(35, k56From35),
    Run(384, k56From384),
    Run(400, k56From400),
    Groups(k56Groups),
    Fill(0, 30, k56From0),
    Run(33, kZeroFive),
    Fill(47, 62, k47To62),
    Fill(64, 75),
    Fill(124, 163, k56From124),
    W(158, 36), W(159, 1),
    Fill(76, 123),
    Clock(k56Clock),
};

// After the shared load and the clock branch, register 32 = 11 and 24 = 15 close the programme.
constexpr S kType56[] = {
    Steps(k56Load),
    W(32, 11), W(24, 15),
    Finish(),
};

// The calibration step comes between the clock branch and the closing writes. The base target's
// ProgrammeCalibrate does nothing, so the step acts only where a class overrides it, as type 57
// does.
constexpr S kType57[] = {
    Steps(k56Load),
    Calibration(),
    W(32, 11), W(24, 15),
    Finish(),
};

// ---- type 58 ----------------------------------------------------------------------------------

constexpr int32_t k58From35[] = {63, 0, 56, 63, 55, 6, 58, 0, 48, 36, 7, 2};
// (27, 1) (544, 1) (608, 1) (0, 2) (60, 4) (0, 5) (88, 1063) (0, 1064) (0, 1069) (992, 1069).
constexpr int32_t k58From384[] = {110593, 2228225, 2490369, 2,    245764,
                                  5,      361511,  1064,    1069, 4064301};
// There are 6 known words for a group of 27. Words 6..25 rise from the count in the low 12 bits of
// the sixth word, and word 26 is the closing word.
constexpr uint32_t k58Group512[] = {204820, 466996, 2318390, 1318967, 16440, 2310201};
constexpr PatternGroup k58Groups[] = {
    {512, 27, 1789, kPatternLast, k58Group512},
    {539, 33, 1789, kPatternLast, {}},
    {572, 28, 1789, kPatternLast, {}},
    {600, 28, 1789, kPatternLast, {}},
};
constexpr RV k58From0[] = {{1, 14}, {7, 3}};
constexpr RV k58From124[] = {{140, 36}, {141, 2}, {143, 34}, {144, 4}, {145, 2},
                             {152, 1},  {155, 2}, {157, 1},  {158, 36}, {159, 1}};

// This has the shape of the type 56 load but starts with SkipUnlessPending. The whole programme is
// therefore skipped when no start-up is due. It shares registers 400.. and the clock rows with
// type 56.
constexpr S kType58[] = {
    SkipUnlessPending(), Reset(), Wait(40),
    Run(35, k58From35),
    Run(384, k58From384),
    Run(400, k56From400),
    Groups(k58Groups),
    Fill(0, 30, k58From0),
    Run(33, kZeroFive),
    Fill(47, 62, k47To62),
    Fill(64, 75),
    Fill(124, 163, k58From124),
    W(158, 36), W(159, 1),
    Fill(76, 123),
    Clock(k56Clock),
    W(32, 11), W(24, 15),
    Finish(),
};

// ---- type 64 ----------------------------------------------------------------------------------

constexpr int32_t k64From35[] = {63, 7, 56, 39, 55, 6, 63, 1, 0, 39, 5, 2};
// (28, 1) (544, 1) (608, 1) (125, 2) (70, 3) (97, 48) (70, 49) (0, 1252) (992, 1252).
constexpr int32_t k64From384[] = {114689, 2228225, 2490369, 512002, 286723,
                                  397360, 286769,  1252,    4064484};
// (213, 1) (544, 1) (608, 1) (304, 2) (367, 9) (304, 10) (149, 511) (992, 511).
constexpr int32_t k64From400[] = {872449,  2228225, 2490369, 1245186,
                                  1503241, 1245194, 610815,  4063743};
constexpr uint32_t k64Group512[] = {204810, 466989, 1376303, 73776, 3358769, 2318386};
constexpr PatternGroup k64Groups[] = {
    {512, 28, 480, kPatternLast, k64Group512},
    {540, 42, 1920, kPatternLast, {}},
    {582, 27, 1920, kPatternLast, {}},
    {609, 28, 1920, kPatternLast, {}},
    {637, 24, 1920, kPatternLast, {}},
    {661, 64, 1680, kPatternLast, {}},
    {725, 91, 2352, kPatternLast, {}},
    {816, 44, 483, 294, {}},
    {860, 19, 2352, kPatternLast, {}},
    {879, 64, 2352, kPatternLast, {}},
    {943, 27, 480, kPatternLast, {}},
};
constexpr RV k64From1[] = {{1, 8}, {2, 3}, {7, 8}};
constexpr RV k64From47[] = {{47, 9}, {49, 6}, {54, 1}};
// The Fill(64, 163) that uses this row is followed by W(158, 36), so register 158 ends as 36, not
// 3. The later Fill(76, 123) rewrites 76..123 to 0, which this row leaves at 0 anyway.
constexpr RV k64From64[] = {{140, 59}, {141, 2}, {143, 55}, {144, 3}, {145, 2},
                            {146, 43}, {147, 9}, {149, 39}, {150, 10}, {151, 2},
                            {152, 1},  {155, 2}, {157, 1},  {158, 3},  {161, 4}};
constexpr RV k64From16[] = {{24, 10}, {28, 31}};
// Register 25 by the clock, 26 = 1, then both back to 0 whatever the clock.
constexpr RV k64Clock0[] = {{25, 32}, {26, 1}, {25, 0}, {26, 0}};
// Selection 2 reuses the rows of clock 0. For every clock, registers 25 and 26 end at 0.
constexpr RV k64Clock1[] = {{25, 24}, {26, 1}, {25, 0}, {26, 0}};
constexpr ClockWrites k64Clock = {{k64Clock0, k64Clock1, k64Clock0}};

// Unlike types 56 to 58, the wait after the reset is 10 ms, and registers 16..30 are filled after
// the 64..163 block instead of before it.
constexpr S kType64[] = {
    SkipUnlessPending(), Reset(), Wait(10),
    Run(35, k64From35),
    Run(384, k64From384),
    Run(400, k64From400),
    Groups(k64Groups),
    Fill(1, 15, k64From1),
    Run(33, kZeroOne),
    Fill(47, 62, k64From47),
    Fill(64, 163, k64From64),
    W(158, 36), W(159, 1),
    Fill(76, 123),
    Fill(16, 30, k64From16),
    Clock(k64Clock),
    W(32, 11),
    Finish(),
};

// ---- type 65 (no clock branch) -----------------------------------------------------------------

constexpr int32_t k65From35[] = {23, 55, 49, 37, 55, 6, 20, 53, 48, 37, 5, 2};
// (0, 1) (544, 1) (608, 1) (25, 2) (48, 3) (54, 4) (85, 13) (54, 14) (117, 981) (143, 1001)
// (992, 1001).
constexpr int32_t k65From384[] = {1,      2228225, 2490369, 102402, 196611, 221188,
                                  348173, 221198,  480213,  586729, 4064233};
// The group starts with six known words, and the rest of its 25 words rise toward 1601.
constexpr uint32_t k65Group512[] = {221232, 1106015, 73824, 508003, 1417329, 327794};
constexpr PatternGroup k65Groups[] = {
    {512, 25, 1601, kPatternLast, k65Group512},
    {537, 23, 1601, kPatternLast, {}},
    {560, 6, 1601, kPatternLast, {}},
    {566, 31, 1601, kPatternLast, {}},
    {597, 32, 1601, kPatternLast, {}},
    {629, 26, 1601, kPatternLast, {}},
    {655, 32, 1601, kPatternLast, {}},
    {687, 34, 1790, kPatternLast, {}},
    {721, 61, 1790, kPatternLast, {}},
    {782, 63, 1790, kPatternLast, {}},
    {845, 81, 1790, kPatternLast, {}},
    {926, 64, 1790, kPatternLast, {}},
};
// This is filled over 0..31, one register further than the rows of types 56 and 58.
constexpr RV k65From0[] = {{1, 8}, {6, 2}, {7, 7}, {28, 4}};
constexpr RV k65From64[] = {{140, 51}, {143, 29}, {144, 1}, {145, 2},
                            {152, 1},  {155, 3},  {157, 1}, {158, 4}};

// The programme writes 32 = 0 itself before the reset, because type 65's clock preparation writes
// nothing. There is no pending check, no clock branch and no write of 400.., and Finish is given 3
// in place of the default -1.
constexpr S kType65[] = {
    W(32, 0), Reset(), Wait(40),
    Run(35, k65From35),
    Run(384, k65From384),
    Groups(k65Groups),
    Fill(0, 31, k65From0),
    Run(33, kZeroOne),
    Fill(47, 62, k47To62),
    Fill(64, 163, k65From64),
    W(32, 11),
    Finish(3),
};

// ---- type 59 (8-bit registers 0-255, 24-bit words at 16-bit addresses) -------------------------

constexpr RV k59From0[] = {
    {0, 128},   {1, 32},    {2, 128},   {3, 2},     {6, 3},     {7, 64},    {8, 30},
    {9, 30},    {10, 30},   {11, 30},   {15, 28},   {18, 1},    {19, 8},    {21, 192},
    {23, 2},    {24, 68},   {27, 1},    {32, 16},   {34, 60},   {35, 128},  {40, 24},
    {41, 152},  {52, 16},   {53, 1},    {54, 40},   {55, 129},  {60, 24},   {61, 152},
    {119, 247}, {120, 255}, {128, 15},  {129, 200}, {131, 176}, {132, 119}, {133, 2},
    {135, 241}, {136, 67},  {137, 245}, {138, 76},  {139, 48},  {141, 255}, {142, 255},
    {151, 9},   {152, 176}, {154, 234}, {155, 128}, {168, 1},   {170, 1},   {171, 128}};
// These 14 words go to 0x8000..0x800D. Like every address from 1024 up, they are not kept in the
// timing shadow.
constexpr int32_t k59From8000[] = {8650753, 8912897, 2162689, 2510850, 2097155,
                                   2228252, 2310173, 2097182, 2511864, 2098169,
                                   2368530, 2098195, 2164716, 4130796};
// This run covers 0x8800..0x8804, and the one below covers 0x8808..0x880C.
constexpr int32_t k59From8800[] = {1116161, 383002, 84020, 1415246, 6715313};
constexpr int32_t k59From8808[] = {1116161, 382994, 84004, 1415222, 6583257};

// Register 128 = 9 comes before the reset and 128 = 137 comes last. Fill(0, 255) writes all 256
// 8-bit registers, and none of the Placeholders ranges overlap.
constexpr S kType59[] = {
    SkipUnlessPending(),
    W(128, 9), Reset(), Wait(60),
    Fill(0, 255, k59From0),
    Run(0x8000, k59From8000),
    Placeholders(0x8020, 15),
    Placeholders(0x8200, 13),
    Placeholders(0x8210, 14),
    Placeholders(0x8220, 18),
    Placeholders(0x8234, 11),
    Placeholders(0x8242, 23),
    Placeholders(0x825C, 6),
    Placeholders(0x8265, 6),
    Run(0x8800, k59From8800),
    Run(0x8808, k59From8808),
    W(128, 137),
    Finish(),
};

// ---- type 61 (sensor registers, then the FPGA's picture size) ---------------------------------

constexpr S kType61[] = {
    Wait(40),
    W(0, 12), W(1, 2), W(3, 2), W(4, 19), W(124, 58), W(125, 4), W(126, 128), W(127, 103),
    W(38, 0), W(8, 1), W(9, 0),
    Fpga(33, 148), Fpga(34, 0), Fpga(35, 22), Fpga(36, 0), Fpga(37, 0), Fpga(38, 5),
    Fpga(39, 0), Fpga(40, 4), Fpga(32, 1),
    Finish(),
};

// ---- the runner --------------------------------------------------------------------------------

int32_t FillValue(std::span<const RV> except, int reg) {
    // The first row with the register wins, so a duplicate later in the list is never used.
    for (const RV& row : except)
        if (row.reg == reg) return row.value;
    // A register with no row in the list is written as 0.
    return 0;
}

// Runner holds only a reference, so the target must outlive the run.
class Runner {
public:
    explicit Runner(IProgrammeTarget& target) : m_target(target) {}

    // Steps run in table order, and the first step that returns false stops this list.
    void Run(Programme steps) {
        for (const ProgrammeStep& s : steps)
            if (!Do(s)) return;
    }

private:
    // false ends the programme.
    bool Do(const ProgrammeStep& s) {
        // Only SkipUnlessPending can return false. Every other kind returns true, including when
        // its writes fail, because their results are not checked.
        switch (s.kind) {
        case Step::SkipUnlessPending: return m_target.ProgrammePending();
        case Step::Reset: m_target.ProgrammeReset(); break;
        // The wait is s.a milliseconds on the current clock, for example 40 after the reset of
        // type 56.
        case Step::Wait: dv::CurrentClock().Sleep(static_cast<DWORD>(s.a)); break;
        case Step::Write: m_target.ProgrammeWrite(s.a, s.b); break;
        case Step::FpgaWrite: m_target.ProgrammeFpgaWrite(s.a, s.b); break;
        case Step::Run:
            // This writes consecutive registers from s.a. For example, Run(35, k56From35) writes
            // its 12 values to 35..46.
            for (size_t i = 0; i < s.values.size(); ++i)
                m_target.ProgrammeWrite(s.a + static_cast<int>(i), s.values[i]);
            break;
        case Step::Fill:
            // Both ends are included. Fill(64, 75) writes 12 zeros.
            for (int reg = s.a; reg <= s.b; ++reg) m_target.ProgrammeWrite(reg, FillValue(s.pairs, reg));
            break;
        case Step::Patterns:
            // Groups are written in table order, each word going to its group's first register
            // plus the word's index.
            for (const PatternGroup& g : s.groups)
                for (int k = 0; k < g.words; ++k)
                    m_target.ProgrammeWrite(g.first + k, static_cast<int32_t>(GroupWord(g, k)));
            break;
        case Step::PlaceholderRun:
            // Word k goes to s.a + k with value 0x200000 + 16 * k. For example, 0x8021 gets
            // 0x200010.
            for (int k = 0; k < s.b; ++k) m_target.ProgrammeWrite(s.a + k, PlaceholderWord(k));
            break;
        case Step::ClockBranch: {
            // Any selection other than 1 or 2, such as 3, uses the rows of selection 0.
            const int selection = m_target.ProgrammeClock();
            for (const RV& w : s.clock->selection[selection == 1 || selection == 2 ? selection : 0])
                m_target.ProgrammeWrite(w.reg, w.value);
            break;
        }
        case Step::Calibration: m_target.ProgrammeCalibrate(); break;
        // A nested list runs through Run, so a false inside it ends only that inner list, and the
        // outer list continues.
        case Step::Steps: Run(s.steps); break;
        // s.a is the stored exposure that Finish was given, -1 unless a value was passed.
        case Step::Finish: m_target.ProgrammeFinish(s.a); break;
        }
        return true;
    }

    IProgrammeTarget& m_target;
};

}  // namespace

// Placeholder words rise in count from the last known word to the closing count, alternating
// between two patterns.
uint32_t GroupWord(const PatternGroup& group, int k) {
    // Word k comes from the known words while k is below their count, which is checked before the
    // closing word.
    const int known = static_cast<int>(group.known.size());
    if (k < known) return group.known[k];
    // The last word, index words - 1, is the closing pattern at the closing count.
    if (k >= group.words - 1) return PatternWord(group.lastPattern, group.lastCount);
    // Interpolation starts from the low 12 bits of the last known word, or from 0 when the group
    // has no known words.
    const int from = known ? static_cast<int>(group.known[known - 1] & 0xFFF) : 0;
    const int fillers = group.words - known - 1;
    const int j = k - known;
    // For example, a group of 25 words with no known words and a closing count of 1790 gives 24
    // fillers. Word 0 gets 1790 / 25 = 71 and word 1 gets 3580 / 25 = 143, using integer division.
    const int count = from + (j + 1) * (group.lastCount - from) / (fillers + 1);
    // Even filler indices use pattern 78 and odd ones use pattern 330.
    return PatternWord(j % 2 ? 330 : 78, count);
}

// Placeholder: the controller words the data sheet does not list.
int32_t PlaceholderWord(int k) { return 0x200000 + 16 * k; }

// Types 60, 66 and any other type get an empty programme, which the runner finishes without a
// write.
Programme ProgrammeOf(int type) {
    switch (type) {
    case 56: return kType56;
    case 57: return kType57;
    case 58: return kType58;
    case 59: return kType59;
    case 61: return kType61;
    case 64: return kType64;
    case 65: return kType65;
    default: return {};
    }
}

// The result is 1 whether the programme ran to its end or stopped at SkipUnlessPending.
int RunNoxCcdProgramme(Programme steps, IProgrammeTarget& target) {
    Runner(target).Run(steps);
    return 1;
}

}  // namespace noxccd
