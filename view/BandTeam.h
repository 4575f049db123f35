// Threads that process one large frame together, in bands of rows: the thread that owns the team
// runs band 0 itself and its helpers the rest, and Run returns when every band is done. Each
// runner has an index of its own (0 the owner, 1.. the helpers), so a step that keeps work memory
// (adjustment tables) gives each runner its own. The helpers wait on a condition variable between
// runs, never on a poll; the destructor ends and joins them. The system's slim lock and condition
// variable, and bands taken with an atomic counter: a run wakes its helpers without a round trip
// through the system's server for each of them. A helper whose thread cannot start (no thread, no
// memory) leaves the team smaller: it runs with the helpers that started, or on its owner alone.
#pragma once
#include <windows.h>

#include <atomic>
#include <cstdint>
#include <functional>
#include <thread>
#include <vector>

class BandTeam {
public:
    // A team asked for `runners` (the owner counted), at least 1.
    explicit BandTeam(int runners);
    ~BandTeam();
    BandTeam(const BandTeam&) = delete;
    BandTeam& operator=(const BandTeam&) = delete;

    // The runners the team was asked for, and those it has: the owner and the helpers that started.
    int Asked() const { return m_asked; }
    int Runners() const { return m_runners; }

    // Calls fn(band, runner) for every band 0 .. bands - 1, each once, on the owner and its
    // helpers; returns when all have returned. Only the owner calls it. Nothing is allocated.
    template <typename Fn>
    void Run(int bands, Fn& fn) {
        RunBands(bands, [](void* f, int band, int runner) { (*static_cast<Fn*>(f))(band, runner); }, &fn);
    }

    // Tests hold a runner at these points of a run (the hook is called on the runner's thread).
    enum class Point {
        Start,        // the constructor, on its own thread, is about to start helper `runner`
                      // (a hook that throws there stands for a start that fails)
        Run,          // the owner begins run `run`, before its helpers are woken
        HelperWoken,  // a helper has read the run it was woken for and has taken no band of it yet
        HelperLeft,   // a helper takes no further band of that run
        Band,         // a runner begins band `band` of run `run`
    };
    struct Moment {
        const BandTeam* team;
        Point point;
        int runner;
        uint32_t run;
        int band;  // Point::Band only, else -1
    };
    // Set only while no team runs or is made; empty in the program.
    static std::function<void(const Moment&)> s_testHook;

private:
    using BandFn = void (*)(void*, int band, int runner);
    struct Work {
        BandFn fn;
        void* context;
        int bands;
        uint32_t run;
    };
    void RunBands(int bands, BandFn fn, void* context);
    void Helper(int runner);
    void TakeBands(int runner, const Work& work);
    void At(Point point, int runner, uint32_t run, int band = -1) const {
        if (s_testHook) s_testHook(Moment{this, point, runner, run, band});
    }

    void StartHelpers();

    const int m_asked;
    int m_runners = 1;  // set by the constructor, before any run
    SRWLOCK m_lock = SRWLOCK_INIT;
    CONDITION_VARIABLE m_wake = CONDITION_VARIABLE_INIT;  // a run began, or the team ends
    CONDITION_VARIABLE m_done = CONDITION_VARIABLE_INIT;  // the last band of a run finished
    Work m_work{};        // the current run (under the lock)
    bool m_end = false;   // under the lock
    // The run's number (high half) and its next band (low half): a helper that comes late to a
    // run takes no band of the next one.
    std::atomic<uint64_t> m_next{0};
    std::atomic<int> m_bandsLeft{0};
    std::vector<std::thread> m_helpers;
};

// Rows [begin, end) cut into `bands` consecutive bands of nearly equal height: band k's rows.
struct RowSpan {
    int begin, end;
};
RowSpan BandRows(int begin, int end, int bands, int k);
