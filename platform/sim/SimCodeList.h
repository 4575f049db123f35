// Small pieces every simulated device family shares: the camera type codes of a DRAVION_SIMULATE
// list, and the fault counters that act on the next n matching calls.
#pragma once
#include <atomic>
#include <cstddef>
#include <cstdlib>
#include <utility>
#include <vector>

namespace dv::sim {

// The numbers of a list such as "67, 18,abc,2" in order; anything else separates them.
inline std::vector<int> SimulatedCodes(const char* list) {
    std::vector<int> codes;
    for (const char* p = list; p && *p;) {
        char* end = nullptr;
        const long code = std::strtol(p, &end, 10);
        if (end == p) {  // not a number: skip one character (separators, spaces)
            ++p;
            continue;
        }
        p = end;
        codes.push_back(static_cast<int>(code));
    }
    return codes;
}

// Takes one from a fault counter that is above 0: true when the fault acts on this call.
inline bool TakeFault(std::atomic<int>& counter) {
    int n = counter.load();
    while (n > 0)
        if (counter.compare_exchange_weak(n, n - 1)) return true;
    return false;
}

// Appends to a log of a long simulated run that keeps only its most recent `keep` to 2 x `keep`
// entries (the program streams for hours; tests look at what a few frames did).
template <class T>
void KeepRecent(std::vector<T>& log, T entry, size_t keep) {
    if (log.size() >= 2 * keep) log.erase(log.begin(), log.end() - static_cast<std::ptrdiff_t>(keep));
    log.push_back(std::move(entry));
}

}  // namespace dv::sim
