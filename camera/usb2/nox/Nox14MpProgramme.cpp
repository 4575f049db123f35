// Sensor data of the type 54 generation 1-3 programme. The first four words and the last are the
// camera's; the others are placeholders (0) until the camera's model data is supplied.
#include <array>

#include "camera/usb2/nox/Nox14MpModels.h"

namespace {

constexpr std::array<uint16_t, kNox54BlockWords> MakeBlock() {
    std::array<uint16_t, kNox54BlockWords> words{};
    words[0] = 0x0439, words[1] = 0x47FF, words[2] = 0x619A, words[3] = 0xFFFF;
    words[kNox54BlockWords - 1] = 0x8070;
    return words;
}
constexpr auto kBlock = MakeBlock();

}  // namespace

const uint16_t* Nox54BlockWords() { return kBlock.data(); }
