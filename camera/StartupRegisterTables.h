// Start-up register tables of the nine first-line USB 2.0 camera types whose timing generator,
// FPGA or sensor is loaded with a complete register set at every live capture start
// (79, 81, 85, 86, 87, 88, 89/98, 90, 75). A table is a list of steps in the order they are
// sent: the halt, pauses, blocks of consecutive registers, single writes and the 16-bit
// transfer switch at the end. Writes go through the camera record's register write.
#pragma once
#include <cstdint>
#include <span>

enum class StartupOp : uint8_t {
    Halt,       // CCameraUnit::Halt
    Pause,      // value: milliseconds
    Block,      // count writes to first, first + 1, ...: values, then fill for the rest
    Write,      // one write of value to first
    List,       // the pairs, one write each, in their order
    BitMode16,  // CCameraUnit::SetBitMode16(fill)
};

struct RegisterWrite {
    uint32_t address;
    uint32_t value;
};

struct StartupStep {
    StartupOp op;
    uint32_t first = 0;
    uint32_t count = 0;
    std::span<const uint32_t> values{};  // leading values of a block
    uint32_t fill = 0;  // value of every later register of a block; the value of Write, Pause
    std::span<const RegisterWrite> pairs{};  // List
};

struct StartupTable {
    int type;        // the first type that runs it
    int otherType;   // a second type that runs the same table (-1: none)
    int writeCount;  // register writes in all
    std::span<const StartupStep> steps;
};

// The table of a camera type, null for types without one.
const StartupTable* FindStartupTable(int type);

// The table's register writes in order: up to capacity of them into out; returns the number of
// writes the table has.
int ExpandStartupWrites(const StartupTable& table, RegisterWrite* out, int capacity);
