// Start-up programmes of the Nox CCD cameras as step data: timing-generator loads of types 56,
// 57, 58, 64 and 65, the controller load of type 59 and the sensor set-up of type 61. A model runs
// its programme with RunNoxCcdProgramme against itself; no write result stops a programme, which
// always returns 1.
//
// Timing registers 384 and up take pattern words: a 10-bit pattern over a 12-bit count that rises
// within a group of words. Groups from register 512 are kept as their register range, word count
// and closing word; only the words the camera's data sheet lists are stored, the others are
// placeholders made up on the fly (rising counts, a fixed pair of patterns).
#pragma once
#include <cstdint>
#include <span>

namespace noxccd {

enum class Step : uint8_t {
    SkipUnlessPending,  // the programme ends at once (1) unless the start-up is due
    Reset,              // FPGA register 6 = 17, then 0
    Wait,               // a milliseconds
    Write,              // register a = b, through the type's writer
    FpgaWrite,          // FPGA register a = b
    Run,                // registers a, a + 1, ... = values
    Fill,               // registers a..b ascending: 0, or the value the pairs give
    Patterns,           // pattern-word groups (registers from each group's first)
    PlaceholderRun,     // registers a, a + 1, ... (b of them) = placeholder words
    ClockBranch,        // the writes of the clock selection read back from the FPGA
    Calibration,        // the EEPROM calibration (type 57)
    Steps,              // the steps of a shared part of programmes
    Finish,             // the start-up is no longer due; a >= 0: stored exposure = a
};

struct RegisterValue {
    uint16_t reg;
    int32_t value;
};

// A group of pattern words: registers first .. first + words - 1, closing with (lastPattern,
// lastCount). `known` holds the group's first words as the data sheet gives them.
struct PatternGroup {
    uint16_t first;
    uint16_t words;
    uint16_t lastCount;
    uint16_t lastPattern;
    std::span<const uint32_t> known;
};

// The writes of a clock branch for selections 0, 1 and 2 (a failed read counts as 0).
struct ClockWrites {
    std::span<const RegisterValue> selection[3];
};

struct ProgrammeStep;

struct ProgrammeStep {
    Step kind;
    int a = 0;
    int b = 0;
    std::span<const int32_t> values{};
    std::span<const RegisterValue> pairs{};
    std::span<const PatternGroup> groups{};
    const ClockWrites* clock = nullptr;
    std::span<const ProgrammeStep> steps{};
};

using Programme = std::span<const ProgrammeStep>;

constexpr uint32_t PatternWord(int pattern, int count) {
    return static_cast<uint32_t>(pattern) << 12 | static_cast<uint32_t>(count);
}
constexpr int kPatternLast = 1022;  // the pattern that closes a group from register 512

// Word k of a group: a known word, a placeholder, or the closing word.
uint32_t GroupWord(const PatternGroup& group, int k);
// Placeholder word k of a placeholder run.
int32_t PlaceholderWord(int k);

// The programme of a camera type (56, 57, 58, 59, 61, 64, 65); empty for the others.
Programme ProgrammeOf(int type);

// The six characters type 57's EEPROM carries in user bytes 16-21 when it holds a calibration.
extern const unsigned char kCalibrationTag[6];

// What a programme runs against: the model class.
class IProgrammeTarget {
public:
    virtual ~IProgrammeTarget() = default;
    virtual int ProgrammeWrite(int reg, int value) = 0;
    virtual int ProgrammeFpgaWrite(int reg, int value) = 0;
    virtual int ProgrammeReset() = 0;
    virtual bool ProgrammePending() const = 0;
    // The clock selection as GetClock reports it; 0 when the read fails.
    virtual int ProgrammeClock() = 0;
    virtual void ProgrammeCalibrate() = 0;
    virtual void ProgrammeFinish(int storedExposure) = 0;
};

// Runs the steps; waits go through the injectable clock. Returns 1.
int RunNoxCcdProgramme(Programme steps, IProgrammeTarget& target);

}  // namespace noxccd
