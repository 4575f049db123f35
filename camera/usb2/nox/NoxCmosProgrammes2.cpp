// Start-up data of the Nox CMOS models 55, 62 and 63: the structure, the counts and the values the
// camera documentation gives are exact; every other value is a placeholder (0, or 1 where a
// switch is meant) until the model data of the cameras is supplied.
#include <array>

#include "camera/usb2/nox/NoxCmosModels2.h"

namespace {

// Type 55's sequencer: the first four and the last two words are the camera's; the rest are
// placeholders.
constexpr std::array<uint16_t, kNox55SequencerWords> MakeSequencer() {
    std::array<uint16_t, kNox55SequencerWords> words{};
    words[0] = 0x3227, words[1] = 0x0101, words[2] = 0x0F25, words[3] = 0x0808;
    words[kNox55SequencerWords - 2] = 0x083F, words[kNox55SequencerWords - 1] = 0x2C00;
    return words;
}
constexpr auto kSequencer55 = MakeSequencer();

// The programme of types 62 and 63 in rising address order: the opening words, placeholders in
// the blocks 0x02xx-0x04xx, 0x07xx, 0x09xx, 0x0Axx, 0x0Bxx, 0x0Fxx (with the three groups of
// eight at 0x0FC3 + 12 i), 0x10xx, 0x11xx and 0x12xx up to 0x129E.
constexpr int kOpening = 6;
constexpr int kProgrammeWords = 216;
using Programme = std::array<NoxSensorWord, kProgrammeWords>;

struct Block {
    int first, count;
};
// Placeholder runs after the opening words (their sizes follow the blocks' share of the writes).
constexpr Block kBlocksBeforeLoop[] = {{0x0220, 14}, {0x0300, 5}, {0x0400, 5}, {0x0700, 6},
                                       {0x0900, 6},  {0x0A00, 6}, {0x0B00, 6}, {0x0F00, 116}};
constexpr Block kBlocksAfterLoop[] = {{0x1000, 8}, {0x1100, 6}, {0x1290, 7}};
constexpr int kLastAddress = 0x129E;

constexpr Programme MakeProgramme(const NoxSensorWord (&opening)[kOpening]) {
    Programme words{};
    int n = 0;
    for (const NoxSensorWord& w : opening) words[n++] = w;
    for (const Block& b : kBlocksBeforeLoop)
        for (int i = 0; i < b.count; ++i) words[n++] = {static_cast<uint16_t>(b.first + i), 0};
    for (int i = 0; i < 3; ++i) {  // the camera's own loop
        const int base = 0x0FC3 + 12 * i;
        const int offsets[8] = {0, 1, 3, 5, 7, 9, 10, 11};
        const int values[8] = {1, 100 + i, 110 + i, 23 + i, 38 + i, 157 + i, 1, 172 + i};
        for (int j = 0; j < 8; ++j)
            words[n++] = {static_cast<uint16_t>(base + offsets[j]), static_cast<uint16_t>(values[j])};
    }
    for (const Block& b : kBlocksAfterLoop)
        for (int i = 0; i < b.count; ++i) words[n++] = {static_cast<uint16_t>(b.first + i), 0};
    words[n++] = {kLastAddress, 0};
    return words;
}

constexpr NoxSensorWord kOpening62[kOpening] = {{0x0201, 0xD0}, {0x0202, 0xAA}, {0x0210, 0x28},
                                                {0x0214, 0x90}, {0x0215, 0x0F}, {0x0218, 1}};
// Type 63's own opening values; 0x0201, 0x0202 and 0x0218 are placeholders taken from type 62.
constexpr NoxSensorWord kOpening63[kOpening] = {{0x0201, 0xD0}, {0x0202, 0xAA}, {0x0211, 6},
                                                {0x0214, 0x38}, {0x0215, 0x0D}, {0x0218, 1}};
constexpr Programme kProgramme62 = MakeProgramme(kOpening62);
constexpr Programme kProgramme63 = MakeProgramme(kOpening63);

constexpr bool Rising(const Programme& p) {
    for (int i = 1; i < kProgrammeWords; ++i)
        if (p[i].address <= p[i - 1].address) return false;
    return p[kProgrammeWords - 1].address == kLastAddress;
}
static_assert(Rising(kProgramme62) && Rising(kProgramme63), "programmes run in rising order");

}  // namespace

const uint16_t* Nox55SequencerWords() { return kSequencer55.data(); }
NoxSensorProgramme Nox62Programme() { return {kProgramme62.data(), kProgrammeWords}; }
NoxSensorProgramme Nox63Programme() { return {kProgramme63.data(), kProgrammeWords}; }
