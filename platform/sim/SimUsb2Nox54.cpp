/*
 * Simulates the bridge on device 0x2D. Command writes 8-bit registers or answers one-byte reads
 * under the mutex. ReadLocked shapes reads of the lock and frame-status registers from counters
 * and flags that tests change through atomics, without the mutex.
 */
#include "sim/SimUsb2Nox54.h"

namespace dv::sim {

bool SimUsb2Nox54::Take(std::atomic<int>& counter) {
    int n = counter.load();
    // Decrements only while positive; a failed exchange reloads n, so a concurrent change is
    // retried rather than lost.
    while (n > 0)
        if (counter.compare_exchange_weak(n, n - 1)) return true;
    return false;
}

// Write [0x40, 0x2D, 2, register, value]; read [0x41, 0x2D, 1, 1, register].
bool SimUsb2Nox54::Command(const SimPacket& p, SimPacket& value, bool& answers) {
    if ((p[0] != 0x40 && p[0] != 0x41) || p[1] != kDevice) return false;
    std::lock_guard<std::mutex> hold(m_lock);
    if (p[0] == 0x40) {
        // A write of fewer than two bytes is still claimed but stores nothing.
        if (p[2] < 2) return true;
        m_registers[p[3]] = p[4];
        if (p[3] == kResync && p[4] == 3) ++m_resyncs;
        return true;
    }
    value[0] = static_cast<unsigned char>(ReadLocked(p[4]));
    answers = true;
    return true;
}

int SimUsb2Nox54::ReadLocked(int reg) {
    if (reg == kLock) {
        ++m_lockReads;
        // The counter is spent only while the never-locks flag is off. UnlockForReads(2) makes the
        // next two reads clear bit 7, and later reads set it again.
        const bool unlocked = m_neverLocks.load() || Take(m_unlockedReads);
        return unlocked ? m_registers[reg] & 0x7F : m_registers[reg] | 0x80;
    }
    if (reg == kFrameStatus) {
        ++m_statusReads;
        return m_badEveryFrame.load() || Take(m_badFrames) ? 1 : 0;
    }
    return m_registers[reg & 0xFF];
}

int SimUsb2Nox54::BridgeRegister(int reg) const {
    std::lock_guard<std::mutex> hold(m_lock);
    return m_registers[reg & 0xFF];
}

}  // namespace dv::sim
