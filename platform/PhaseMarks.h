// Marks of the program's start-up and close phases, for the start-up benchmark.
#pragma once

#include <atomic>

namespace dv {

// The environment variable that names the file the marks go to; without it a mark costs one
// load of a flag.
inline constexpr wchar_t kPhaseLogVariable[] = L"DRAVION_PHASE_LOG";

// Milliseconds on the monotonic performance counter (the same clock in every process).
double PhaseClockMs();

// Appends "<ms> <phase>" as one line to the file named by DRAVION_PHASE_LOG (opened once, for
// appending, shared); nothing when the variable is unset or the file cannot be opened.
void PhaseMark(const char* phase);

// PhaseMark the first time only: for a phase reached on a path that runs many times (a frame).
inline void PhaseMarkOnce(std::atomic<bool>& marked, const char* phase) {
    if (marked.load(std::memory_order_relaxed) || marked.exchange(true)) return;
    PhaseMark(phase);
}

}  // namespace dv
