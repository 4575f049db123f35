// First-line CCD models with serial control words (78, 82: commands 49 and 50, fields with their
// bits reversed) and with small register sets of 16-bit values sent low byte first (80, 83, 84).
#include <algorithm>
#include <iterator>

#include "Clock.h"
#include "camera/usb2/FirstLineCcdModels.h"
#include "camera/usb2/FirstLineStartupPrograms.h"
#include "camera/usb2/Usb2Transport.h"

namespace {

// The nine bytes FirstUseSteps sends first. WriteControlWord starts from the stored copy and
// replaces only bytes 2..4, so the other bytes keep these values afterwards.
constexpr unsigned char kStartupControlBytes[9] = {0x81, 0x00, 0x80, 0x00, 0x00,
                                                   0x00, 0x12, 0x00, 0x00};
// SetShutterStep indexes this table with steps 0..8. Each entry is sent as the word b of
// WriteControlWord with a = 0.
constexpr int kShutterSteps[] = {0, 263, 367, 462, 493, 509, 517, 521, 523};
// The gain limits fit the fields they are packed into: 767 fits SetGain's 10-bit mask of 78, and
// 511 fits the 9 bits that 82 reverses.
constexpr int kExposureMax78 = 524, kGainMax78 = 767, kGainMax82 = 511;
// This equals the initial m_nControlWord. The 82 constructor writes it, so the camera and the
// stored copy start out alike.
constexpr uint32_t kStartupWord82 = 0x60300100;
constexpr int kStartupGainWords82[] = {0x0040, 0x2008, 0x1040};
// Values for register 13 of 83. Each one is within that register's limit of 2047.
constexpr int kPresets83[] = {131, 656, 787, 839, 898, 910, 914, 917};
constexpr DWORD kPresetWaitMs = 50;
constexpr int kGainMax80 = 255, kGainMax83 = 231;

// Bit k of value set as bit (top - k) of the result, for k below count.
uint32_t Reversed(uint32_t value, int count, int top) {
    // Callers pass (18, 21), (10, 31) and (9, 9), so top - k always stays within 0..31. For
    // example, Reversed(6, 10, 31) moves bits 1 and 2 to bits 30 and 29, giving 0x60000000.
    uint32_t out = 0;
    for (int k = 0; k < count; ++k)
        if (value & (1u << k)) out |= 1u << (top - k);
    return out;
}

}  // namespace

// ---- 78 ----------------------------------------------------------------------------------------

CModel78Sdk::CModel78Sdk(int type) : CFirstLineCcdSdk(type) {}
CModel78Sdk::CModel78Sdk() : CModel78Sdk(78) { InitModel(78); }
CModel78Sdk::~CModel78Sdk() = default;

// First selection of a number: the start-up control bytes, the first shutter step and gain 0.
void CModel78Sdk::FirstUseSteps() {
    // The control bytes go first, because SetShutterStep builds its bytes from the stored copy
    // that this call sets.
    WriteControlBytes(kStartupControlBytes);
    SetShutterStep(0);
    SetGain(0);
}

// The camera takes an 18-bit serial word with its bits in reverse order: x bit n lands in e bit
// 21 - n, and e travels in bytes 2..4 of the control bytes.
int CModel78Sdk::WriteControlWord(int a, int b) {
    // a fills bits 0..7 and b fills bits 8..23. Only the low 18 bits are reversed, so bits 10..15
    // of b are dropped. For example, b = 524 (bits 2, 3, 9) gives x bits 10, 11, 17, and e bits
    // 11, 10, 4, which is e = 0xC10.
    const uint32_t x = static_cast<uint32_t>(b & 0xFFFF) << 8 | static_cast<uint32_t>(a & 0xFF);
    const uint32_t e = Reversed(x, 18, 21);
    unsigned char bytes[9];
    std::copy(std::begin(m_ControlBytes), std::end(m_ControlBytes), bytes);
    // Byte 2 keeps its top two bits and takes e bits 16..21. Byte 3 takes e bits 8..15. Byte 4
    // takes e bits 4..7 with bits 16..19 repeated below them. e bits 0..3 are always 0 here.
    bytes[2] = static_cast<unsigned char>((m_ControlBytes[2] & 0xC0) | ((e >> 16) & 0x3F));
    bytes[3] = static_cast<unsigned char>((e >> 8) & 0xFF);
    bytes[4] = static_cast<unsigned char>((e & 0xF0) | ((e >> 16) & 0x0F));
    // The words are stored only after a successful send. GetExposure of 78 returns m_nWordB.
    if (!WriteControlBytes(bytes)) return 0;
    m_nWordA = a & 0xFF;
    m_nWordB = b & 0xFFFF;
    return 1;
}

