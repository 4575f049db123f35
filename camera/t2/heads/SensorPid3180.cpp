/*
 * Drives a head that is controlled by text: each character of a command is written to register 0
 * of the head over I2C, and each character of a reply is read back from it, 10 ms apart. ReadLine
 * assembles reply lines, WriteSerialLine drains one pending line and then sends, and SendCommand
 * pairs the two, resending on NG until the wanted reply comes or the time limit passes. Handshake
 * must run before the setters: it confirms the FPGA ready register, checks the answer to the n
 * command, sets FPGA register 60 and sends x -c. The setters all go through SendCommand, and FPGA
 * writes by text first need debug mode.
 */
#include "camera/t2/heads/SensorPid3180.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <vector>

#include "Clock.h"

namespace {

constexpr int kBusTimeoutMs = 3000;
constexpr int kCharacterPauseMs = 10;
// IsReady and Handshake both take the head as ready only when FPGA register 255 reads back 4.
constexpr uint8_t kReadyRegister = 255, kReadyValue = 4;
constexpr uint8_t kModeRegister = 60, kModeValue = 2;
constexpr int kRegisterTries = 10;
constexpr int kTextRegister = 0;
constexpr int kModelVariant = 100;
constexpr char kOk[] = "OK\r\n";
constexpr char kNg[] = "NG\r\n";
constexpr int kTextBuffer = 100;

void Pause(int ms) { dv::CurrentClock().Sleep(static_cast<DWORD>(ms)); }

}  // namespace

// Only the parameter limits and defaults are set here; nothing is sent to the head.
CSensorPid3180::CSensorPid3180(CControllerBase* controller, uint8_t i2cAddress)
    : CSensorCommon(controller, i2cAddress) {
    SensorParams& p = m_Params;
    p.nSensorWidth = p.nDefaultWidth = p.nWindowWidth = 1280;
    p.nSensorHeight = p.nDefaultHeight = p.nWindowHeight = 1024;
    p.nGainMax = 255;
    p.nGain = p.nGainDefault = 128;
    p.bGainSupported = 1;
    p.nExposureMin = 1;
    p.nExposureMax = 1000000;
    p.nExposure = p.nExposureDefault = 10000;
    p.bExposureSupported = 1;
    p.nShutterMin = 1;
    p.nShutterMax = 10000;
    p.nShutter = p.nShutterDefault = 100;
    p.nPixelClock = 72000;
    p.nOrientation = 2;
    m_nModelVariant = kModelVariant;
}

// Register access: register 0 is the text channel.

int CSensorPid3180::WriteRegister(int reg, uint32_t value) {
    if (!m_pController) return 0;
    // Three bytes go out: the register high byte, its low byte, then only the low byte of value,
    // so 0x141 is sent as 0x41.
    const uint8_t bytes[3] = {static_cast<uint8_t>(reg >> 8), static_cast<uint8_t>(reg), static_cast<uint8_t>(value)};
    std::lock_guard<std::mutex> hold(m_headLock);
    return m_pController->WriteI2c(m_nI2cAddress, bytes, 3, kBusTimeoutMs) ? 1 : 0;
}

int CSensorPid3180::ReadRegister(int reg, uint32_t* value) {
    if (!m_pController) return 0;
    const uint8_t where[2] = {static_cast<uint8_t>(reg >> 8), static_cast<uint8_t>(reg)};
    uint8_t byte = 0;
    // The lock spans both the address write and the byte read, so no other access on this head can
    // come between them.
    std::lock_guard<std::mutex> hold(m_headLock);
    if (!m_pController->WriteI2c(m_nI2cAddress, where, 2, kBusTimeoutMs) ||
        !m_pController->ReadI2c(static_cast<uint8_t>(m_nI2cAddress | 1), &byte, 1, kBusTimeoutMs))
        return 0;
    if (value) *value = byte;
    return 1;
}

int CSensorPid3180::ReadSerialLine(char* destination, int size) {
    bool busFailed = false;
    return ReadLine(destination, size, &busFailed);
}

// A line from the head; `busFailed` tells a failed register read (the head does not answer)
// from an empty line.
int CSensorPid3180::ReadLine(char* destination, int size, bool* busFailed) {
    // Two spare bytes let a line ending in a bare CR be extended to CR LF plus a terminating zero.
    char line[kLineCapacity + 2] = {};
    int count = 0, length = 0;
    *busFailed = false;
    for (;;) {
        uint32_t c = 0;
        if (!ReadRegister(kTextRegister, &c)) {
            *busFailed = true;
            // On a bus failure the characters read so far are still returned.
            length = count;
            break;
        }
        Pause(kCharacterPauseMs);
        line[count] = static_cast<char>(c);
        // A zero or LF ends the line and is counted in its length: O, K, LF gives 3. A terminator
        // as the first character gives an empty line of length 0.
        if (c == 0 || c == '\n') {
            length = count ? count + 1 : 0;
            break;
        }
        // A CR is turned into CR LF: for O, K, CR the line holds O K CR LF 0 and the length is 4,
        // so it matches OK\r\n.
        if (c == '\r') {
            if (count) {
                line[count + 1] = '\n';
                line[count + 2] = 0;
            }
            length = count ? count + 2 : 0;
            break;
        }
        if (++count >= kLineCapacity) {
            length = 0;  // no terminator: the line is dropped
            break;
        }
    }
    // At most size bytes are copied and no terminator is added; SendCommand passes a zeroed buffer
    // one byte longer than size.
    if (length > 0 && destination && size > 0) std::memcpy(destination, line, static_cast<size_t>(std::min(size, length)));
    Pause(kCharacterPauseMs);
    return length;
}

