// The readout-mode head 0x32D0 on a bank-modelling controller: readout modes stored and
// programmed on the trigger change (once per change, per head), the black level and amplifier
// steps, the temperature offset from the EEPROM, the head options and the start-up wait.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "BankFakeController.h"
#include "Clock.h"
#include "camera/t2/heads/SensorPid32D0.h"
#include "support/WaitUntil.h"

namespace {

// A healthy head: settled (register 162) and the status bytes 33 and 34.
void MakeHealthy(BankFakeController& f) {
    f.fpga[162] = 1;
    f.fpga[33] = 3;
    f.fpga[34] = 1;
}

// Each test gets a manual clock installed for its lifetime, so the head's waits are measured in
// the ticks checked below; members are built in declaration order, so the clock precedes its scope
// and the controller precedes the head that points at it.
class Pid32D0Test : public ::testing::Test {
protected:
    Pid32D0Test() : m_scope(m_clock) { MakeHealthy(f); }
    // Counts log entries equal to the whole string, such as "F224=111" for each write of 111 to
    // FPGA register 224.
    int Count(const std::string& entry) const {
        int n = 0;
        for (const std::string& e : f.log) n += e == entry;
        return n;
    }
    dv::ManualClock m_clock;
    dv::ScopedClock m_scope;
    BankFakeController f;
    CSensorPid32D0 head{&f};
};

TEST_F(Pid32D0Test, ReadoutModeIsStoredAndProgrammedByTheTriggerChange) {
    // Mode 3 is refused; mode 2 is only stored, and nothing goes to register 224 until a trigger
    // change.
    EXPECT_EQ(head.SetReadoutMode(3), 0);
    ASSERT_EQ(head.SetReadoutMode(2), 1);
    EXPECT_EQ(head.GetReadoutMode(), 2);
    EXPECT_EQ(Count("F224=111"), 0) << "only stored";

    // Mode 2 here writes 0x6F (111) to 96 and 224, 2 to 128, 4099 (2·2048 + 3) to 154-155 and 2048
    // to 156-157, and sets the black level to -534.
    ASSERT_EQ(head.SetTriggerMode(1), 1);
    EXPECT_EQ(f.fpga[96], 0x6F);
    EXPECT_EQ(f.fpga[128], 2);
    EXPECT_EQ(f.fpga[216] & 0x08, 0) << "bit 3 clear in mode 2";
    EXPECT_EQ(f.fpga[154] | f.fpga[155] << 8, 2 * 2048 + 3);
    EXPECT_EQ(f.fpga[156] | f.fpga[157] << 8, 2048);
    EXPECT_EQ(f.fpga[185] & 0x02, 0);
    SensorParams p{};
    head.GetParameters(&p);
    EXPECT_EQ(p.nBlack, -534);
    EXPECT_EQ(head.ProgrammedReadoutMode(), 2);

    const int modeWrites = Count("F224=111");
    ASSERT_EQ(head.SetTriggerMode(0), 1);
    // The head remembers the mode it programmed, so a second change with the mode unchanged writes
    // none of it again.
    EXPECT_EQ(Count("F224=111"), modeWrites) << "the same mode is not programmed again";
}

TEST_F(Pid32D0Test, AltModeAboveTwoBecomesModeTwo) {
    // Alt mode 5 is clamped: the trigger change programs 0x6F as for mode 2, and both getters
    // answer 2.
    ASSERT_EQ(head.SetAltMode(5), 1);
    ASSERT_EQ(head.SetTriggerMode(0), 1);
    EXPECT_EQ(f.fpga[96], 0x6F);
    EXPECT_EQ(head.GetReadoutMode(), 2);
    EXPECT_EQ(head.GetAltMode(), 2);
}

TEST_F(Pid32D0Test, ModesZeroAndOneSetTheirBlackAndAmplifier) {
    f.fpga[212] = 0xC0;
    f.WriteFpgaRegister(160, 1);  // register 84 keeps its upper bits
    ASSERT_EQ(head.SetTriggerMode(0), 1);
    // Mode 0 sets the black pair 211/212 to 0x3D40, keeping the upper two bits of 212; as 14 bits
    // signed that is 15680 − 16384 = -704. Both amplifier steps become 4.
    EXPECT_EQ(f.fpga[211], 0x40);
    EXPECT_EQ(f.fpga[212], 0xC0 | 0x3D);
    int black = 0;
    ASSERT_EQ(head.GetBlackLevel(&black), 1);
    EXPECT_EQ(black, -704);
    int low = 0, high = 0;
    ASSERT_EQ(head.GetPgaGainLow(&low), 1);
    ASSERT_EQ(head.GetPgaGainHigh(&high), 1);
    EXPECT_EQ(low, 4);
    EXPECT_EQ(high, 4);
    EXPECT_EQ(f.fpga[89] & 0x20, 0x20);

    head.SetReadoutMode(1);
    ASSERT_EQ(head.SetTriggerMode(0), 1);
    // Mode 1 writes 0x5F to 96 and sets both steps to 7.
    EXPECT_EQ(f.fpga[96], 0x5F);
    head.GetPgaGainLow(&low);
    head.GetPgaGainHigh(&high);
    EXPECT_EQ(low, 7);
    EXPECT_EQ(high, 7);
}

TEST_F(Pid32D0Test, TwoHeadsKeepTheirOwnModes) {
    // A second head on its own controller: the first head's programming must not count as done for
    // it.
    BankFakeController g;
    MakeHealthy(g);
    CSensorPid32D0 second(&g);
    head.SetReadoutMode(1);
    second.SetReadoutMode(1);
    ASSERT_EQ(head.SetTriggerMode(0), 1);
    ASSERT_EQ(second.SetTriggerMode(0), 1);
    EXPECT_EQ(g.fpga[96], 0x5F) << "the second camera is programmed too";
    EXPECT_EQ(g.fpga[128], 1);
}

TEST_F(Pid32D0Test, FailedProgrammingIsReportedAndRepeated) {
    // With register 162 never set the settle wait fails and the head forgets the mode, so the next
    // change writes 79 (mode 0) to 224 again.
    f.fpga[162] = 0;  // never settles
    ASSERT_EQ(head.SetTriggerMode(0), 0);
    EXPECT_EQ(head.ProgrammedReadoutMode(), CSensorPid32D0::kNoModeProgrammed);
    f.fpga[162] = 1;
    const int before = Count("F224=79");
    ASSERT_EQ(head.SetTriggerMode(0), 1);
    EXPECT_GT(Count("F224=79"), before) << "programmed again";
}

TEST_F(Pid32D0Test, TriggerChangeWaitsForTheHeadToSettle) {
    const DWORD start = m_clock.TickCount();
    ASSERT_EQ(head.SetTriggerMode(0), 1);
    // Even a healthy head spends at least 20000 ticks in the settle wait of each change.
    EXPECT_GE(m_clock.TickCount() - start, 20000u);
}

TEST_F(Pid32D0Test, AdvancedCounterWithAnUnhealthyHeadFailsTheTriggerChange) {
    head.SetAltMode(0);
    // These values in 186/187, with status byte 33 cleared, make the change fail.
    f.fpga[187] = 0x04;
    f.fpga[186] = 9;
    f.fpga[33] = 0;
    EXPECT_EQ(head.SetTriggerMode(0), 0);
}

TEST_F(Pid32D0Test, BlackLevelIsFourteenBitsSigned) {
    // Register 83 is the low byte and the low six bits of 84 the high bits: 0x3D40 reads as -704.
    f.fpga[83] = 0x40;
    f.fpga[84] = 0xFD;
    int black = 0;
    ASSERT_EQ(head.GetBlackLevel(&black), 1);
    EXPECT_EQ(black, -704);
    f.fpga[84] = 0xC0;
    // The range is -8192 to 8191; -8192 is 0x2000, so 83 = 0 and bit 5 of 84 is set, with 84's
    // upper bits kept.
    EXPECT_EQ(head.SetBlackLevel(8192), 0);
    ASSERT_EQ(head.SetBlackLevel(-8192), 1);
    EXPECT_EQ(f.fpga[83], 0x00);
    EXPECT_EQ(f.fpga[84], 0xC0 | 0x20) << "upper bits of 84 kept";
    ASSERT_EQ(head.GetBlackLevel(&black), 1);
    EXPECT_EQ(black, -8192);
}

TEST_F(Pid32D0Test, AmplifierStepsAndTexts) {
    f.fpga[217] = 0x21;
    f.fpga[218] = 0xE0;
    f.WriteFpgaRegister(160, 1);
    // The high step spans bit 7 of 217 and bits 0-1 of 218: 5 = 1 + 2·2 sets bit 7 and puts 2 in
    // 218, keeping the other bits of both.
    ASSERT_EQ(head.SetPgaGainHigh(5), 1);
    EXPECT_EQ(f.fpga[217], 0xA1);
    EXPECT_EQ(f.fpga[218] & 3, 2);
    // The low step takes bits 2-4 of 218, so 8 does not fit and is refused.
    ASSERT_EQ(head.SetPgaGainLow(3), 1);
    EXPECT_EQ(f.fpga[218], 0xE0 | 3 << 2 | 2);
    EXPECT_EQ(head.SetPgaGainLow(8), 0);
    int high = 0;
    ASSERT_EQ(head.GetPgaGainHigh(&high), 1);
    EXPECT_EQ(high, 5);

    wchar_t text[8] = {};
    ASSERT_EQ(head.GetPgaGainText(0, text, 8), 1);
    EXPECT_STREQ(text, L"0.66x");
    ASSERT_EQ(head.GetPgaGainText(7, text, 8), 1);
    EXPECT_STREQ(text, L"7.25x");
    EXPECT_EQ(head.GetPgaGainText(8, text, 8), 0);
    // Three wide characters hold two and the terminator, so the text is cut rather than refused.
    ASSERT_EQ(head.GetPgaGainText(5, text, 3), 1);
    EXPECT_STREQ(text, L"3.") << "cut to the destination";
}

// A verified write counts only a read-back that succeeds: a failed read is no written 0. Readout
// mode 0 goes into register 128 through one.
TEST_F(Pid32D0Test, AVerifiedWriteOfZeroNeedsASuccessfulReadBack) {
    ASSERT_EQ(head.SetReadoutMode(0), 1);
    // Reads of register 128 now fail, so the write of mode 0 there cannot be confirmed by reading
    // back 0.
    f.failingReadRegister = 128;
    EXPECT_EQ(head.SetTriggerMode(0), 0);
    EXPECT_EQ(head.ProgrammedReadoutMode(), CSensorPid32D0::kNoModeProgrammed) << "programmed again next time";
    f.failingReadRegister = -1;
    EXPECT_EQ(head.SetTriggerMode(0), 1);
    EXPECT_EQ(head.ProgrammedReadoutMode(), 0);
}

TEST_F(Pid32D0Test, TemperatureOffsetComesFromTheEepromFloat) {
    const float offset = 1.5f;
    uint8_t bytes[4];
    std::memcpy(bytes, &offset, 4);
    // The offset is a four-byte float at EEPROM 0x1980 in host byte order, read by Init.
    for (int i = 0; i < 4; ++i) f.eeprom[static_cast<uint16_t>(0x1980 + i)] = bytes[i];
    ASSERT_EQ(head.Init(), 1);
    EXPECT_DOUBLE_EQ(head.TemperatureOffset(), 1.5);
    EXPECT_EQ(f.fpga[153], 0x56);
    f.fpga[169] = 0x58;
    f.fpga[170] = 0x02;  // 600
    double celsius = 0;
    // 0x0258 = 600 counts from 169-170; the offset is subtracted after the linear conversion.
    // Disabling the temperature fails both the read and the update.
    ASSERT_EQ(head.UpdateTemperature(), 1);
    ASSERT_EQ(head.GetTemperature(&celsius), 1);
    EXPECT_NEAR(celsius, 600 * 0.5031 - 295.64 - 1.5, 1e-9);
    head.SetTemperatureEnabled(0);
    EXPECT_EQ(head.GetTemperature(&celsius), 0);
    EXPECT_EQ(head.UpdateTemperature(), 0);
}

TEST_F(Pid32D0Test, AnErasedEepromGivesNoOffset) {
    // With these bytes in the float's place Init still succeeds and no offset is applied.
    f.eeprom[0x1980] = 0xFF;
    f.eeprom[0x1983] = 0x3F;
    ASSERT_EQ(head.Init(), 1);
    EXPECT_EQ(head.TemperatureOffset(), 0.0);
}

TEST_F(Pid32D0Test, HeadOptionsByKind) {
    int32_t value = 0;
    // Kind 8 is refused. Kind 3 reads 148-149 as the low and 174-175 as the high half of
    // m_nHeadWord1; when the controller answers 0 it fails and writes 0 to a given destination.
    EXPECT_EQ(head.UserDataAccess(8, &value), 0);
    f.fpga[148] = 0x78;
    f.fpga[149] = 0x56;
    f.fpga[174] = 0x34;
    f.fpga[175] = 0x12;
    ASSERT_EQ(head.UserDataAccess(3, nullptr), 1);
    EXPECT_EQ(head.m_nHeadWord1, 0x12345678);
    f.answer = 0;
    value = 5;
    EXPECT_EQ(head.UserDataAccess(3, &value), 0);
    EXPECT_EQ(value, 0);
    f.answer = 1;

    value = 0x1234;
    // Kinds 4/5 and 0/1 are write/read pairs: the value written comes back unchanged.
    ASSERT_EQ(head.UserDataAccess(4, &value), 1);
    value = 0;
    ASSERT_EQ(head.UserDataAccess(5, &value), 1);
    EXPECT_EQ(value, 0x1234);

    value = 42;
    ASSERT_EQ(head.UserDataAccess(0, &value), 1);
    value = 0;
    ASSERT_EQ(head.UserDataAccess(1, &value), 1);
    EXPECT_EQ(value, 42);

    // Kind 7 takes no value; it writes 1 to 226 and 0 to 229, the ends of the exposure word at
    // 226-229.
    ASSERT_EQ(head.UserDataAccess(7, nullptr), 1);
    EXPECT_EQ(f.fpga[226], 1);
    EXPECT_EQ(f.fpga[229], 0);
}

TEST_F(Pid32D0Test, FramePeriodThroughTheLineTime) {
    // Register 160 is set to 4 ahead of Init; the value 224 counts 0.1 ms, so 22.4 ms / 22.4 µs =
    // 1000 lines in 148-149, while m_nHeadWord1 keeps the 224 asked for.
    f.fpga[230] = 0x30;  // 560 clocks at 25 MHz: 22.4 us a line
    f.fpga[231] = 0x02;
    f.WriteFpgaRegister(160, 4);
    ASSERT_EQ(head.Init(), 1);
    int32_t value = 224;  // 22.4 ms
    ASSERT_EQ(head.UserDataAccess(2, &value), 1);
    EXPECT_EQ(f.fpga[148] | f.fpga[149] << 8, 1000);
    EXPECT_EQ(head.m_nHeadWord1, 224);
    // -1 asks for the longest period: the top byte at 175 becomes 0x7F.
    value = -1;
    ASSERT_EQ(head.UserDataAccess(2, &value), 1);
    EXPECT_EQ(f.fpga[175], 0x7F) << "the longest period";
}

TEST_F(Pid32D0Test, ExposureUpToAThousandSeconds) {
    f.fpga[230] = 0x30;
    f.fpga[231] = 0x02;
    f.WriteFpgaRegister(160, 4);
    ASSERT_EQ(head.Init(), 1);
    // 5000 s is clamped to 1000 s: 1000e6 µs / 22.4 µs = 44642857 lines (truncated) across
    // 226-229, and the getter returns that count.
    ASSERT_EQ(head.SetExposureEx(5000.0), 1);
    const uint32_t lines = f.fpga[226] | f.fpga[227] << 8 | f.fpga[228] << 16 | static_cast<uint32_t>(f.fpga[229]) << 24;
    EXPECT_EQ(lines, static_cast<uint32_t>(1000e6 / 22.4));
    int read = 0;
    ASSERT_EQ(head.GetExposureTime(&read), 1);
    EXPECT_EQ(static_cast<uint32_t>(read), lines);
}

TEST_F(Pid32D0Test, RegistersMapToTheFirstBank) {
    // Head register n maps to FPGA n + 128 (70 → 198); 10 lies outside the bank, and both calls
    // fail.
    ASSERT_EQ(head.WriteRegister(70, 9), 1);
    EXPECT_EQ(f.fpga[198], 9);
    uint32_t value = 0;
    ASSERT_EQ(head.ReadRegister(70, &value), 1);
    EXPECT_EQ(value, 9u);
    EXPECT_EQ(head.WriteRegister(10, 1), 0);
    EXPECT_EQ(head.ReadRegister(10, &value), 0);
}

TEST_F(Pid32D0Test, ReadyWaitsUpToAMinute) {
    // With the FPGA not ready the wait gives up after 60-61 s of clock; once it is ready and 186
    // holds 4, the wait succeeds.
    f.fpgaReady = 0;
    const DWORD start = m_clock.TickCount();
    EXPECT_EQ(head.IsReady(), 0);
    EXPECT_GE(m_clock.TickCount() - start, 60000u);
    EXPECT_LE(m_clock.TickCount() - start, 61000u);
    f.fpgaReady = 1;
    f.fpga[186] = 4;
    EXPECT_EQ(head.IsReady(), 1);
}

TEST_F(Pid32D0Test, NoControllerAnswers) {
    // Without a controller every call fails, the destination keeps 77, and readout programming
    // returns within 1000 ticks instead of running its waits.
    CSensorPid32D0 alone;
    int lines = 77;
    EXPECT_EQ(alone.GetExposureTime(&lines), 0);
    EXPECT_EQ(lines, 77);
    EXPECT_EQ(alone.SetExposureTime(10), 0);
    EXPECT_EQ(alone.IsReady(), 0);
    EXPECT_EQ(alone.UpdateTemperature(), 0);
    const DWORD start = m_clock.TickCount();
    EXPECT_EQ(alone.ApplyReadoutMode(), 0);
    EXPECT_LT(m_clock.TickCount() - start, 1000u) << "no verified writes without a camera";
}

}  // namespace

