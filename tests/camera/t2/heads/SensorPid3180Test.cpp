// The text-command head 0x3180 over a scripted text channel: line reading (CR to CR LF, the
// 256-character limit), command resends on "NG", the overall time limit, the debug mode kept per
// head with its access code, the exposure, gain and shutter texts.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Clock.h"
#include "RegisterFakeController.h"
#include "camera/t2/heads/SensorPid3180.h"

namespace {

// Register 0 of the head at 0x48: characters written gather into lines (kept in `sent`); reads
// give the scripted `replies` in order, one per command line, or the `answer` for every line.
class TextChannelFake : public RegisterFakeController {
public:
    TextChannelFake() : RegisterFakeController(0x48, 2) {}
    // Only three-byte writes to 0x48 carry a character, in byte 2. A '\n' moves the gathered line
    // into `sent` and queues the next scripted reply, or everyAnswer once `replies` is empty. A
    // '\r' is dropped. Other writes to 0x48 succeed without effect, and with answer at 0 every
    // write fails.
    int WriteI2c(uint8_t address, const uint8_t* bytes, int length, int) override {
        if (address != 0x48 || !answer) return 0;
        if (length == 3) {
            const char c = static_cast<char>(bytes[2]);
            if (c == '\n') {
                sent.push_back(line);
                line.clear();
                if (!replies.empty()) {
                    pending += replies.front();
                    replies.erase(replies.begin());
                } else {
                    pending += everyAnswer;
                }
            } else if (c != '\r') {
                line += c;
            }
        }
        return 1;
    }
    int ReadI2c(uint8_t address, uint8_t* bytes, int length, int) override {
        // Reads from 0x48 and 0x49 are taken one byte at a time. An empty queue returns a zero
        // byte, so a head with nothing to say reads as a run of zeros.
        if ((address & 0xFE) != 0x48 || length != 1 || !answer) return 0;
        bytes[0] = pending.empty() ? 0 : static_cast<uint8_t>(pending[0]);
        if (!pending.empty()) pending.erase(0, 1);
        return 1;
    }
    std::string line, pending, everyAnswer = "OK\r\n";
    std::vector<std::string> replies;
    std::vector<std::string> sent;
};

class Pid3180Test : public ::testing::Test {
protected:
    // m_scope is built from m_clock, so m_clock has to stay declared before it.
    Pid3180Test() : m_scope(m_clock) {}
    dv::ManualClock m_clock;
    dv::ScopedClock m_scope;
    TextChannelFake f;
    CSensorPid3180 head{&f};
};

TEST_F(Pid3180Test, LinesEndAtCrWhichBecomesCrLf) {
    f.pending = std::string("OK\r\n", 4);
    char line[16] = {};
    // The count includes the CR LF pair.
    EXPECT_EQ(head.ReadSerialLine(line, 16), 4);
    EXPECT_EQ(std::string(line, 4), "OK\r\n");
    EXPECT_EQ(head.ReadSerialLine(line, 16), 0) << "the LF after the CR reads as an empty line";
    f.pending = std::string(256, 'x') + "\r\n";
    EXPECT_EQ(head.ReadSerialLine(line, 16), 0) << "256 characters without an end are dropped";
    f.pending = "abc\n";
    // Only two characters fit, yet the whole line's length is returned.
    EXPECT_EQ(head.ReadSerialLine(line, 2), 4) << "the length, beyond the capacity";
    EXPECT_EQ(std::string(line, 2), "ab");
}

TEST_F(Pid3180Test, ANgHeadGetsTheCommandFourTimesWithThreeTries) {
    f.everyAnswer = "NG\r\n";
    // With three tries the command goes out once and is resent after each of three NG replies,
    // four sends in all, and the call returns 0.
    EXPECT_EQ(head.SendCommand(3, "x -c\r\n", 7, nullptr, 0), 0);
    EXPECT_EQ(f.sent, (std::vector<std::string>(4, "x -c")));
    f.sent.clear();
    f.pending.clear();
    // A reply is queued only when a line is sent. "busy" triggers no resend, so "OK" is never
    // queued and the call returns 0. In the next case a single reply holds both a junk line and
    // OK, and the call succeeds.
    f.replies = {"busy\r\n", "OK\r\n"};
    EXPECT_EQ(head.SendCommand(3, "x -c\r\n", 7, nullptr, 0), 0) << "other lines are read past, not resent";
    f.replies = {"junk\r\nOK\r\n"};
    f.pending.clear();
    EXPECT_EQ(head.SendCommand(3, "x -c\r\n", 7, nullptr, 0), 1);
}

TEST_F(Pid3180Test, ASilentHeadFailsAfterSixtySeconds) {
    f.everyAnswer = "";
    const DWORD start = m_clock.TickCount();
    // Nothing ever answers, so the call ends on its overall limit. The manual clock must pass
    // 60000 ms and overshoot by less than 200 ms.
    EXPECT_EQ(head.SendCommand(3, "i -v 5\n", 7, nullptr, 0), 0);
    const DWORD took = m_clock.TickCount() - start;
    EXPECT_GT(took, 60000u);
    EXPECT_LT(took, 60200u);
}

TEST_F(Pid3180Test, ExposureGainAndShutterTexts) {
    // 2000000 is capped at 1000000 in both the text and nExposure.
    ASSERT_EQ(head.SetExposureTime(2000000), 1);
    EXPECT_EQ(f.sent.back(), "i -v 1000000");
    EXPECT_EQ(head.m_Params.nExposure, 1000000);
    // A shutter time of 100 goes out as "i -v 5714", while nShutter keeps the 100 asked for.
    ASSERT_EQ(head.SetShutterTime(100), 1);
    EXPECT_EQ(f.sent.back(), "i -v 5714");
    EXPECT_EQ(head.m_Params.nShutter, 100);
    // Gain 300 is capped at 255.
    ASSERT_EQ(head.SetGain(300), 1);
    EXPECT_EQ(f.sent.back(), "g -v 255");
    f.everyAnswer = "NG\r\n";
    EXPECT_EQ(head.SetGain(7), 0);
    EXPECT_EQ(head.m_Params.nGain, 255) << "kept when the head refuses";
}

TEST_F(Pid3180Test, DebugModeIsKeptPerHeadAndUsesTheAccessCodeSetting) {
    f.replies = {"Welcome Debug Mode!\r\n", "Fpga Write   : 0x30 : 0x01\r\n"};
    // The first FPGA write enters debug mode with the head's default access code. It then sends
    // register 48 and value 1 in hex as "q -w x30 x01", and the second scripted reply echoes that
    // write back.
    ASSERT_EQ(head.WriteFpgaByText(48, 1), 1);
    EXPECT_EQ(f.sent, (std::vector<std::string>{"d -y 5738625", "q -w x30 x01"}));
    f.sent.clear();
    EXPECT_EQ(head.SetDebugMode(1), 1);
    EXPECT_TRUE(f.sent.empty()) << "already in debug mode";

    // This second head shares the channel but starts outside debug mode and sends the code set on
    // it, not the first head's.
    CSensorPid3180 other(&f);
    other.SetAccessCode("1234");
    f.replies = {"Welcome Debug Mode!\r\n"};
    EXPECT_EQ(other.DebugMode(), 0) << "a head opened anew starts outside the debug mode";
    ASSERT_EQ(other.SetDebugMode(1), 1);
    EXPECT_EQ(f.sent.back(), "d -y 1234");
}

TEST_F(Pid3180Test, WindowAndStart) {
    // Init takes the full 1280 × 1024 window.
    ASSERT_EQ(head.Init(), 1);
    EXPECT_EQ(head.m_Params.nWindowWidth, 1280) << "the sensor's width";
    EXPECT_EQ(head.m_Params.nWindowHeight, 1024);
    // A window change sends no command.
    ASSERT_EQ(head.SetWindow(4, 100, 2, 50, 1), 1);
    EXPECT_TRUE(f.sent.empty());
    EXPECT_EQ(head.IsMono8Supported(), 0);
    // The head counts as ready when FPGA register 255 holds 4.
    f.fpga[255] = 4;
    EXPECT_EQ(head.IsReady(), 1);
    // A head built without a controller is neither ready nor able to handshake.
    CSensorPid3180 alone;
    EXPECT_EQ(alone.IsReady(), 0);
    EXPECT_EQ(alone.Handshake(), 0);
}

}  // namespace
