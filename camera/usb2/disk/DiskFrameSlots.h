// The frame slots of a disk-class capture thread and the one caller that copies frames out of
// them (GetImage, on the image window's capture thread). No lock guards them: a slot's sequence
// number is 0 while the thread writes it and the new frame's number after; the caller copies the
// newest slot and holds it for as long as the copy takes; the thread writes the slot after the
// newest that is not held. Of three slots one is always free, so neither side waits for the
// other, and a caller slower than the camera still copies one whole frame.
#pragma once
#include <algorithm>
#include <atomic>
#include <cstddef>

namespace dv::disk {

// The slot with the highest sequence number (a negative one counts as -1), ties to the lowest index;
// `seen` (when given) gets that number as read.
template <class Slot, size_t N>
int NewestSlot(const Slot (&slots)[N], int* seen = nullptr) {
    int newest = 0, best = -1;
    for (size_t i = 0; i < N; ++i) {
        const int sequence = std::max(-1, slots[i].sequence.load());
        if (sequence > best) best = sequence, newest = static_cast<int>(i);
    }
    if (seen) *seen = best;
    return newest;
}

// The capture thread's next slot, its sequence number 0: the first after the newest that the
// caller does not hold. The number goes to 0 before the hold is looked at again, and the caller
// stores its hold before it looks at the slot's number again, so either the caller sees the slot
// taken or this thread sees the hold, never neither. A slot held meanwhile keeps its frame.
template <class Slot, size_t N>
int TakeSlotToWrite(Slot (&slots)[N], const std::atomic<int>& held) {
    const int newest = NewestSlot(slots);
    for (size_t step = 1; step < N; ++step) {
        const int index = static_cast<int>((newest + step) % N);
        if (held.load() == index) continue;
        const int sequence = slots[index].sequence.exchange(0);
        if (held.load() != index) return index;
        slots[index].sequence = sequence;
    }
    const int next = static_cast<int>((newest + 1) % N);  // not reached: one caller holds one slot
    slots[next].sequence = 0;
    return next;
}

// The caller's hold of the newest slot for the life of the object. A slot the capture thread
// took between the look and the hold is let go and the newest taken anew. A number of 0 is never
// held: between the look and the first load the thread may have published two frames and taken
// the slot looked at, which it then writes. Where no slot holds a whole frame nothing is held.
// `afterLook(slot)` runs between the look and the first load (tests hold the caller there).
class SlotHold {
public:
    template <class Slot, size_t N>
    SlotHold(const Slot (&slots)[N], std::atomic<int>& held) : SlotHold(slots, held, [](int) {}) {}

    template <class Slot, size_t N, class AfterLook>
    SlotHold(const Slot (&slots)[N], std::atomic<int>& held, AfterLook&& afterLook) : m_held(held) {
        for (;;) {
            int seen = 0;
            m_slot = NewestSlot(slots, &seen);
            if (seen <= 0) {  // no whole frame anywhere
                m_sequence = 0;
                return;
            }
            afterLook(m_slot);
            m_sequence = slots[m_slot].sequence.load();
            if (m_sequence <= 0) continue;  // taken since the look: the others have newer frames
            held.store(m_slot);
            if (slots[m_slot].sequence.load() == m_sequence) return;
        }
    }
    ~SlotHold() { m_held.store(-1); }
    SlotHold(const SlotHold&) = delete;
    SlotHold& operator=(const SlotHold&) = delete;

    int Slot() const { return m_slot; }
    int Sequence() const { return m_sequence; }  // 0: no slot held a whole frame, nothing to copy

private:
    std::atomic<int>& m_held;
    int m_slot = 0;
    int m_sequence = 0;
};

}  // namespace dv::disk
