#include "sim/SimDrawThread.h"

#include "ThreadRoles.h"

namespace dv::sim {

SimDrawThread::SimDrawThread() : m_thread([this] { Loop(); }) {}

SimDrawThread::~SimDrawThread() {
    {
        std::lock_guard<std::mutex> hold(m_lock);
        m_stop = true;
    }
    m_changed.notify_all();
    if (m_thread.joinable()) m_thread.join();
}

void SimDrawThread::Run(const std::function<void()>& draw) {
    std::unique_lock<std::mutex> hold(m_lock);
    m_job = &draw;
    m_changed.notify_all();
    m_changed.wait(hold, [this] { return m_job == nullptr; });
}

void SimDrawThread::Loop() {
    NameCurrentThread(L"camera simulation");
    std::unique_lock<std::mutex> hold(m_lock);
    for (;;) {
        m_changed.wait(hold, [this] { return m_job != nullptr || m_stop; });
        if (m_stop) return;
        const std::function<void()>* job = m_job;
        hold.unlock();
        (*job)();
        hold.lock();
        m_job = nullptr;
        m_changed.notify_all();
    }
}

}  // namespace dv::sim
