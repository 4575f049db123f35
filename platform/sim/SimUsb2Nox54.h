// The bridge chip of the simulated type 54 camera of generation 4: I2C device 0x2D with 8-bit
// registers that read back what was written, but for register 10 (bit 7: locked) and register
// 17 (the status of the last frame: 0 good). Tests make the bridge lose its lock for a number of
// reads or for good, and give frames a bad status, once or every frame; the resynchronisations
// (register 40 = 3) are counted.
#pragma once
#include <array>
#include <atomic>
#include <mutex>

#include "sim/SimUsb2Camera.h"

namespace dv::sim {

class SimUsb2Nox54 final : public SimUsb2Family {
public:
    static constexpr int kDevice = 0x2D;
    static constexpr int kLock = 10, kFrameStatus = 17, kResync = 40;

    bool Command(const SimPacket& p, SimPacket& value, bool& answers) override;
    bool ReadoutFor(DWORD, SimReadout*) override { return false; }
    bool Render(bool, uint32_t, int, unsigned char*, size_t) override { return false; }

    int BridgeRegister(int reg) const;
    int Resyncs() const { return m_resyncs.load(); }
    int StatusReads() const { return m_statusReads.load(); }
    int LockReads() const { return m_lockReads.load(); }
    // The next n lock reads show the bridge unlocked; or every read, for good.
    void UnlockForReads(int n) { m_unlockedReads = n; }
    void SetNeverLocks(bool on) { m_neverLocks = on; }
    // The next n frame status reads answer 1; or every read, for good.
    void BadFrames(int n) { m_badFrames = n; }
    void SetBadEveryFrame(bool on) { m_badEveryFrame = on; }

private:
    static bool Take(std::atomic<int>& counter);
    int ReadLocked(int reg);

    mutable std::mutex m_lock;
    std::array<int, 256> m_registers{};
    std::atomic<int> m_resyncs{0}, m_statusReads{0}, m_lockReads{0};
    std::atomic<int> m_unlockedReads{0}, m_badFrames{0};
    std::atomic<bool> m_neverLocks{false}, m_badEveryFrame{false};
};

}  // namespace dv::sim
