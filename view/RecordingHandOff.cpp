#include "view/RecordingHandOff.h"

#include <new>

#include "ConditionWait.h"

namespace dv::view {

bool RecordingHandOff::Start(int width, int height, size_t frameBytes, WriteFn write, void* context) {
    Finish();
    // Nobody holds the buffer now (the stop waited for the display thread to give it back), so
    // it may be made anew.
    if (m_buffer.size() < frameBytes) {
        try {
            m_buffer.resize(frameBytes);
        } catch (const std::bad_alloc&) {
            return false;
        }
    }
    m_frameBytes = frameBytes;
    m_write = write;
    m_context = context;
    {
        SrwExclusive hold(m_lock);
        m_width = width;
        m_height = height;
        m_pending = false;
        m_failed = false;
        m_stopping = false;
        m_handedOver = 0;
    }
    m_thread = CreateThread(nullptr, 0, ThreadProc, this, 0, nullptr);
    if (m_thread) return true;
    // No writer: close the hand-off again, after a display thread that took the buffer meanwhile.
    SrwExclusive hold(m_lock);
    m_stopping = true;
    while (m_filling) SleepConditionVariableSRW(&m_changed, &m_lock, INFINITE, 0);
    return false;
}

uint8_t* RecordingHandOff::TakeBuffer(int width, int height) {
    SrwExclusive hold(m_lock);
    if (width != m_width || height != m_height) return nullptr;  // a restart with another size
    while (m_pending && !m_stopping && !m_failed) SleepConditionVariableSRW(&m_changed, &m_lock, INFINITE, 0);
    if (m_stopping || m_failed) return nullptr;
    m_filling = true;
    return m_buffer.data();
}

bool RecordingHandOff::HandOver() {
    bool handed = false;
    {
        SrwExclusive hold(m_lock);
        m_filling = false;
        handed = !m_stopping && !m_failed;
        if (handed) {
            m_pending = true;
            m_handedOver.fetch_add(1);
        }
    }
    WakeAllConditionVariable(&m_changed);
    return handed;
}

void RecordingHandOff::Finish() {
    if (!m_thread) return;
    {
        SrwExclusive hold(m_lock);
        m_stopping = true;
    }
    WakeAllConditionVariable(&m_changed);
    if (stopBegun) stopBegun(seamContext);
    // The writer writes the frame in flight, if any, and ends; a display thread filling the buffer
    // gives it back unwritten. Both are waited for: the next recording may make the buffer anew.
    WaitForSingleObject(m_thread, INFINITE);
    CloseHandle(m_thread);
    m_thread = nullptr;
    SrwExclusive hold(m_lock);
    while (m_filling) SleepConditionVariableSRW(&m_changed, &m_lock, INFINITE, 0);
}

DWORD WINAPI RecordingHandOff::ThreadProc(LPVOID self) {
    static_cast<RecordingHandOff*>(self)->WriteFrames();
    return 0;
}

void RecordingHandOff::WriteFrames() {
    for (;;) {
        {
            SrwExclusive hold(m_lock);
            while (!m_pending && !m_stopping) SleepConditionVariableSRW(&m_changed, &m_lock, INFINITE, 0);
            if (!m_pending) return;  // stopped with nothing in flight
        }
        if (beforeWrite) beforeWrite(seamContext);
        const bool written = m_write(m_context, m_buffer.data());
        {
            SrwExclusive hold(m_lock);
            m_pending = false;
            m_failed = !written;
        }
        WakeAllConditionVariable(&m_changed);
        if (!written) return;
    }
}

}  // namespace dv::view
