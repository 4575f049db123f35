// Small in-process benchmark runner: each case is warmed up, then timed over repeated runs; the
// table shows the median. Register cases with DV_BENCH in any file of this folder.
#pragma once
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

namespace bench {

struct Case {
    std::string name;     // operation
    std::string size;     // e.g. "2592x1944 8-bit"
    double megapixels;    // pixels handled per run, for the rate column (0: no rate)
    std::function<void()> setup;  // once, before timing (may be empty)
    std::function<void()> run;    // the timed operation
    double megabytes = 0;         // bytes written or read per run in millions, for the MB/s column (0: none)
    std::function<void()> teardown;  // once, after timing (may be empty): e.g. removes big files
};

std::vector<Case>& Registry();

// Ends the run when a benched call fails, so a failing operation never shows a time.
inline void Require(bool ok, const char* what) {
    if (ok) return;
    std::fprintf(stderr, "benchmark call failed: %s\n", what);
    std::exit(1);
}

struct Registrar {
    explicit Registrar(std::function<void(std::vector<Case>&)> add) { add(Registry()); }
};

}  // namespace bench

#define DV_BENCH_CONCAT2(a, b) a##b
#define DV_BENCH_CONCAT(a, b) DV_BENCH_CONCAT2(a, b)
// DV_BENCH { cases.push_back({...}); }
#define DV_BENCH static ::bench::Registrar DV_BENCH_CONCAT(dv_bench_, __LINE__)([](std::vector<::bench::Case>& cases)
