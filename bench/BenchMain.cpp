#include "Bench.h"

#include <windows.h>
#include <algorithm>
#include <cstdio>
#include <cstring>

namespace bench {

std::vector<Case>& Registry() {
    static std::vector<Case> cases;
    return cases;
}

}  // namespace bench

static double NowMs() {
    LARGE_INTEGER f, t;
    QueryPerformanceFrequency(&f);
    QueryPerformanceCounter(&t);
    return 1000.0 * static_cast<double>(t.QuadPart) / static_cast<double>(f.QuadPart);
}

// Usage: dravion_bench [filter]   (runs the cases whose name contains the filter)
int main(int argc, char** argv) {
    const char* filter = argc > 1 ? argv[1] : "";
    std::printf("%-44s %-22s %12s %12s %12s\n", "operation", "size", "median ms", "MP/s", "MB/s");
    for (auto& c : bench::Registry()) {
        if (!strstr(c.name.c_str(), filter)) continue;
        if (c.setup) c.setup();
        c.run();  // warm-up
        std::vector<double> times;
        double spent = 0;
        while (times.size() < 5 || (spent < 1500 && times.size() < 200)) {
            double t0 = NowMs();
            c.run();
            double dt = NowMs() - t0;
            times.push_back(dt);
            spent += dt;
        }
        std::sort(times.begin(), times.end());
        double med = times[times.size() / 2];
        char mps[32] = "-", mbs[32] = "-";
        if (c.megapixels > 0) std::snprintf(mps, sizeof(mps), "%.1f", c.megapixels / (med / 1000.0));
        if (c.megabytes > 0) std::snprintf(mbs, sizeof(mbs), "%.1f", c.megabytes / (med / 1000.0));
        std::printf("%-44s %-22s %12.3f %12s %12s\n", c.name.c_str(), c.size.c_str(), med, mps, mbs);
        if (c.teardown) c.teardown();
    }
    return 0;
}