namespace {

// The first-bank pairs a command 1 applies: 211/212 (black level) and 217/218 (amplifier).
struct AppliedPairs {
    uint8_t black211, black212, pga217, pga218;
};

// A bank controller whose command 1 records the pairs it applies, and which runs `onPairStart` on
// the writing thread after the first write of a pair (211 or 217) by another thread than the hook's.
class PairWatchController : public BankFakeController {
public:
    // The write and the snapshot happen under the lock and the hook after it is released: the hook
    // blocks until the capture thread's update ends, and that update's writes need the same lock.
    int WriteFpgaRegister(uint8_t reg, uint8_t value) override {
        {
            std::lock_guard<std::mutex> hold(m_watchLock);
            if (!BankFakeController::WriteFpgaRegister(reg, value)) return 0;
            // Writing 160 with bit 0 set is command 1; the pairs as they stand at that moment are
            // recorded.
            if (reg == 160 && (value & 1)) applied.push_back({fpga[211], fpga[212], fpga[217], fpga[218]});
        }
        // Writes from the capture thread never start the hook, which would otherwise block that
        // thread waiting for its own update.
        if ((reg == 211 || reg == 217) && onPairStart && GetCurrentThreadId() != hookThread) onPairStart();
        return 1;
    }
    // Reads take the lock too, so none falls between a write and its snapshot.
    int ReadFpgaRegister(uint8_t reg, uint8_t* value) override {
        std::lock_guard<std::mutex> hold(m_watchLock);
        return BankFakeController::ReadFpgaRegister(reg, value);
    }