int CSensorPid3180::WriteSerialLine(const char* text, int length) {
    char scratch[kLineCapacity];
    bool busFailed = false;
    // One pending line is read and dropped before sending; if that read fails, the head is not
    // answering and nothing is sent.
    ReadLine(scratch, kLineCapacity, &busFailed);
    if (busFailed) return 0;
    if (!text || length <= 0) return 0;
    int result = 0;
    // Sending stops after length characters or at the first zero, so callers may pass a length
    // that counts the terminator. The result is that of the last write, and 0 when the text starts
    // with a zero.
    for (int i = 0; i < length && text[i]; ++i) {
        result = WriteRegister(kTextRegister, static_cast<uint8_t>(text[i]));
        Pause(kCharacterPauseMs);
        if (!result) break;
    }
    return result;
}

// Commands.

bool CSensorPid3180::Matches(const char* line, int length, const char* text) {
    // The line must equal text in its first length characters, and text must be at least that
    // long; since a read line includes its terminator, OK\r\n (length 4) matches kOk.
    return std::strncmp(line, text, static_cast<size_t>(length)) == 0 && static_cast<int>(std::strlen(text)) >= length;
}

int CSensorPid3180::SendCommand(int tries, const char* command, int commandLength, const char* expected,
                                int expectedLength) {
    if (!command || commandLength <= 0) return 0;
    // The command is copied with a zero appended, so commandLength + 1 can be passed to
    // WriteSerialLine, which stops at the zero.
    std::vector<char> text(command, command + commandLength);
    text.push_back(0);
    // Without an expected reply, OK\r\n is wanted; the expected text is cut at its first zero, so
    // the length passed may include the terminator.
    const std::string wanted = expected && expectedLength > 0 ? std::string(expected, strnlen(expected, expectedLength)) : kOk;
    // A head that does not answer on the bus fails the command at once: only a silent head
    // (empty lines) is waited for.
    if (!WriteSerialLine(text.data(), commandLength + 1)) return 0;
    const DWORD start = dv::CurrentClock().TickCount();
    int resends = 0;
    while (resends < tries) {
        char line[kLineCapacity + 1] = {};
        bool busFailed = false;
        // The length is capped at kLineCapacity, and line has one more zeroed byte, so it stays
        // terminated for Matches.
        const int length = std::min(ReadLine(line, kLineCapacity, &busFailed), kLineCapacity);
        if (busFailed) return 0;
        // The limit runs from the first send and is checked after each line, so a head that sends
        // only empty lines still ends the command after 60000 ms.
        if (dv::CurrentClock().TickCount() - start > static_cast<DWORD>(kCommandLimitMs)) return 0;
        if (length == 0) continue;
        // Only NG counts against tries: empty lines and other replies keep the loop reading. With
        // tries 3, three NG replies cause three resends and then failure, the command having gone
        // out four times.
        if (Matches(line, length, kNg)) {
            if (!WriteSerialLine(text.data(), commandLength + 1)) return 0;
            ++resends;
            continue;
        }
        if (Matches(line, length, wanted.c_str())) return 1;
        Pause(kCharacterPauseMs);
    }
    return 0;
}

int CSensorPid3180::Handshake() {
    if (!m_pController) return 0;
    bool ready = false;
    // The ready value is written and read back up to 10 times, 10 ms apart; without a match the
    // handshake fails before any text is sent.
    for (int i = 0; i < kRegisterTries && !ready; ++i) {
        m_pController->WriteFpgaRegister(kReadyRegister, kReadyValue);
        Pause(kCharacterPauseMs);
        uint8_t value = 0;
        ready = m_pController->ReadFpgaRegister(kReadyRegister, &value) && value == kReadyValue;
    }
    if (!ready) return 0;
    const std::string model = std::string(kModelText) + "\r\n";
    // The n command must be answered with the model text followed by CR LF; the length passed
    // counts the terminator, which SendCommand cuts off again.
    if (!SendCommand(10, "n\r\n", 4, model.c_str(), static_cast<int>(model.size()) + 1)) return 0;
    // Register 60 is set to 2 with up to 10 tries, but a value that never reads back does not fail
    // the handshake.
    for (int i = 0; i < kRegisterTries; ++i) {
        m_pController->WriteFpgaRegister(kModeRegister, kModeValue);
        Pause(kCharacterPauseMs);
        uint8_t value = 0;
        if (m_pController->ReadFpgaRegister(kModeRegister, &value) && value == kModeValue) break;
    }
    // The length 7 counts the six characters of x -c CR LF and the terminator.
    return SendCommand(3, "x -c\r\n", 7, nullptr, 0);
}

