// Start-up programmes of the first-line USB 2.0 cameras as step data: register writes, waits,
// reads into a member, read-modify-writes, access table fills, choices by a value read earlier
// (or by the programme's argument), debugger texts, and the few class operations a programme
// calls. A class runs its programme with RunStartupProgram against itself; no step stops the
// programme, which always returns 1.
#pragma once
#include <cstdint>
#include <span>

namespace startup {

enum class Step : uint8_t {
    Write,            // register a = v
    Wait,             // v milliseconds
    Read,             // member m = (register a >> shift) & mask; a failed read gives 0
    ReadModifyWrite,  // register a = (register a as read) | v
    TableFill,        // access table: every byte set to v, then the entries
    Choice,           // the case whose match equals member m (kAnyOther: every other value)
    DebugText,        // text to the debugger output
    Operation,        // the class's operation op (a, v)
    SetMember,        // member m = v
};

// Members a programme reads into, sets or chooses by.
enum class Member : uint8_t {
    None,
    ChipVersion,
    Revision,
    Argument,  // the programme's argument
    StoredGain,
    StoredExposure,
    Mode,
    SensorInitialised,
    StateWord0,
    StateWord1,
    Kept12,
    Kept13,
    Kept14,
    Count
};

// Class operations a programme calls.
enum class Op : uint8_t {
    None,
    ReadColorMode,     // the colour mode from user byte 5
    WriteAutoControl,  // register a = (auto exposure ? 1 : 0) | (auto gain ? 2 : 0)
    AutoGainOff,
    AutoExposureOff,
    WriteColorGain,  // colour gain a (which) = v
};

// One access table entry: default value and flags.
struct AccessDefault {
    uint16_t address;
    uint16_t defaultValue;
    uint8_t readable, writable;
};

struct ProgramStep;
constexpr int kAnyOther = -1;
struct ProgramCase {
    int match;
    std::span<const ProgramStep> steps;
};

struct ProgramStep {
    Step kind;
    int a = 0;
    int v = 0;
    Member m = Member::None;
    int shift = 0;
    int mask = -1;
    Op op = Op::None;
    std::span<const AccessDefault> table{};
    std::span<const ProgramCase> cases{};
    const wchar_t* text = nullptr;
};

using Program = std::span<const ProgramStep>;

// Step constructors, so that programmes read as lists.
constexpr ProgramStep W(int address, int value) { return {Step::Write, address, value}; }
constexpr ProgramStep Wait(int ms) { return {Step::Wait, 0, ms}; }
constexpr ProgramStep Read(int address, Member into, int shift = 0, int mask = -1) {
    return {Step::Read, address, 0, into, shift, mask};
}
constexpr ProgramStep Rmw(int address, int orMask) { return {Step::ReadModifyWrite, address, orMask}; }
constexpr ProgramStep Fill(int byte, std::span<const AccessDefault> entries) {
    return {Step::TableFill, 0, byte, Member::None, 0, -1, Op::None, entries};
}
constexpr ProgramStep Choose(Member by, std::span<const ProgramCase> cases) {
    return {Step::Choice, 0, 0, by, 0, -1, Op::None, {}, cases};
}
constexpr ProgramStep Debug(const wchar_t* text) {
    return {Step::DebugText, 0, 0, Member::None, 0, -1, Op::None, {}, {}, text};
}
constexpr ProgramStep Call(Op op, int a = 0, int v = 0) {
    return {Step::Operation, a, v, Member::None, 0, -1, op};
}
constexpr ProgramStep Set(Member member, int value) { return {Step::SetMember, 0, value, member}; }

// What a programme runs against: the model class.
class IProgramTarget {
public:
    virtual ~IProgramTarget() = default;
    virtual int ProgramWrite(int address, int value) = 0;
    virtual int ProgramRead(int address, int* value) = 0;
    virtual void ProgramFill(int byte, std::span<const AccessDefault> entries) = 0;
    virtual void ProgramSet(Member member, int value) = 0;
    // A member's value before the programme runs (a choice by a value an earlier run read).
    virtual int ProgramGet(Member) { return 0; }
    virtual int ProgramOperation(Op op, int a, int v) = 0;
};

// Runs the steps; waits go through the injectable clock. Members start from the target's values,
// the Argument member from the argument.
int RunStartupProgram(Program steps, IProgramTarget& target, int argument = 0);

}  // namespace startup
