#include "view/BandTeam.h"

#include <algorithm>

#include "platform/ConditionWait.h"

std::function<void(const BandTeam::Moment&)> BandTeam::s_testHook;

BandTeam::BandTeam(int runners) : m_asked(std::max(runners, 1)) {
    StartHelpers();
    m_runners = 1 + static_cast<int>(m_helpers.size());
}

// Helpers 1 .. asked - 1 until one cannot start. Whatever its start throws, the team keeps the
// helpers that started (their numbers stay consecutive): a throw out of the constructor would
// destroy their threads unjoined, which ends the program.
void BandTeam::StartHelpers() {
    try {
        m_helpers.reserve(m_asked - 1);
        for (int k = 1; k < m_asked; ++k) {
            At(Point::Start, k, 0);
            m_helpers.emplace_back([this, k] { Helper(k); });
        }
    } catch (...) {
    }
}

BandTeam::~BandTeam() {
    {
        const dv::SrwExclusive hold(m_lock);
        m_end = true;
    }
    WakeAllConditionVariable(&m_wake);
    for (std::thread& t : m_helpers) t.join();
}

void BandTeam::RunBands(int bands, BandFn fn, void* context) {
    if (bands <= 0) return;
    if (m_helpers.empty() || bands == 1) {
        for (int b = 0; b < bands; ++b) fn(context, b, 0);
        return;
    }
    At(Point::Run, 0, m_work.run + 1);  // the owner alone writes the run
    Work work;
    {
        const dv::SrwExclusive hold(m_lock);
        work = Work{fn, context, bands, m_work.run + 1};
        m_work = work;
        m_bandsLeft.store(bands, std::memory_order_relaxed);
        m_next.store(static_cast<uint64_t>(work.run) << 32, std::memory_order_release);
    }
    WakeAllConditionVariable(&m_wake);
    TakeBands(0, work);
    const dv::SrwExclusive hold(m_lock);
    while (m_bandsLeft.load(std::memory_order_acquire) != 0) SleepConditionVariableSRW(&m_done, &m_lock, INFINITE, 0);
}

// Takes bands of run `work` until none is left (or another run began); the last to finish wakes
// the owner.
void BandTeam::TakeBands(int runner, const Work& work) {
    const uint64_t run = static_cast<uint64_t>(work.run) << 32;
    uint64_t next = m_next.load(std::memory_order_acquire);
    for (;;) {
        if ((next & ~uint64_t{0xffffffff}) != run || static_cast<int>(next & 0xffffffff) >= work.bands) return;
        if (!m_next.compare_exchange_weak(next, next + 1, std::memory_order_acq_rel)) continue;
        const int band = static_cast<int>(next & 0xffffffff);
        At(Point::Band, runner, work.run, band);
        work.fn(work.context, band, runner);
        if (m_bandsLeft.fetch_sub(1, std::memory_order_acq_rel) == 1) {
            const dv::SrwExclusive hold(m_lock);
            WakeConditionVariable(&m_done);
        }
        next = m_next.load(std::memory_order_acquire);
    }
}

void BandTeam::Helper(int runner) {
    uint32_t seen = 0;
    for (;;) {
        Work work;
        {
            const dv::SrwExclusive hold(m_lock);
            while (!m_end && m_work.run == seen) SleepConditionVariableSRW(&m_wake, &m_lock, INFINITE, 0);
            if (m_end) return;
            work = m_work;
            seen = work.run;
        }
        At(Point::HelperWoken, runner, work.run);
        TakeBands(runner, work);
        At(Point::HelperLeft, runner, work.run);
    }
}

RowSpan BandRows(int begin, int end, int bands, int k) {
    const int rows = std::max(end - begin, 0);
    bands = std::max(bands, 1);
    return {begin + static_cast<int>(static_cast<int64_t>(rows) * k / bands),
            begin + static_cast<int>(static_cast<int64_t>(rows) * (k + 1) / bands)};
}