int CModel78Sdk::WriteControlBytes(const unsigned char (&bytes)[9]) {
    // The stored copy is replaced before the send, so it holds these bytes even when SendCommand
    // fails.
    std::copy(std::begin(bytes), std::end(bytes), m_ControlBytes);
    DriverPacket packet{};
    packet.bytes[0] = USB2_CMD_WRITE_MODEL32;
    std::copy(std::begin(bytes), std::end(bytes), packet.bytes + 1);
    return SendCommand(packet);
}

int CModel78Sdk::WriteGainWord(int word) {
    // The high byte goes first, then the low byte.
    return SendBytes(USB2_CMD_WRITE_MODEL16, {word >> 8, word});
}

int CModel78Sdk::SetExposure(int value) {
    // The mask comes before the clamp, so -1 becomes 0xFFFF and is limited to 524.
    // m_nStoredExposure is left unchanged; the word itself is what is kept.
    return WriteControlWord(0, std::clamp(value & 0xFFFF, 0, kExposureMax78));
}

int CModel78Sdk::SetShutterStep(int step) {
    const bool known = step >= 0 && step < static_cast<int>(std::size(kShutterSteps));
    // A step outside the table writes 0, yet the step number is still stored.
    if (!WriteControlWord(0, known ? kShutterSteps[step] : 0)) return 0;
    m_nShutterStep = step;
    return 1;
}

int CModel78Sdk::SetGain(int value) {
    const int g = std::clamp(value, 0, kGainMax78);
    // Bit 10 is set above the 10-bit gain, e.g. 767 gives 0x6FF.
    if (!WriteGainWord((g & 0x3FF) | 0x400)) return 0;
    m_nStoredGain = g;
    return 1;
}

// ---- 82 ----------------------------------------------------------------------------------------

CModel82Sdk::CModel82Sdk() : CModel78Sdk(82) {
    InitModel(82);
    // Order matters: SetExposure keeps bits 0..21 of the word last sent, which are those of this
    // start-up word. Results of these sends are ignored.
    WriteControlWord(kStartupWord82);
    for (int word : kStartupGainWords82) WriteGainWord(word);
    SetExposure(6);
    SetGain(0);
}
CModel82Sdk::~CModel82Sdk() = default;

int CModel82Sdk::WriteControlWord(uint32_t word) {
    // The four bytes of the word go out high byte first.
    if (!SendBytes(USB2_CMD_WRITE_MODEL32,
                   {static_cast<int>(word >> 24), static_cast<int>(word >> 16),
                    static_cast<int>(word >> 8), static_cast<int>(word)}))
        return 0;
    m_nControlWord = word;
    return 1;
}

// Bit k of the flags lands in bit 31 - k of the word; bits 0..21 stay as last sent.
int CModel82Sdk::SetExposure(int value) {
    const int f = value & 0x3FF;
    // Exposure flags replace bits 22..31. Flags 6 give 0x60000000, which with the kept 0x300100
    // rebuilds 0x60300100.
    const uint32_t word = (m_nControlWord & 0x3FFFFF) | Reversed(static_cast<uint32_t>(f), 10, 31);
    if (!WriteControlWord(word)) return 0;
    m_nExposureFlags = f;
    return 1;
}

// Bit k of the gain lands in bit 9 - k of the gain word.
int CModel82Sdk::SetGain(int value) {
    const int g = std::clamp(value, 0, kGainMax82);
    // Gain bits 0..8 land in bits 9..1 of the word, so bit 0 stays clear. For example, gain 1
    // gives 0x3200.
    if (!WriteGainWord(0x3000 | static_cast<int>(Reversed(static_cast<uint32_t>(g), 9, 9)))) return 0;
    m_nStoredGain = g;
    return 1;
}

