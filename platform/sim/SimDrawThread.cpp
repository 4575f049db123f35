/*
 * Runs each drawing job on one long-lived thread: Run publishes a pointer to the job under the
 * slim lock, wakes the loop and sleeps until the loop clears the pointer. The destructor sets the
 * stop flag, wakes the loop and joins it.
 */
#include "sim/SimDrawThread.h"

#include "ThreadRoles.h"

namespace dv::sim {

SimDrawThread::SimDrawThread() : m_thread([this] { Loop(); }) {}

SimDrawThread::~SimDrawThread() {
    AcquireSRWLockExclusive(&m_lock);
    m_stop = true;
    ReleaseSRWLockExclusive(&m_lock);
    WakeAllConditionVariable(&m_changed);
    if (m_thread.joinable()) m_thread.join();
}

void SimDrawThread::Run(const std::function<void()>& draw) {
    AcquireSRWLockExclusive(&m_lock);
    m_job = &draw;
    WakeAllConditionVariable(&m_changed);
    while (m_job != nullptr) SleepConditionVariableSRW(&m_changed, &m_lock, INFINITE, 0);
    ReleaseSRWLockExclusive(&m_lock);
}

void SimDrawThread::Loop() {
    NameCurrentThread(L"camera simulation");
    AcquireSRWLockExclusive(&m_lock);
    for (;;) {
        while (m_job == nullptr && !m_stop) SleepConditionVariableSRW(&m_changed, &m_lock, INFINITE, 0);
        if (m_stop) break;
        const std::function<void()>* job = m_job;
        ReleaseSRWLockExclusive(&m_lock);
        (*job)();
        AcquireSRWLockExclusive(&m_lock);
        m_job = nullptr;
        WakeAllConditionVariable(&m_changed);
    }
    ReleaseSRWLockExclusive(&m_lock);
}

}  // namespace dv::sim
