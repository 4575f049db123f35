// The converter head 0x3130: the text frame it sends after the request to send, the
// acknowledgement it waits for, and the replies it accepts.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "Clock.h"
#include "RegisterFakeController.h"
#include "camera/t2/heads/SensorPid3130.h"

namespace {

// The converter side: frames written at 0x42 are kept; a reply is given as set; register 57
// stays busy for busyReads reads.
class ConverterFake : public RegisterFakeController {
public:
    // Writes at any address other than 0x42 fail, while reads accept 0x42 and 0x43 because bit 0
    // is masked.
    ConverterFake() : RegisterFakeController(0x42, 1) {}
    int WriteI2c(uint8_t address, const uint8_t* bytes, int length, int) override {
        if (address != 0x42) return 0;
        writes.emplace_back(bytes, bytes + length);
        return 1;
    }
    int ReadI2c(uint8_t address, uint8_t* bytes, int length, int) override {
        // A request for more bytes than the reply holds fails, which is how the test produces
        // over-long replies.
        if ((address & 0xFE) != 0x42 || length > static_cast<int>(reply.size())) return 0;
        std::memcpy(bytes, reply.data(), static_cast<size_t>(length));
        return 1;
    }
    int ReadFpgaRegister(uint8_t reg, uint8_t* value) override {
        const int ok = RegisterFakeController::ReadFpgaRegister(reg, value);
        // Bit 0 of register 57 is forced on while busy. A positive busyReads counts down to 0, and
        // a negative one never changes.
        if (reg == 57 && busyReads != 0) {
            if (busyReads > 0) --busyReads;
            *value |= 1;
        }
        return ok;
    }
    std::vector<std::vector<uint8_t>> writes;
    std::vector<uint8_t> reply;
    int busyReads = 0;  // -1: always busy
};

class Pid3130Test : public ::testing::Test {
protected:
    // FPGA register 4 holds the acknowledgement, 4 here. The refusal test sets it to 0 and the
    // reply test to 65.
    Pid3130Test() : m_scope(m_clock) {
        f.fpga[3] = 1;  // a reply is waiting
        f.fpga[4] = 4;
    }
    dv::ManualClock m_clock;
    dv::ScopedClock m_scope;
    ConverterFake f;
    // head takes &f, so it has to be declared after f to be constructed after it.
    CSensorPid3130 head{&f};
};

TEST_F(Pid3130Test, SendsTheFramedUpperCaseTextAfterTheRequestToSend) {
    // Byte 0 is the text length, so only 'a', 'b' and 'c' are sent, in upper case.
    uint8_t data[9] = {3, 'a', 'b', 'c'};
    f.busyReads = 3;
    ASSERT_EQ(head.UserDataAccess(0, data), 1);
    ASSERT_EQ(f.writes.size(), 1u);
    // The text goes out as a single write, framed by 0x02 and 0x03 and led by 0x04.
    EXPECT_EQ(f.writes[0], (std::vector<uint8_t>{0x04, 0x02, 'A', 'B', 'C', 0x03}));
    const auto requests = f.WritesWith("F57=");
    // The request to send is raised before the frame and dropped after it.
    EXPECT_EQ(requests, (std::vector<std::string>{"F57=1", "F57=0"}));
    // Three busy polls plus the one that finds bit 0 clear make four reads of register 57.
    EXPECT_EQ(f.With("F57?").size(), 4u) << "until the converter listens";
}

TEST_F(Pid3130Test, RefusedSends) {
    // A length of 9 is refused before any FPGA or I2C traffic.
    uint8_t tooLong[10] = {9};
    EXPECT_EQ(head.UserDataAccess(0, tooLong), 0);
    EXPECT_TRUE(f.log.empty());
    uint8_t data[2] = {1, 'x'};
    f.busyReads = -1;
    EXPECT_EQ(head.UserDataAccess(0, data), 0) << "the converter never listens";
    // Polling stops after 500 reads of register 57, and the frame is never sent.
    EXPECT_EQ(f.With("F57?").size(), 500u);
    EXPECT_TRUE(f.writes.empty());
    f.busyReads = 0;
    f.fpga[4] = 0;
    EXPECT_EQ(head.UserDataAccess(0, data), 0) << "acknowledged with 0";
    f.fpga[3] = 0;
    f.log.clear();
    EXPECT_EQ(head.UserDataAccess(0, data), 0) << "no reply at all";
    // With no reply flagged, register 3 is polled 100 times before giving up.
    EXPECT_EQ(f.With("F3?").size(), 100u);
    // Only modes 0 and 1 are tried here, and mode 2 is refused.
    EXPECT_EQ(head.UserDataAccess(2, data), 0);
}

TEST_F(Pid3130Test, RepliesEndInAcknowledgementOrRefusal) {
    struct Case {
        std::vector<uint8_t> reply;
        int result;
        const char* text;
    };
    // A reply ending in 0x06 yields its text plus 'o', and one ending in 0x05 yields 'n'. Any
    // other last byte fails and leaves the buffer empty.
    for (const Case& c : {Case{{'O', 'K', 'X', 0x06}, 1, "OKXo"}, Case{{'N', 'G', '?', 0x05}, 1, "NG?n"},
                          Case{{'O', 'K', 'X', 0x07}, 0, ""}}) {
        f.reply = c.reply;
        uint8_t data[64];
        std::memset(data, 0, sizeof(data));
        EXPECT_EQ(head.UserDataAccess(1, data), c.result);
        EXPECT_STREQ(reinterpret_cast<const char*>(data), c.text);
    }
    f.fpga[4] = 65;
    uint8_t data[64] = {};
    // A reply length of 65 exceeds the 64-byte buffer, so the read fails.
    EXPECT_EQ(head.UserDataAccess(1, data), 0) << "longer than the buffer";
}

}  // namespace