// ---- 80 ----------------------------------------------------------------------------------------

CModel80Sdk::CModel80Sdk(int type) : CFirstLineCcdSdk(type) {}
CModel80Sdk::CModel80Sdk() : CModel80Sdk(80) { InitModel(80); }
CModel80Sdk::~CModel80Sdk() = default;

// The programme drives this object through its IProgramTarget overrides, ProgramFill and
// ProgramSet.
int CModel80Sdk::InitSensor() { return startup::RunStartupProgram(startup::Program80(), *this); }

void CModel80Sdk::ProgramFill(int byte, std::span<const startup::AccessDefault> entries) {
    const auto b = static_cast<uint8_t>(byte);
    // Every address first gets byte b as its readable and writable flags and b<<8|b as its
    // default. The listed entries then override these; addresses from 256 up are skipped.
    m_Access.fill({static_cast<uint16_t>(b << 8 | b), b, b});
    for (const startup::AccessDefault& e : entries)
        if (e.address < m_Access.size()) m_Access[e.address] = {e.defaultValue, e.readable, e.writable};
}

void CModel80Sdk::ProgramSet(startup::Member member, int value) {
    // Only the stored gain and exposure are taken from the programme; other members are ignored.
    if (member == startup::Member::StoredGain) m_nStoredGain = value;
    if (member == startup::Member::StoredExposure) m_nStoredExposure = value;
}

int CModel80Sdk::SendModelRegister(int address, int value) {
    // The value travels low byte first, after the address.
    return SendBytes(USB2_CMD_WRITE_REGISTER, {address, value, value >> 8});
}

int CModel80Sdk::WriteRegister(int address, int value) {
    // The address is masked to 0..255. Until a fill marks it writable, the value-initialised table
    // refuses the write and returns 0.
    if (!m_Access[address & 0xFF].writable) return 0;
    return SendModelRegister(address & 0xFF, value);
}

int CModel80Sdk::SetExposureWithArg(int value, int) {
    // The upper limit comes from the type's model row.
    const int v = std::clamp(value & 0xFFFF, 0, m_Model.exposureMax);
    if (!WriteRegister(1, v)) return 0;
    m_nStoredExposure = v;
    return 1;
}

int CModel80Sdk::SetGainWithArg(int value, int) {
    const int g = std::clamp(value & 0xFFFF, 0, kGainMax80);
    if (!WriteRegister(0, g)) return 0;
    m_nStoredGain = g;
    return 1;
}

int CModel80Sdk::ReadStatus() {
    HANDLE device = nullptr;
    // A handle of its own is opened, and the reply lock is held only for the read.
    if (!OpenDriver(&device, m_szDevicePath)) return 0;
    unsigned char reply[4] = {};
    std::unique_lock<std::mutex> replies(m_ReplyLock);
    const int result = ReadRegisterPacket(device, 0, reply, 4);
    replies.unlock();
    CloseDriver(&device);
    if (result != USB2_OK) return 0;
    m_nStoredGain = reply[0];
    // Exposure is 10 bits, from the two low bits of byte 3 and all of byte 2. For example, byte 3
    // = 1 and byte 2 = 4 give 260. Byte 1 is not used.
    m_nStoredExposure = (reply[3] & 3) * 256 + reply[2];
    return 1;
}

int CModel80Sdk::GetExposure() {
    // When the read fails, the last stored value is returned.
    ReadStatus();
    return m_nStoredExposure;
}

int CModel80Sdk::GetGain() {
    ReadStatus();
    return m_nStoredGain;
}

// ---- 83 ----------------------------------------------------------------------------------------

CModel83Sdk::CModel83Sdk() : CModel80Sdk(83) { InitModel(83); }
CModel83Sdk::~CModel83Sdk() = default;

int CModel83Sdk::InitSensor() { return startup::RunStartupProgram(startup::Program83(), *this); }

