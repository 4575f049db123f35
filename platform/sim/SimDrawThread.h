// The simulated camera's drawing of its frames, on a thread of its own named "camera simulation":
// the adapter's capture thread that reads a frame waits for it, so the time the drawing costs is
// that thread's processor time, which a measurement of the program leaves out (a real camera
// draws nothing on the host). The thread starts with the camera, so that the threads a test counts
// around an adapter's start and stop do not change with the first frame drawn.
// The hand-over uses the system's own slim lock and condition variable: the standard library's
// are built on kernel objects here, and under Wine each of their waits and wakes is a round trip
// to the Wine server, several a frame, which the program's measured share would then include.
#pragma once
#include <windows.h>

#include <functional>
#include <thread>

namespace dv::sim {

class SimDrawThread {
public:
    SimDrawThread();
    ~SimDrawThread();
    SimDrawThread(const SimDrawThread&) = delete;
    SimDrawThread& operator=(const SimDrawThread&) = delete;

    // Runs `draw` on the drawing thread and returns once it has run. One caller at a time.
    void Run(const std::function<void()>& draw);

private:
    void Loop();

    SRWLOCK m_lock = SRWLOCK_INIT;
    CONDITION_VARIABLE m_changed = CONDITION_VARIABLE_INIT;
    const std::function<void()>* m_job = nullptr;  // the drawing asked for; null once it ran
    bool m_stop = false;
    std::thread m_thread;  // last: it starts once the members it reads exist
};

}  // namespace dv::sim
