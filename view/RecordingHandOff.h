// The hand-off of recorded frames from the display thread to a writer thread of the recording, so
// that the display thread does not wait for the file while it could draw the next frame.
//
// One buffer of the recording's frame size, made once per recording. The display thread takes it
// (waiting while the writer still writes the previous frame: every shown frame is recorded,
// nothing is dropped), fills it and hands it over; the writer thread writes it. So at most one
// frame is in flight. The stop lets that frame be written and ends the thread; a frame handed over
// after the stop began is not written. A frame the writer cannot write ends the hand-off: the
// display thread is released and takes no buffer any more.
//
// A slim reader/writer lock and a condition variable of the system guard all the state; the
// waits are for events, never turns of a poll.
#pragma once
#include <windows.h>

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace dv::view {

class RecordingHandOff {
public:
    // Writes one frame of the recording (writer thread): true when written. A false ends the
    // hand-off; the function has then ended the recording itself.
    using WriteFn = bool (*)(void* context, const uint8_t* frame);

    RecordingHandOff() = default;
    ~RecordingHandOff() { Finish(); }
    RecordingHandOff(const RecordingHandOff&) = delete;
    RecordingHandOff& operator=(const RecordingHandOff&) = delete;

    // Window thread: ends an earlier writer thread, makes the buffer (kept from an earlier
    // recording when large enough) and starts the writer thread for frames of width x height.
    // False when the buffer or the thread cannot be made: nothing runs then.
    bool Start(int width, int height, size_t frameBytes, WriteFn write, void* context);
    // Display thread: the buffer to fill with a frame of width x height, after the previous frame
    // has been written; null without a running hand-off of that size (none, stopped, failed).
    // A buffer taken must be given back by HandOver.
    uint8_t* TakeBuffer(int width, int height);
    // Display thread: gives the filled buffer to the writer; true when it will be written (false:
    // the stop began, or the writer failed, meanwhile).
    bool HandOver();
    // Window thread: refuses further frames, lets the frame in flight be written, then ends the
    // writer thread. Nothing without one.
    void Finish();
    size_t FrameBytes() const { return m_frameBytes; }
    // Frames handed over (HandOver true) since the last Start: each one is written or ends the
    // hand-off by its failed write.
    uint32_t HandedOver() const { return m_handedOver.load(); }
    // Window thread: a writer thread was started and not yet ended by Finish.
    bool Running() const { return m_thread != nullptr; }

    // Test seams (null: nothing), called without the lock held: on the writer thread before each
    // frame's write, and on the stopping thread once further frames are refused.
    void (*beforeWrite)(void* context) = nullptr;
    void (*stopBegun)(void* context) = nullptr;
    void* seamContext = nullptr;

private:
    static DWORD WINAPI ThreadProc(LPVOID self);
    void WriteFrames();

    SRWLOCK m_lock = SRWLOCK_INIT;
    CONDITION_VARIABLE m_changed = CONDITION_VARIABLE_INIT;
    // Under m_lock:
    int m_width = 0, m_height = 0;
    bool m_filling = false;   // the display thread holds the buffer
    bool m_pending = false;   // the buffer holds a frame the writer has not finished
    bool m_stopping = true;   // no frame is taken (no hand-off, or its stop began)
    bool m_failed = false;    // a write failed: the hand-off is over
    std::atomic<uint32_t> m_handedOver{0};  // counted under m_lock, read by any thread
    // Window thread only (the writer thread reads them, started after they are set):
    std::vector<uint8_t> m_buffer;
    size_t m_frameBytes = 0;
    WriteFn m_write = nullptr;
    void* m_context = nullptr;
    HANDLE m_thread = nullptr;
};

}  // namespace dv::view
