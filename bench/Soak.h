// The soak run: the real program with one simulated 5-megapixel camera live for a number of
// minutes, all picture adjustments on, a still every 10 s and a recording of one minute; it prints
// the program's memory, handle counts and dropped frames every minute. Opt-in (`--soak`), never
// part of the timed table.
#pragma once

namespace bench {

// Runs the soak for `minutes` (at least 2: the first minute is the memory baseline) and returns
// the process exit code: 0 when every step happened, memory stayed within 5 % of its value after
// the first minute and the program ended cleanly; 1 when memory grew or the exit was not clean.
// A step that did not happen (no window, no still, no recording) ends the run through Failed.
int RunSoak(int minutes);

}  // namespace bench
