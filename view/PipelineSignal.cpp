#include "view/PipelineSignal.h"

#include <chrono>

namespace dv::view {

uint64_t PipelineSignal::Seen() {
    const std::lock_guard<std::mutex> hold(m_lock);
    return m_count;
}

uint64_t PipelineSignal::WaitPast(uint64_t seen, DWORD boundMs) {
    if (beforeWait) beforeWait(beforeWaitContext, boundMs);
    std::unique_lock<std::mutex> hold(m_lock);
    m_changed.wait_for(hold, std::chrono::milliseconds(boundMs), [&] { return m_count != seen; });
    return m_count;
}

void PipelineSignal::Notify() {
    {
        const std::lock_guard<std::mutex> hold(m_lock);
        ++m_count;
    }
    m_changed.notify_all();
}

}  // namespace dv::view
