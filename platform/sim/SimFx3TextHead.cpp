// The text-command head behind the simulated camera of product id 0x3180: characters written to
// register 0 of I2C 0x48 gather into a command line (ended by LF or a zero byte, CR dropped); the
// reply is read back from register 0 a character at a time, 0 when nothing is waiting. It
// answers "n" with the model text, "x -c", "i -v N" and "g -v N" with "OK", "d -y CODE" with the
// welcome (the default access code only), "d -n" with the farewell and "q -w xRR xVV" with the
// FPGA write line; anything else with "NG".
#include <cstdio>
#include <cstring>

#include "camera/t2/heads/SensorPid3180.h"
#include "sim/SimFx3Camera.h"

namespace dv::sim {
namespace {

constexpr uint16_t kTextHeadProductId = 0x3180;
constexpr uint8_t kTextHeadDevice = 0x48;

bool StartsWith(const std::string& text, const char* prefix) { return text.rfind(prefix, 0) == 0; }

}  // namespace

bool SimFx3Camera::IsTextHeadLocked(uint8_t address) const {
    return m_productId == kTextHeadProductId && (address & 0xFE) == kTextHeadDevice;
}

// [0, 0, character] sends a character; [0, 0] selects register 0 for a read.
void SimFx3Camera::TextHeadWriteLocked(const uint8_t* bytes, int count) {
    if (count < 3 || bytes[0] != 0 || bytes[1] != 0) return;
    const char c = static_cast<char>(bytes[2]);
    if (c == '\r') return;
    if (c != '\n' && c != 0) {
        m_textLine += c;
        return;
    }
    if (m_textLine.empty()) return;
    m_textCommands.push_back(m_textLine);
    if (m_textAnswer != kTextSilent) m_textReply += m_textAnswer == kTextNg ? "NG\r\n" : TextReplyLocked(m_textLine);
    m_textLine.clear();
}

void SimFx3Camera::TextHeadReadLocked(uint8_t* bytes, int count) {
    for (int i = 0; i < count; ++i) {
        bytes[i] = m_textReply.empty() ? 0 : static_cast<uint8_t>(m_textReply[0]);
        if (!m_textReply.empty()) m_textReply.erase(0, 1);
    }
}

std::string SimFx3Camera::TextReplyLocked(const std::string& command) const {
    if (command == "n") return std::string(CSensorPid3180::kModelText) + "\r\n";
    if (command == "x -c" || StartsWith(command, "i -v ") || StartsWith(command, "g -v ")) return "OK\r\n";
    if (command == std::string("d -y ") + CSensorPid3180::kDefaultAccessCode) return "Welcome Debug Mode!\r\n";
    if (command == "d -n") return "Good Bye!\r\n";
    unsigned reg = 0, value = 0;
    if (std::sscanf(command.c_str(), "q -w x%x x%x", &reg, &value) == 2) {
        char reply[48];
        std::snprintf(reply, sizeof(reply), "Fpga Write   : 0x%02X : 0x%02X\r\n", reg & 0xFF, value & 0xFF);
        return reply;
    }
    return "NG\r\n";
}

void SimFx3Camera::SetTextAnswer(TextAnswer answer) {
    std::lock_guard<std::mutex> hold(m_lock);
    m_textAnswer = answer;
}

std::vector<std::string> SimFx3Camera::TextCommands() const {
    std::lock_guard<std::mutex> hold(m_lock);
    return m_textCommands;
}

}  // namespace dv::sim
