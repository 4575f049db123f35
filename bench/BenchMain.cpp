/*
 * Runs the registered cases and prints one table row for each, unless the first argument hands the
 * run to the soak or startup run. Cases that pass the name filter run in registration order, with
 * the runsLast ones moved to the end. Each case gets its setup, one untimed warm-up, then timed
 * runs that alternate with its reference. A row shows the median, the MP/s and MB/s rates and the
 * ratio to the reference's median. Refused and Failed flush stdout before writing to stderr, so
 * the rows already printed come before the abort message.
 */
#include "Bench.h"
#include "Soak.h"
#include "StartupBench.h"

#include <emmintrin.h>
#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>

namespace bench {

std::vector<Case>& Registry() {
    static std::vector<Case> cases;
    return cases;
}

void Refused(const char* call, long status) {
    std::fflush(stdout);
    std::fprintf(stderr, "\nBENCHMARK ABORTED: %s was refused with status %ld; no time of it is valid\n", call, status);
    std::fflush(stderr);
    std::exit(2);
}

void Failed(const char* what) {
    std::fflush(stdout);
    std::fprintf(stderr, "\nBENCHMARK ABORTED: %s; no time of it is valid\n", what);
    std::fflush(stderr);
    std::exit(2);
}

namespace {

// The floors' buffers, shared by every case and sized to the largest floor asked for so far.
struct FloorBuffers {
    std::vector<unsigned char> a, b;
    // Only ever grows: a smaller floor reuses the front of the larger buffers. Checking a alone is
    // enough because a and b are always assigned the same size.
    void Reserve(size_t bytes) {
        if (a.size() >= bytes) return;
        a.assign(bytes, 0x5A);  // written once, so the timed runs see mapped pages
        b.assign(bytes, 0xA5);
    }
};

FloorBuffers& Buffers() {
    static FloorBuffers f;
    return f;
}

volatile unsigned g_readSink;

// Reads every byte once (sixteen bytes per load, summed so that nothing can be left out).
void ReadAll(const unsigned char* p, size_t bytes) {
    __m128i s0 = _mm_setzero_si128(), s1 = s0, s2 = s0, s3 = s0;
    const __m128i zero = _mm_setzero_si128();
    size_t i = 0;
    // Four separate sums let consecutive loads proceed without waiting on one accumulator.
    // _mm_sad_epu8 against zero adds each 8-byte half into a 64-bit lane. For 100 bytes this loop
    // takes one 64-byte block and the tail loop the last 36 bytes.
    for (; i + 64 <= bytes; i += 64) {
        const __m128i* v = reinterpret_cast<const __m128i*>(p + i);
        s0 = _mm_add_epi64(s0, _mm_sad_epu8(_mm_loadu_si128(v), zero));
        s1 = _mm_add_epi64(s1, _mm_sad_epu8(_mm_loadu_si128(v + 1), zero));
        s2 = _mm_add_epi64(s2, _mm_sad_epu8(_mm_loadu_si128(v + 2), zero));
        s3 = _mm_add_epi64(s3, _mm_sad_epu8(_mm_loadu_si128(v + 3), zero));
    }
    unsigned tail = 0;
    for (; i < bytes; ++i) tail += p[i];
    const __m128i s = _mm_add_epi64(_mm_add_epi64(s0, s1), _mm_add_epi64(s2, s3));
    // The store to the volatile sink makes the sum observable, so the loads cannot be optimised
    // away; nothing in this file reads the value back.
    g_readSink = static_cast<unsigned>(_mm_cvtsi128_si32(s)) + tail;
}

std::string Megabytes(size_t bytes) {
    char text[32];
    std::snprintf(text, sizeof text, "%.1f MB", bytes / 1e6);
    return text;
}

double NowMs() {
    LARGE_INTEGER f, t;
    QueryPerformanceFrequency(&f);
    QueryPerformanceCounter(&t);
    return 1000.0 * static_cast<double>(t.QuadPart) / static_cast<double>(f.QuadPart);
}

double Median(std::vector<double>& v) {
    std::sort(v.begin(), v.end());
    // Sorts in place and takes the upper middle for even counts: with 8 times, index 4 is the
    // fifth smallest.
    return v[v.size() / 2];
}

}  // namespace

Reference CopyFloor(size_t bytes) {
    return {"memcpy " + Megabytes(bytes), [bytes] { Buffers().Reserve(bytes); },
            [bytes] { std::memcpy(Buffers().b.data(), Buffers().a.data(), bytes); }};
}

Reference ReadFloor(size_t bytes) {
    return {"read " + Megabytes(bytes), [bytes] { Buffers().Reserve(bytes); },
            [bytes] { ReadAll(Buffers().a.data(), bytes); }};
}

}  // namespace bench

