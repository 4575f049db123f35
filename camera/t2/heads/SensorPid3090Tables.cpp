// The constants of the three four-output CCD heads and their sequencer memories.
#include <cstddef>

#include "camera/t2/heads/SensorPid3090.h"

namespace {

using Sequencer = std::array<uint32_t, kCcdSequencerWords>;

constexpr uint32_t kIdle = 0x3FFFFFF;  // the word most sequencer registers hold

// PLACEHOLDER VALUES: the sequencer memory is timing data of each head's hardware and is not known
// here. Each table keeps the real layout (192 words per front end, register 0x400 + i, front end
// B first) with a few leading timing words of our own and the idle word in the rest; the two front
// ends of a head differ in one word, as the real ones differ in a few.
template <size_t N>
constexpr Sequencer Placeholder(const uint32_t (&lead)[N]) {
    Sequencer words{};
    for (size_t i = 0; i < words.size(); ++i) words[i] = i < N ? lead[i] : kIdle;
    return words;
}

constexpr uint32_t kLead3090B[] = {0x0000001, 0x0120012, 0x0240024, 0x1000100, 0x0180301, 0x0002000};
constexpr uint32_t kLead3090A[] = {0x0000001, 0x0120012, 0x0240024, 0x1000100, 0x0180301, 0x0002001};
constexpr uint32_t kLead30B0B[] = {0x0000001, 0x0140014, 0x0280028, 0x1000100, 0x01A0341, 0x0002000};
constexpr uint32_t kLead30B0A[] = {0x0000001, 0x0140014, 0x0280028, 0x1000100, 0x01A0341, 0x0002001};
constexpr uint32_t kLead30C0B[] = {0x0000001, 0x0160016, 0x02C002C, 0x1000100, 0x01C0381, 0x0002000};
constexpr uint32_t kLead30C0A[] = {0x0000001, 0x0160016, 0x02C002C, 0x1000100, 0x01C0381, 0x0002001};

constexpr Sequencer kSequencer3090[2] = {Placeholder(kLead3090B), Placeholder(kLead3090A)};
constexpr Sequencer kSequencer30B0[2] = {Placeholder(kLead30B0B), Placeholder(kLead30B0A)};
constexpr Sequencer kSequencer30C0[2] = {Placeholder(kLead30C0B), Placeholder(kLead30C0A)};

}  // namespace

// PLACEHOLDER TEXT: twelve characters, the maker's name followed by its legal form.
const char kCcdIdText[kCcdIdRegisters * 2 + 1] = "VELMOR CORP.";

// By CcdHead: 0x3090, 0x30B0, 0x30C0.
const CcdHeadRow kCcdHeadRows[3] = {
    {2336, 1752, 2836, 1952, 15, 1023, 350, 901, 8191, 774, 0, 0, 0, 60000, 4, 15470.0, 902.0,
     /*gainInFpga=*/false, /*mirrorBitMeansOn=*/true, 0x120, 0x4, 0x102040, {0x29C026, 0x254002},
     /*settleAfterLoad=*/false, kSequencer3090},
    {4896, 3264, 5396, 3464, 15, 1023, 15, 1711, 8191, 774, 0, 0, 0, 40000, 0, 27260.0, 1712.0,
     /*gainInFpga=*/false, /*mirrorBitMeansOn=*/false, 0x120, 0x4, 0x102000, {0x54C026, 0x504002},
     /*settleAfterLoad=*/false, kSequencer30B0},
    {6576, 4384, 7076, 4584, 0, 1023, 100, 2227, 2233, 2233, 1023, 492, 1, 40000, 0, 40110.0, 2228.0,
     /*gainInFpga=*/true, /*mirrorBitMeansOn=*/false, 0x32, 0x140, 0x102000, {0x54C026, 0x504002},
     /*settleAfterLoad=*/true, kSequencer30C0},
};