    std::function<void()> onPairStart;
    // Set by the capture thread and read by the writing thread.
    std::atomic<DWORD> hookThread{0};
    std::vector<AppliedPairs> applied;

private:
    std::mutex m_watchLock;
};

// The capture thread's temperature update sends command 1 as well. A hook starts one inside each
// pair the application thread writes, and lets the pair go on once the update has ended or the
// head's seam tells that the update found the bank held by the pair's thread and waits for it
// (no grace period: the order is certain); every pair command 1 applies is then whole.
TEST(Pid32D0Pairs, ATemperatureUpdateInsideABlackLevelOrAmplifierPairAppliesNoHalfPair) {
    dv::ManualClock clock;
    dv::ScopedClock scope(clock);
    PairWatchController f;
    MakeHealthy(f);
    CSensorPid32D0 head{&f};

    std::mutex lock;
    std::condition_variable changed;
    int requested = 0, done = 0;
    bool quit = false, missed = false;
    bool waiting = false;  // the update under way found the bank held and waits for it
    // Adapts the head's plain callback and context pointer to the shared lock, condition variable
    // and flag.
    struct Held {
        std::mutex* lock;
        std::condition_variable* changed;
        bool* waiting;
        static void Note(void* context) {
            auto* h = static_cast<Held*>(context);
            std::lock_guard<std::mutex> hold(*h->lock);
            *h->waiting = true;
            h->changed->notify_all();
        }
    } held{&lock, &changed, &waiting};
    head.onBankHeld = Held::Note;
    head.onBankHeldContext = &held;
    // Serves one UpdateTemperature per request, releasing the lock around the call so the hook can
    // see the update waiting; waiting is reset after each update.
    std::thread capture([&] {
        f.hookThread = GetCurrentThreadId();
        std::unique_lock<std::mutex> hold(lock);
        for (;;) {
            changed.wait(hold, [&] { return quit || requested > done; });
            // Woken with nothing pending means quit was set, and the thread ends.
            if (requested == done) return;
            hold.unlock();
            head.UpdateTemperature();
            hold.lock();
            waiting = false;
            ++done;
            changed.notify_all();
        }
    });
    // Runs inside a pair, after its first register: it requests an update and blocks until that
    // update ends or reports the bank held. Returning in the second case lets the pair finish,
    // which frees the update. A timeout marks a miss instead of hanging.
    f.onPairStart = [&] {
        std::unique_lock<std::mutex> hold(lock);
        ++requested;
        changed.notify_all();
        const bool met = changed.wait_for(hold, std::chrono::milliseconds(testing_support::kGenerousWaitMs),
                                          [&] { return done == requested || waiting; });
        if (!met) missed = true;
    };
    // Round 3, for example, sets 0x0303, so a whole black pair has 211 equal to the low six bits
    // of 212.
    for (int round = 1; round <= 10; ++round) {
        // Black levels whose low byte equals the high byte's six bits; amplifier steps 0 and 7,
        // whose bits are all clear or all set in both registers.
        ASSERT_EQ(head.SetBlackLevel(round << 8 | round), 1);
        ASSERT_EQ(head.SetPgaGainHigh(round % 2 ? 7 : 0), 1);
    }
    {
        std::unique_lock<std::mutex> hold(lock);
        quit = true;
        changed.notify_all();
    }
    capture.join();
    // The hooks are cleared after the join, so no later write can start a request that no thread
    // serves.
    f.onPairStart = nullptr;
    head.onBankHeld = nullptr;

    EXPECT_FALSE(missed) << "an update neither ended nor waited for the bank";
    // Ten rounds of two pairs, one update each.
    EXPECT_EQ(done, 20);
    // The updates alone send 20 commands; more shows that the pair writes' commands were recorded
    // too.
    EXPECT_GT(f.applied.size(), 20u);
    for (size_t i = 0; i < f.applied.size(); ++i) {
        const AppliedPairs& a = f.applied[i];
        EXPECT_EQ(a.black211, a.black212 & 0x3F) << "command " << i << ": black level pair";
        // Only steps 0 and 7 are used, so bit 7 of 217 set must go with both low bits of 218 set;
        // a half-applied pair breaks this.
        EXPECT_EQ((a.pga217 & 0x80) != 0, (a.pga218 & 3) == 3) << "command " << i << ": amplifier pair";
    }
}

}  // namespace