// Usage: dravion_bench [filter]   (runs the cases whose name contains the filter)
//        dravion_bench --soak [minutes]   (the soak run of the whole program, 30 minutes unless given)
//        dravion_bench --startup [runs]   (the program's start and close, phase by phase, 5 runs unless given)
int main(int argc, char** argv) {
    if (argc > 1 && std::strcmp(argv[1], "--soak") == 0) {
        const int code = bench::RunSoak(argc > 2 ? std::atoi(argv[2]) : 30);
        std::fflush(stdout);
        // Flushes first because TerminateProcess skips the normal exit path, which would flush
        // stdout; the return after it is never reached.
        TerminateProcess(GetCurrentProcess(), static_cast<UINT>(code));
        return code;
    }
    if (argc > 1 && std::strcmp(argv[1], "--startup") == 0) {
        const int code = bench::RunStartup(argc > 2 ? std::atoi(argv[2]) : 5);
        std::fflush(stdout);
        TerminateProcess(GetCurrentProcess(), static_cast<UINT>(code));
        return code;
    }
    const char* filter = argc > 1 ? argv[1] : "";
    std::printf("dravion_bench: %d-bit target (pointers of %d bytes); medians, with the reference timed alternately\n",
                static_cast<int>(8 * sizeof(void*)), static_cast<int>(sizeof(void*)));
    std::printf("%-72s %-18s %10s %9s %8s %10s %7s  %s\n", "operation", "size", "median ms", "MP/s", "MB/s",
                "ref ms", "x ref", "reference");
    std::vector<bench::Case*> order;
    for (auto& c : bench::Registry())
        if (strstr(c.name.c_str(), filter)) order.push_back(&c);
    // stable_partition keeps registration order within both groups.
    std::stable_partition(order.begin(), order.end(), [](const bench::Case* c) { return !c->runsLast; });
    for (bench::Case* run : order) {
        bench::Case& c = *run;
        if (c.setup) c.setup();
        const bench::Reference& ref = c.reference;
        const bool hasRef = static_cast<bool>(ref.run);
        if (hasRef && ref.setup) ref.setup();
        // Both the case and its reference run once untimed, so first-touch costs stay out of the
        // medians.
        c.run();  // warm-up
        if (hasRef) ref.run();
        std::vector<double> times, refTimes;
        double spent = 0;
        // Reference time counts toward the 1.5 s budget. Two examples: a 300 ms case still gets 7
        // runs although 5 already exceed the budget. A 1 ms case with a 1 ms reference stops at
        // 200 runs after about 400 ms.
        while (times.size() < 7 || (spent < 1500 && times.size() < 200)) {
            double t0 = bench::NowMs();
            c.run();
            const double dt = bench::NowMs() - t0;
            times.push_back(dt);
            spent += dt;
            if (!hasRef) continue;
            t0 = bench::NowMs();
            ref.run();
            const double rt = bench::NowMs() - t0;
            refTimes.push_back(rt);
            spent += rt;
        }
        const double med = bench::Median(times);
        char rate[32] = "-", bytes[32] = "-";
        // The rate is pixels per second of the median: 5.04 MP at a 20 ms median prints 252.0.
        if (c.megapixels > 0) std::snprintf(rate, sizeof rate, "%.1f", c.megapixels / (med / 1000.0));
        if (c.megabytes > 0) std::snprintf(bytes, sizeof bytes, "%.1f", c.megabytes / (med / 1000.0));
        if (hasRef) {
            const double refMed = bench::Median(refTimes);
            std::printf("%-72s %-18s %10.3f %9s %8s %10.3f %7.2f  %s\n", c.name.c_str(), c.size.c_str(), med, rate,
                        bytes, refMed, med / refMed, ref.name.c_str());
        } else {
            std::printf("%-72s %-18s %10.3f %9s %8s %10s %7s\n", c.name.c_str(), c.size.c_str(), med, rate, bytes, "-",
                        "-");
        }
        // megapixels / perPictureMegapixels is the number of pictures. For example, 4 pictures of
        // 5 MP with a 100 ms median give 100 / 4 / 5 = 5.00 ms.
        if (c.perPictureMegapixels > 0 && c.megapixels > 0)
            std::printf("    %.2f ms per megapixel per picture\n",
                        med / (c.megapixels / c.perPictureMegapixels) / c.perPictureMegapixels);
        std::fflush(stdout);
        if (c.teardown) c.teardown();
    }
    // The pipeline rows leave the program's threads and windows behind, whose teardown at exit
    // can hang under Wine: the table is complete, so the process ends here.
    std::fflush(stdout);
    std::fflush(stderr);
    TerminateProcess(GetCurrentProcess(), 0);
    return 0;
}
