// The video converter behind the simulated camera of product id 0x3130: it takes a text frame
// [length + 1, 0x02, TEXT, 0x03] at I2C 0x42 and answers with the text followed by 0x06 (0x05 for
// a frame it cannot read), announced in FPGA registers 3 (bit 0: reply waiting) and 4 (its
// length); a read at 0x43 gives the reply and clears the announcement.
#include <algorithm>
#include <cstring>

#include "sim/SimFx3Camera.h"

namespace dv::sim {
namespace {

constexpr uint16_t kConverterProductId = 0x3130;
constexpr uint8_t kConverterDevice = 0x42;
constexpr uint8_t kReplyRegister = 3, kReplyLengthRegister = 4;
constexpr uint8_t kStart = 0x02, kEnd = 0x03, kAck = 0x06, kNak = 0x05;

}  // namespace

bool SimFx3Camera::IsConverterLocked(uint8_t address) const {
    return m_productId == kConverterProductId && (address & 0xFE) == kConverterDevice;
}

bool SimFx3Camera::ConverterWriteLocked(const uint8_t* bytes, int count) {
    if (count == 1) return true;  // the reader's capacity before a reply is read
    const bool framed = count >= 3 && bytes[0] == count - 2 && bytes[1] == kStart && bytes[count - 1] == kEnd;
    m_converterReply.clear();
    if (framed) m_converterReply.assign(bytes + 2, bytes + count - 1);
    m_converterReply.push_back(framed ? kAck : kNak);
    m_fpga[kReplyRegister] |= 1;
    m_fpga[kReplyLengthRegister] = static_cast<uint8_t>(m_converterReply.size());
    return true;
}

void SimFx3Camera::ConverterReadLocked(uint8_t* bytes, int count) {
    std::memset(bytes, 0, static_cast<size_t>(count));
    std::memcpy(bytes, m_converterReply.data(), std::min<size_t>(static_cast<size_t>(count), m_converterReply.size()));
    m_converterReply.clear();
    m_fpga[kReplyRegister] &= static_cast<uint8_t>(~1u);
    m_fpga[kReplyLengthRegister] = 0;
}

}  // namespace dv::sim
