// Threads that process one large frame together, in bands of rows: the thread that owns the team
// runs band 0 itself and its helpers the rest, and Run returns when every band is done. Each
// runner has an index of its own (0 the owner, 1.. the helpers), so a step that keeps work memory
// (adjustment tables) gives each runner its own. The helpers wait on a condition variable between
// runs, never on a poll; the destructor ends and joins them.
#pragma once
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

class BandTeam {
public:
    // A team of `runners` (the owner counted), at least 1.
    explicit BandTeam(int runners);
    ~BandTeam();
    BandTeam(const BandTeam&) = delete;
    BandTeam& operator=(const BandTeam&) = delete;

    int Runners() const { return m_runners; }

    // Calls fn(band, runner) for every band 0 .. bands - 1, each once, on the owner and its
    // helpers; returns when all have returned. Only the owner calls it. Nothing is allocated.
    template <typename Fn>
    void Run(int bands, Fn& fn) {
        RunBands(bands, [](void* f, int band, int runner) { (*static_cast<Fn*>(f))(band, runner); }, &fn);
    }

private:
    using BandFn = void (*)(void*, int band, int runner);
    void RunBands(int bands, BandFn fn, void* context);
    void Helper(int runner);
    void TakeBands(int runner);

    const int m_runners;
    std::mutex m_lock;
    std::condition_variable m_wake;  // a run began, or the team ends
    std::condition_variable m_done;  // the last band of a run finished
    uint64_t m_run = 0;              // advanced per run (under the lock)
    bool m_end = false;
    BandFn m_fn = nullptr;
    void* m_context = nullptr;
    int m_bands = 0;
    int m_nextBand = 0;   // under the lock
    int m_bandsLeft = 0;  // under the lock
    std::vector<std::thread> m_helpers;
};

// Rows [begin, end) cut into `bands` consecutive bands of nearly equal height: band k's rows.
struct RowSpan {
    int begin, end;
};
RowSpan BandRows(int begin, int end, int bands, int k);