// Unlike 80, the stored exposure is not taken; mode and the kept registers 12..14 are.
void CModel83Sdk::ProgramSet(startup::Member member, int value) {
    switch (member) {
    case startup::Member::StoredGain: m_nStoredGain = value; break;
    case startup::Member::Mode: m_nMode = value; break;
    case startup::Member::Kept12: m_nKept[0] = value; break;
    case startup::Member::Kept13: m_nKept[1] = value; break;
    case startup::Member::Kept14: m_nKept[2] = value; break;
    default: break;
    }
}

// A preset: register 12 = 0, register 13 = the preset's value, mode 1, 50 ms apart; the first
// failure ends it.
int CModel83Sdk::SetExposureWithArg(int index, int) {
    // An index outside 0..7 returns 0 before anything is sent.
    if (index < 0 || index >= static_cast<int>(std::size(kPresets83))) return 0;
    if (!WriteLimitedRegister(12, 0)) return 0;
    dv::CurrentClock().Sleep(kPresetWaitMs);
    if (!WriteLimitedRegister(13, kPresets83[index])) return 0;
    dv::CurrentClock().Sleep(kPresetWaitMs);
    // The preset's result is that of the mode write.
    return SetModeRegister(1);
}

int CModel83Sdk::SetGainWithArg(int value, int) {
    // The clamp already keeps g within 0..231, so the mask changes nothing.
    const int g = std::clamp(value, 0, kGainMax83) & 0xFF;
    if (!WriteRegister(2, g)) return 0;
    m_nStoredGain = g;
    return 1;
}

int CModel83Sdk::WriteLimitedRegister(int reg, int value) {
    int limit = 0;
    // Registers 12 and 14 take 0..1023 and register 13 takes 0..2047; any other register returns
    // 0.
    if (reg == 12 || reg == 14) limit = 1023;
    else if (reg == 13) limit = 2047;
    else return 0;
    const int v = std::clamp(value, 0, limit);
    if (!WriteRegister(reg, v)) return 0;
    m_nKept[reg - 12] = v;
    return 1;
}

int CModel83Sdk::SetModeRegister(int mode) {
    // Modes outside 0..3 are refused without a send.
    if (mode < 0 || mode > 3) return 0;
    if (!WriteRegister(0x0B, mode)) return 0;
    m_nMode = mode;
    return 1;
}

// ---- 84 ----------------------------------------------------------------------------------------

CModel84Sdk::CModel84Sdk() : CModel80Sdk(84) { InitModel(84); }
CModel84Sdk::~CModel84Sdk() = default;

int CModel84Sdk::InitSensor() { return startup::RunStartupProgram(startup::Program84(), *this); }

int CModel84Sdk::SetExposureWithArg(int value, int) {
    // Unlike 80, the value is masked rather than limited, so 2048 becomes 0. The write also
    // bypasses the access table.
    const int v = value & 0x7FF;
    if (!SendModelRegister(1, v)) return 0;
    m_nStoredExposure = v;
    return 1;
}

int CModel84Sdk::SetGainWithArg(int value, int) {
    const int g = value & 0x3FF;
    if (!SendModelRegister(0, g)) return 0;
    m_nStoredGain = g;
    return 1;
}

int CModel84Sdk::ReadRegister(int address, int* value) {
    // The value is zeroed first, so a failed read leaves it 0.
    if (value) *value = 0;
    HANDLE device = nullptr;
    if (!OpenDriver(&device, m_szDevicePath)) return 0;
    unsigned char reply[2] = {};
    std::unique_lock<std::mutex> replies(m_ReplyLock);
    const int result = ReadRegisterPacket(device, address & 0xFF, reply, 2);
    replies.unlock();
    CloseDriver(&device);
    if (result != USB2_OK) return 0;
    // The reply comes low byte first: {0x34, 0x12} gives 0x1234.
    if (value) *value = reply[0] | reply[1] << 8;
    return 1;
}

// The camera's own values, kept when read.
int CModel84Sdk::GetExposure() {
    int value = 0;
    // The value is kept only when the read succeeds, masked to the same 11 bits as SetExposure.
    if (ReadRegister(0x81, &value)) m_nStoredExposure = value & 0x7FF;
    return m_nStoredExposure;
}

int CModel84Sdk::GetGain() {
    int value = 0;
    if (ReadRegister(0x80, &value)) m_nStoredGain = value & 0x3FF;
    return m_nStoredGain;
}
