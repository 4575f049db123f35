/*
 * Exchanges short framed text with a video converter behind the head. For sending, UserDataAccess
 * mode 0 builds the frame and SendFrame pulses the request bit of FPGA register 57, waits until
 * the converter clears it, and writes the frame over I2C. WaitAcknowledgement then polls register
 * 3 until a reply is flagged. For receiving, mode 1 calls ReceiveFrame, which takes the reply
 * length from register 4, reads that many bytes and turns the final acknowledge byte into a
 * letter.
 */
#include "camera/t2/heads/SensorPid3130.h"

#include <cstring>

#include "Clock.h"

namespace {

constexpr uint8_t kRequestRegister = 57;  // bit 0: request to send, cleared when the converter listens
constexpr uint8_t kReplyRegister = 3;     // bit 0: a reply is waiting
constexpr uint8_t kReplyLengthRegister = 4;
// Up to 500 reads 2 ms apart, about one second, for the converter to clear the request bit.
constexpr int kListenReads = 500, kListenPauseMs = 2;
// Up to 100 polls 10 ms apart; more than 5 failed reads end the wait early.
constexpr int kAckReads = 100, kAckFailedReads = 5, kAckPauseMs = 10;
constexpr int kBusTimeoutMs = 3000;
constexpr uint8_t kStart = 0x02, kEnd = 0x03, kAck = 0x06, kNak = 0x05;

void Pause(int ms) { dv::CurrentClock().Sleep(static_cast<DWORD>(ms)); }

}  // namespace

CSensorPid3130::CSensorPid3130(CControllerBase* controller, uint8_t i2cAddress)
    : CSensorCommon(controller, i2cAddress) {
    SensorParams& p = m_Params;
    p.nSensorWidth = p.nDefaultWidth = p.nWindowWidth = 1920;
    p.nSensorHeight = p.nDefaultHeight = p.nWindowHeight = 1080;
    p.nLineLength = 2200;
    p.nFrameLength = 1125;
    p.nPixelClock = 74250;
}

int CSensorPid3130::UserDataAccess(int mode, void* data) {
    if (!data) return 0;
    auto* bytes = static_cast<uint8_t*>(data);
    if (mode == kUserDataSend) {
        // n is one byte, 0 to 255; above 8 is refused, and 0 sends just [1, 0x02, 0x03].
        const int n = bytes[0];
        if (n > kMaxText) return 0;
        uint8_t frame[kMaxText + 3];
        frame[0] = static_cast<uint8_t>(n + 1);
        frame[1] = kStart;
        for (int i = 0; i < n; ++i) {
            const uint8_t c = bytes[1 + i];
            // Lowercase letters are raised: n = 2 with "ok" gives [3, 0x02, 'O', 'K', 0x03], 5
            // bytes.
            frame[2 + i] = c >= 'a' && c <= 'z' ? static_cast<uint8_t>(c - 'a' + 'A') : c;
        }
        frame[2 + n] = kEnd;
        return SendFrame(frame, n + 3);
    }
    if (mode == kUserDataReceive) {
        uint8_t buffer[kReplyCapacity + 1] = {};
        const int length = ReceiveFrame(buffer);
        if (length <= 0) return 0;
        // Copies only the reply bytes, not the terminator: at most 64, the size the caller must
        // provide.
        std::memcpy(bytes, buffer, static_cast<size_t>(length));
        return 1;
    }
    return 0;
}

int CSensorPid3130::SendFrame(const uint8_t* frame, int length) {
    if (length <= 0 || !m_pController) return 0;
    if (!m_pController->WriteFpgaRegister(kRequestRegister, 1)) return 0;
    Pause(1);
    m_pController->WriteFpgaRegister(kRequestRegister, 0);
    Pause(1);
    bool listening = false;
    for (int read = 0; read < kListenReads && !listening; ++read) {
        uint8_t value = 0;
        // A failed read counts as listening, so the frame is then sent.
        listening = !m_pController->ReadFpgaRegister(kRequestRegister, &value) || !(value & 1);
        if (!listening) Pause(kListenPauseMs);
    }
    if (!listening) return 0;
    if (!m_pController->WriteI2c(m_nI2cAddress, frame, length, kBusTimeoutMs)) return 0;
    return WaitAcknowledgement() != 0 ? 1 : 0;
}

int CSensorPid3130::WaitAcknowledgement() {
    int failedReads = 0;
    for (int attempt = 0; attempt < kAckReads; ++attempt) {
        uint8_t waiting = 0;
        if (!m_pController->ReadFpgaRegister(kReplyRegister, &waiting)) {
            if (++failedReads > kAckFailedReads) return 0;
        } else if (waiting & 1) {
            Pause(1);
            uint8_t ack = 0;
            // Returns register 4's value; SendFrame treats zero as failure, and a failed read here
            // keeps polling.
            if (m_pController->ReadFpgaRegister(kReplyLengthRegister, &ack)) return ack;
        }
        Pause(kAckPauseMs);
    }
    return 0;
}

int CSensorPid3130::ReceiveFrame(uint8_t* buffer) {
    if (!m_pController) return 0;
    uint8_t length = 0;
    if (!m_pController->ReadFpgaRegister(kReplyLengthRegister, &length) || length == 0) return 0;
    const uint8_t capacity = kReplyCapacity;
    if (length > kReplyCapacity) return 0;
    // The single byte written before the read is the capacity, 64.
    if (!m_pController->WriteI2c(m_nI2cAddress, &capacity, 1, kBusTimeoutMs)) return 0;
    if (!m_pController->ReadI2c(static_cast<uint8_t>(m_nI2cAddress | 1), buffer, length, kBusTimeoutMs)) return 0;
    const uint8_t last = buffer[length - 1];
    if (last != kAck && last != kNak) return 0;
    // 0x06 becomes 'o' and 0x05 becomes 'n'; any other final byte discards the reply.
    buffer[length - 1] = last == kAck ? 'o' : 'n';
    buffer[length] = 0;
    return length;
}
