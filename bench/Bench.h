// Small in-process benchmark runner: each case is warmed up, then timed over repeated runs; the
// table shows the median. Register cases with DV_BENCH in any file of this folder.
//
// A case may name a reference operation (a memory copy or read of the same size, or the bare
// library call it wraps): the runner times the two alternately in the same run and prints the
// case's median as a multiple of the reference's, which compares across machines and busy periods.
#pragma once
#include <cstddef>
#include <functional>
#include <string>
#include <vector>

namespace bench {

struct Reference {
    std::string name;             // e.g. "copy 15.1 MB" (empty: no reference)
    std::function<void()> setup;  // once, before timing (may be empty)
    std::function<void()> run;
};

struct Case {
    std::string name;     // operation, saying exactly what is timed
    std::string size;     // e.g. "2592x1944 8-bit"
    double megapixels;    // pixels produced per run (read, for measurements), for the rate column (0: no rate)
    std::function<void()> setup;  // once, before timing (may be empty)
    std::function<void()> run;    // the timed operation
    Reference reference{};        // what the time is read against (optional)
    bool runsLast = false;        // after every other case (the whole-program pipeline rows)
    double megabytes = 0;         // bytes written or read per run in millions, for the MB/s column (0: none)
    std::function<void()> teardown;  // once, after timing (may be empty): e.g. removes big files
    double perPictureMegapixels = 0;  // rows that handle several pictures: megapixels of one, for a
                                      // line of ms per megapixel per picture (0: no such line)
};

std::vector<Case>& Registry();

// The memory-bandwidth floors: copying `bytes` from one buffer to another, and reading `bytes`.
Reference CopyFloor(size_t bytes);
Reference ReadFloor(size_t bytes);

// A refused call ends the run at once with the call and its status: a benchmark that measured a
// refusal would print a fast, false time.
[[noreturn]] void Refused(const char* call, long status);
// A step that did not happen (no window, no frames): the run ends with what failed.
[[noreturn]] void Failed(const char* what);
// Image-library statuses: 0 is success.
inline void Require(int status, const char* call) {
    if (status != 0) Refused(call, status);
}
// A condition a benched call must meet (a result, a count): the run ends with what failed.
inline void Check(bool ok, const char* what) {
    if (!ok) Failed(what);
}
// Entries that return 1 on success and 0 on failure.
inline void RequireOk(int ok, const char* call) {
    if (ok != 1) Refused(call, ok);
}

struct Registrar {
    explicit Registrar(std::function<void(std::vector<Case>&)> add) { add(Registry()); }
};

}  // namespace bench

#define DV_BENCH_CONCAT2(a, b) a##b
#define DV_BENCH_CONCAT(a, b) DV_BENCH_CONCAT2(a, b)
// DV_BENCH { cases.push_back({...}); }
#define DV_BENCH static ::bench::Registrar DV_BENCH_CONCAT(dv_bench_, __LINE__)([](std::vector<::bench::Case>& cases)
