// The simulated disk cameras' picture brightness and window: the register words each model's
// adapter programs exposure, gain and (type 3) the window into, by type.
#include "sim/SimDiskCamera.h"
#include "sim/SimLight.h"

namespace dv::sim {
namespace {

constexpr SimRegisterField Word(uint32_t reg, uint32_t mask = 0xFFFF) { return {SimRegisterSpace::kWord, reg, 1, mask}; }
// Type 2 takes its exposure as three words of a byte each, lowest first.
constexpr SimRegisterField ByteWords(uint32_t reg, uint8_t count) { return {SimRegisterSpace::kWord, reg, count, 0xFFFFFF}; }
constexpr SimLightTerm Linear(SimRegisterField field) { return {field, SimLightScale::kLinear, {}, 0}; }

constexpr SimLightRow kDiskLightRows[] = {
    {2, Linear(ByteWords(42, 3)), Linear(Word(103))},
    {3, Linear(Word(0x09)), Linear(Word(0x35, 0x3F))},
    {4, Linear(Word(0x0202)), Linear(Word(0x305E, 0x7F))},
    {5, Linear(Word(0x0202)), Linear(Word(0x305E, 0x7F))},
    {6, Linear(Word(0x0202)), Linear(Word(0x305E, 0x7F))},
    {7, Linear(Word(0x009A)), Linear(Word(0x0004, 0x3FF))},
    {12, Linear(Word(0x2004)), Linear(Word(0x0005))},
    {13, Linear(Word(0x2004)), Linear(Word(0x0005))},
    {14, Linear(Word(0x2004)), Linear(Word(0x0005))},
    {15, Linear(Word(0x2004)), Linear(Word(0x0005))},
    {16, Linear(Word(0x2004)), Linear(Word(0x0005))},
    {17, Linear(Word(0x2004)), Linear(Word(0x0005))},
};

// Type 3 sends the window its adapter programs: height less 1 in register 3, width less 1 in 4.
struct SimDiskWindow {
    int type;
    int heightRegister, widthRegister;
};
constexpr SimDiskWindow kDiskWindows[] = {{3, 3, 4}};

}  // namespace

int SimDiskCamera::BrightnessLocked() const {
    const SimLightRow* row = FindSimLightRow(kDiskLightRows, m_type);
    return m_light.Brightness(row, [this](SimRegisterSpace, uint32_t reg) -> uint32_t {
        return static_cast<uint32_t>(WordLocked(static_cast<int>(reg)));
    });
}

int SimDiskCamera::PictureWidth() const {
    std::lock_guard<std::mutex> hold(m_lock);
    return m_width;
}

int SimDiskCamera::PictureHeight() const {
    std::lock_guard<std::mutex> hold(m_lock);
    return m_height;
}

void SimDiskCamera::FollowWindowLocked(int address) {
    for (const SimDiskWindow& w : kDiskWindows) {
        if (w.type != m_type || (address != w.heightRegister && address != w.widthRegister)) continue;
        const auto height = m_words.find(w.heightRegister), width = m_words.find(w.widthRegister);
        if (height == m_words.end() || width == m_words.end()) return;
        m_width = width->second + 1;
        m_height = height->second + 1;
        return;
    }
}

}  // namespace dv::sim