// The access code goes to the head only; it is never logged.
int CSensorPid3180::SetDebugMode(int on) {
    // The mode is cached: asking for the mode already held sends nothing. The flag changes only
    // once the head gives the matching reply.
    if (on == m_bDebugMode) return 1;
    const std::string command = on ? "d -y " + m_accessCode + "\r\n" : std::string("d -n\r\n");
    const char* expected = on ? "Welcome Debug Mode!\r\n" : "Good Bye!\r\n";
    if (!SendCommand(3, command.c_str(), static_cast<int>(command.size()), expected, static_cast<int>(std::strlen(expected))))
        return 0;
    m_bDebugMode = on;
    return 1;
}

int CSensorPid3180::WriteFpgaByText(int reg, int value) {
    if (!SetDebugMode(1)) return 0;
    char command[kTextBuffer] = {}, expected[kTextBuffer] = {};
    // For register 48 and value 1 the command carries x30 and x01, and the expected reply echoes
    // 0x30 and 0x01 in upper-case hex; only the low byte of each is used.
    std::snprintf(command, sizeof(command), "q -w x%02x x%02x\n", reg & 0xFF, value & 0xFF);
    std::snprintf(expected, sizeof(expected), "Fpga Write   : 0x%02X : 0x%02X\r\n", reg & 0xFF, value & 0xFF);
    // Both lengths are the whole buffer: the command stops at its zero when sent, and the expected
    // text is cut at its first zero.
    return SendCommand(3, command, kTextBuffer, expected, kTextBuffer);
}

// Operations.

int CSensorPid3180::IsReady() {
    uint8_t value = 0;
    return m_pController && m_pController->ReadFpgaRegister(kReadyRegister, &value) && value == kReadyValue ? 1 : 0;
}

// Init sends nothing: SetWindow only passes the window to KeepWindow and always reports 1.
int CSensorPid3180::Init() { return SetWindow(0, m_Params.nSensorWidth, 0, m_Params.nSensorHeight, 0); }

int CSensorPid3180::SetWindow(int x, int width, int y, int height, int binning) {
    KeepWindow(x, width, y, height, binning);
    return 1;
}

int CSensorPid3180::SetTriggerMode(int mode) {
    // Register 48 gets 1 only for mode 1; register 60 is then written 0 and then 1. The write
    // results are not checked: the mode is stored and 1 returned in any case.
    WriteFpgaByText(48, mode == 1 ? 1 : 0);
    WriteFpgaByText(60, 0);
    WriteFpgaByText(60, 1);
    m_nTriggerMode = mode;
    return 1;
}

int CSensorPid3180::GetTriggerMode(int* mode) {
    if (mode) *mode = m_nTriggerMode;
    return 1;
}

int CSensorPid3180::SetBitMode16(int on) {
    // The pixel depth is stored first, then the current window is applied again through SetWindow.
    m_Params.nBitsPerPixel = on ? 16 : 8;
    const SensorParams& p = m_Params;
    return SetWindow(p.nWindowX, p.nWindowWidth, p.nWindowY, p.nWindowHeight, p.nBinning);
}

int CSensorPid3180::SetExposureTime(int value) {
    // The value is clamped to nExposureMax, and a negative value becomes a large unsigned one that
    // the clamp also caps. nExposure changes only after the head accepts the command; the snprintf
    // length excludes the terminator, which SendCommand adds.
    const uint32_t v = std::min(static_cast<uint32_t>(value), static_cast<uint32_t>(m_Params.nExposureMax));
    char command[32];
    const int length = std::snprintf(command, sizeof(command), "i -v %u\n", v);
    if (!SendCommand(3, command, length, nullptr, 0)) return 0;
    m_Params.nExposure = static_cast<int>(v);
    return 1;
}

int CSensorPid3180::SetGain(int value) {
    // Same steps as SetExposureTime with the g command: with nGainMax 255, a request of 300 is
    // sent as g -v 255.
    const uint32_t v = std::min(static_cast<uint32_t>(value), static_cast<uint32_t>(m_Params.nGainMax));
    char command[32];
    const int length = std::snprintf(command, sizeof(command), "g -v %u\n", v);
    if (!SendCommand(3, command, length, nullptr, 0)) return 0;
    m_Params.nGain = static_cast<int>(v);
    return 1;
}

int CSensorPid3180::SetShutterTime(int tenthsOfMs) {
    // Tenths of a millisecond become exposure units by times 4000 divided by 70: 100 (10 ms) gives
    // 5714.28, sent as 5714. The cap keeps the int cast in range before SetExposureTime clamps to
    // nExposureMax, and nShutter is stored only if that call succeeds.
    const double units = static_cast<double>(static_cast<uint32_t>(tenthsOfMs)) * 40 * 100 / 70;
    if (!SetExposureTime(static_cast<int>(std::min(units, 2147483647.0)))) return 0;
    m_Params.nShutter = tenthsOfMs;
    return 1;
}
