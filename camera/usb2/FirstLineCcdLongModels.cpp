// First-line CCD models with long registers (16-bit address, up to 24-bit value): 85, 88, 89, and
// the monitor-output models 98 and 99.
#include <algorithm>

#include "camera/usb2/FirstLineCcdModels.h"

namespace {

// Addresses below 256 use the short packet (0x20, one address byte, one value byte); the others
// use the long packet, with two address bytes and three value bytes.
constexpr int kShortFormLimit = 256;
constexpr int kRegExposure = 154, kRegGain = 4;
// ORed with the 11- or 12-bit exposure and sent to register 154.
constexpr int kExposureWord = 0x802000;
// Type 85's exposure: three 16-bit timing words, each as its low byte to an even register and
// its high byte to the next one.
constexpr int kExposureRegisters85 = 162;
// The cap on type 85's stored exposure, and the base of two of its timing words.
constexpr int kExposureLimit85 = 1014;

}  // namespace

// ---- 85 ----------------------------------------------------------------------------------------

CModel85Sdk::CModel85Sdk()
    : CFirstLineCcdSdk(85), m_pLongShadow(std::make_unique<std::array<int32_t, 65536>>()) {
    // The shadow covers every 16-bit address and starts at zero, which is what ReadRegister
    // returns for an address never written.
    m_pLongShadow->fill(0);
    InitModel(85);
}
CModel85Sdk::~CModel85Sdk() = default;

int CModel85Sdk::WriteRegister(int address, int value) {
    const int a = address & 0xFFFF;
    const int sent = a < kShortFormLimit
                         ? SendBytes(USB2_CMD_WRITE_REGISTER, {0x20, 0xFE, a, 0, value})
                         : SendBytes(USB2_CMD_WRITE_REGISTER,
                                     {0x30, 0xFE, a, a >> 8, value, value >> 8, value >> 16});
    if (!sent) return 0;
    (*m_pLongShadow)[a] = value;
    return 1;
}

int CModel85Sdk::ReadRegister(int address, int* value) {
    // Read from the shadow, never from the device, so 1 is always returned.
    if (value) *value = (*m_pLongShadow)[address & 0xFFFF];
    return 1;
}

// All six go out; the result is the first one's.
int CModel85Sdk::SetExposure(int value) {
    const int v = value & 0xFFFF;
    // v = 100 gives 0x9392, 0x8064 and 0x93BE, written to registers 162/163, 164/165 and 166/167.
    const int words[3] = {0x9000 | (kExposureLimit85 - v), 0x8000 | v, 0x9000 | (1058 - v)};
    int first = 0;
    for (int i = 0; i < 3; ++i) {
        const int reg = kExposureRegisters85 + 2 * i;
        const int low = WriteRegister(reg, words[i] & 0xFF);
        WriteRegister(reg + 1, (words[i] >> 8) & 0xFF);
        if (i == 0) first = low;
    }
    if (first) m_nStoredExposure = std::min(v, kExposureLimit85);
    return first;
}

int CModel85Sdk::SetGain(int value) {
    const int low = WriteRegister(2, value & 0xFF);
    // The low byte goes to register 2 and the next two bits to register 3; the stored gain keeps
    // ten bits.
    const int high = WriteRegister(3, (value >> 8) & 3);
    if (!low || !high) return 0;
    m_nStoredGain = value & 0x3FF;
    return 1;
}

// ---- 88, 89 ------------------------------------------------------------------------------------

CModel88Sdk::CModel88Sdk(int type) : CFirstLineCcdSdk(type) {}
CModel88Sdk::CModel88Sdk() : CModel88Sdk(88) {
    // Two-tap is set only for type 88; types 89, 98 and 99 come through the int constructor.
    m_bTwoTap = 1;
    InitModel(88);
}
CModel88Sdk::~CModel88Sdk() = default;

int CModel88Sdk::WriteRegister(int address, int value) { return SendLongRegister(address, value); }

int CModel88Sdk::SetExposure(int value) {
    // Clamped to the model's range, then kept to 11 bits for type 89 and 12 bits otherwise; 1000
    // sends 0x8023E8.
    const int v = ExposureInRange(value) & (m_Model.type == 89 ? 0x7FF : 0xFFF);
    if (!SendLongRegister(kRegExposure, kExposureWord | v)) return 0;
    m_nStoredExposure = v;
    return 1;
}

int CModel88Sdk::SetGain(int value) {
    // Bit 15 is set here; type 89's override sends the ten bits without it.
    if (!SendLongRegister(kRegGain, (value | 0x8000) & 0xFFFF)) return 0;
    m_nStoredGain = value & 0x3FF;
    return 1;
}

int CModel88Sdk::SetBitMode16(int on) { return SwitchSixteenBit(on); }

CModel89Sdk::CModel89Sdk() : CModel88Sdk(89) { InitModel(89); }
CModel89Sdk::~CModel89Sdk() = default;

int CModel89Sdk::SetGain(int value) {
    const int g = value & 0x3FF;
    if (!SendLongRegister(kRegGain, g)) return 0;
    m_nStoredGain = g;
    return 1;
}

// ---- 98, 99 ------------------------------------------------------------------------------------

CModel98Sdk::CModel98Sdk(int type) : CModel88Sdk(type) {}
CModel98Sdk::CModel98Sdk() : CModel98Sdk(98) { InitModel(98); }
CModel98Sdk::~CModel98Sdk() = default;

int CModel98Sdk::SetExposure(int value) { return WriteMonitorExposure(value); }
int CModel98Sdk::SetGain(int value) { return WriteMonitorGain(value); }
int CModel98Sdk::ReadFpgaRegister(int reg, int* value) { return ReadFpgaWord(reg, value); }
int CModel98Sdk::WriteFpgaRegister(int reg, int value) { return WriteFpgaWord(reg, value); }

CModel99Sdk::CModel99Sdk() : CModel98Sdk(99) {
    InitModel(99);
    // Type 99's exposure range starts at 3, so this stores and writes 3.
    SetExposure(2);
}
CModel99Sdk::~CModel99Sdk() = default;
