// The start-up and close of the whole program, phase by phase, from the program's own marks
// (DRAVION_PHASE_LOG): opt-in (`--startup`), never part of the timed table.
#pragma once

namespace bench {

// Starts and closes the program `runs` times with one simulated type-67 camera and a fresh
// settings file, and prints each phase's time per run and their median. A start that shows no
// frame or a close that does not end the program ends the run through Failed.
int RunStartup(int runs);

}  // namespace bench
