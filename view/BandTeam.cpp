#include "view/BandTeam.h"

#include <algorithm>

BandTeam::BandTeam(int runners) : m_runners(std::max(runners, 1)) {
    m_helpers.reserve(m_runners - 1);
    for (int k = 1; k < m_runners; ++k) m_helpers.emplace_back([this, k] { Helper(k); });
}

BandTeam::~BandTeam() {
    {
        const std::lock_guard<std::mutex> hold(m_lock);
        m_end = true;
    }
    m_wake.notify_all();
    for (std::thread& t : m_helpers) t.join();
}

void BandTeam::RunBands(int bands, BandFn fn, void* context) {
    if (bands <= 0) return;
    if (m_helpers.empty() || bands == 1) {
        for (int b = 0; b < bands; ++b) fn(context, b, 0);
        return;
    }
    {
        const std::lock_guard<std::mutex> hold(m_lock);
        m_fn = fn;
        m_context = context;
        m_bands = bands;
        m_nextBand = 0;
        m_bandsLeft = bands;
        ++m_run;
    }
    m_wake.notify_all();
    TakeBands(0);
    std::unique_lock<std::mutex> hold(m_lock);
    m_done.wait(hold, [this] { return m_bandsLeft == 0; });
    m_fn = nullptr;
}

// Takes bands of the current run until none is left; the last to finish wakes the owner.
void BandTeam::TakeBands(int runner) {
    std::unique_lock<std::mutex> hold(m_lock);
    while (m_nextBand < m_bands) {
        const int band = m_nextBand++;
        const BandFn fn = m_fn;
        void* context = m_context;
        hold.unlock();
        fn(context, band, runner);
        hold.lock();
        if (--m_bandsLeft == 0) m_done.notify_one();
    }
}

void BandTeam::Helper(int runner) {
    uint64_t seen = 0;
    std::unique_lock<std::mutex> hold(m_lock);
    for (;;) {
        m_wake.wait(hold, [&] { return m_end || m_run != seen; });
        if (m_end) return;
        seen = m_run;
        hold.unlock();
        TakeBands(runner);
        hold.lock();
    }
}

RowSpan BandRows(int begin, int end, int bands, int k) {
    const int rows = std::max(end - begin, 0);
    bands = std::max(bands, 1);
    return {begin + static_cast<int>(static_cast<int64_t>(rows) * k / bands),
            begin + static_cast<int>(static_cast<int64_t>(rows) * (k + 1) / bands)};
}
