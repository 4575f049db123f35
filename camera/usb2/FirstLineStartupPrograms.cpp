/*
 * Keeps the start-up programmes of the first-line types as constant step tables and hands each out
 * as a Program through one accessor per type, so the models that run them through
 * startup::IProgramTarget hold only register access, operations and members, and no sequence of
 * their own. Type 73's programme is split into a reset and three register sets, and each set
 * chooses its steps by the chip version the reset reads; type 74 likewise chooses by a version it
 * reads. Type 75's seven resolution programmes are not written out: each is built once from one
 * row per mode and padded with zero-valued steps up to the row's write count.
 */
#include "camera/usb2/FirstLineStartupPrograms.h"

#include <iterator>
#include <mutex>
#include <vector>

namespace startup {

namespace {

// ---- 71: 16-bit addresses and values, no waits, 43 writes ------------------------------------
constexpr ProgramStep k71[] = {
    W(0x301A, 0x10D0), W(0x0008, 0x0150), W(0x301A, 0x10D8), W(0x316C, 0xB468),
    W(0x3044, 0x0594), Rmw(0x3080, 0x0080), W(0x308E, 0xD66A), W(0x3098, 0xECA4),
    W(0x309A, 0xA5A4), W(0x309C, 0x9900), W(0x30B2, 0xC000), W(0x30E2, 0x00FF),
    W(0x30E6, 0x00FF), W(0x30EA, 0xA404), W(0x30EE, 0xA40C), W(0x30F2, 0xA404),
    W(0x30FE, 0x705A), W(0x3100, 0x6C5C), W(0x3102, 0xA25A), W(0x3106, 0x581C),
    W(0x311A, 0x6E1C), W(0x3128, 0xA402), W(0x312A, 0xA602), W(0x3170, 0x0814),
    W(0x317A, 0x8002), W(0x317C, 0x8002), W(0x31C0, 0x00FF), W(0x31C8, 0xA608),
    W(0x31CA, 0x00FF), W(0x31CC, 0x00FF), W(0x31CE, 0xA502), W(0x31D0, 0x00FF),
    W(0x3088, 0x60F8), W(0x301A, 0x10DC), W(0x3026, 0xFC7F), W(0x301A, 0x11DC),
    W(0x0300, 0x0004), W(0x0302, 0x0001), W(0x0304, 0x0008), W(0x0306, 0x0040),
    W(0x0308, 0x0008), W(0x030A, 0x0001), Rmw(0x3016, 0x0101),
};

// ---- 72: the debugger text, then 29 writes --------------------------------------------------
constexpr ProgramStep k72[] = {
    Debug(L"MIR_InitRegister\r\n"),
    W(0x0300, 0x0004), W(0x0302, 0x0002), W(0x0304, 0x0001), W(0x0306, 0x0030),
    W(0x0308, 0x0008), W(0x030A, 0x0002), W(0x3016, 0x0122), W(0x316C, 0x0429),
    W(0x3174, 0x8000), W(0x3E40, 0xDC05), W(0x3E42, 0x6E22), W(0x3E44, 0xDC22),
    W(0x3E46, 0xFF00), W(0x3ED4, 0xF998), W(0x3ED6, 0x9789), W(0x3EDE, 0xE430),
    W(0x3EE0, 0xA43F), W(0x3EE2, 0xA4B7), W(0x3EEC, 0x1C1C), W(0x31AE, 0x0301),
    W(0x301A, 0x10DC), W(0x3040, 0x0241), W(0x0342, 0x0EC0), W(0x0340, 0x0B4C),
    W(0x3010, 0x0048), W(0x3014, 0x0228), W(0x3170, 0x0071), W(0x0306, 0x0010),
    W(0x3016, 0x0121),
};

// ---- 73 -------------------------------------------------------------------------------------
constexpr ProgramStep k73Reset[] = {
    W(0x0C, 1), Wait(100), W(0x0C, 0), Wait(1),
    Call(Op::AutoGainOff), Call(Op::AutoExposureOff),
    Read(0x00, Member::ChipVersion),
};

// Set 1 (every write followed by 1 ms unless said otherwise).
constexpr ProgramStep k73Set1Chip1300[] = {
    W(0x05, 0x64), Wait(1), W(0x20, 0x11), Wait(1), W(0x2C, 6), Wait(1), W(0xA9, 2), Wait(1),
    W(0x47, 0x8081), Wait(1), W(0x48, 0x14), Wait(1), W(0x10, 0x1F), Wait(1), W(0x70, 4), Wait(1),
    W(0x0A, 0x177), Wait(1), W(0x1C, 3), Wait(1), W(0x31, 0x10), Wait(1), W(0x32, 0x0D), Wait(1),
    W(0x33, 4), Wait(1), W(0x34, 4), Wait(1), W(0x36, 0x3F), Wait(1), W(0x07, 0x344), Wait(1),
};
// Chip 0x1310 takes chip 0x1300's steps, with a different value for register 5 and without the
// closing register 7 step.
constexpr ProgramStep k73Set1Chip1310[] = {
    W(0x05, 0x55), Wait(1), W(0x20, 0x11), Wait(1), W(0x2C, 6), Wait(1), W(0xA9, 2), Wait(1),
    W(0x47, 0x8081), Wait(1), W(0x48, 0x14), Wait(1), W(0x10, 0x1F), Wait(1), W(0x70, 4), Wait(1),
    W(0x0A, 0x177), Wait(1), W(0x1C, 3), Wait(1), W(0x31, 0x10), Wait(1), W(0x32, 0x0D), Wait(1),
    W(0x33, 4), Wait(1), W(0x34, 4), Wait(1), W(0x36, 0x3F), Wait(1),
};
// Chip 0x1311 reads the colour mode between its second and third register steps, and hands 0xAF to
// the WriteAutoControl operation rather than to a register step.
constexpr ProgramStep k73Set1Chip1311[] = {
    W(0x07, 0x388), Wait(1), W(0x15, 0x7F32), Wait(1), Call(Op::ReadColorMode),
    W(0x0F, 0x11), Wait(1), W(0x20, 0x1D1), Wait(1), W(0x70, 4), Wait(1), W(0x73, 0x2F7), Wait(1),
    W(0xC2, 0x40), Wait(1), W(0x1C, 2), Wait(1), W(0x31, 0x1F), Wait(1), W(0x32, 0x1A), Wait(1),
    W(0x33, 0x12), Wait(1), Call(Op::WriteAutoControl, 0xAF), Wait(1), W(0x2B, 3), Wait(1),
    W(0x10, 0x2A), Wait(1),
};
// Any other chip reads the colour mode first and waits longer in two places: 2 ms after register
// 0x0F and 3 ms at the end. It has no wait between registers 0x1B and 0x1C.
constexpr ProgramStep k73Set1Other[] = {
    Call(Op::ReadColorMode), W(0x07, 0x388), Wait(1), W(0x0F, 0x11), Wait(2), W(0x1B, 2),
    W(0x1C, 2), Wait(1), W(0x31, 0x1F), Wait(1), W(0x32, 0x1A), Wait(1), W(0x33, 0x12), Wait(1),
    Call(Op::WriteAutoControl, 0xAF), Wait(3),
};
// The kAnyOther entry gives set 1 a case for every chip version: 0x1313, for example, matches none
// of the listed values and runs the last list.
constexpr ProgramCase k73Set1Cases[] = {
    {0x1300, k73Set1Chip1300}, {0x1310, k73Set1Chip1310}, {0x1311, k73Set1Chip1311},
    {kAnyOther, k73Set1Other},
};
// Set 1 relies on ChipVersion, which the last step of Program73Reset reads from register 0, so the
// reset has to run before any set.
constexpr ProgramStep k73Set1[] = {Choose(Member::ChipVersion, k73Set1Cases)};

// Register 0x1C of sets 2 and 3 is 2, or 3 for an argument of 1.
constexpr ProgramStep k1CIs3[] = {W(0x1C, 3)};
constexpr ProgramStep k1CIs2[] = {W(0x1C, 2)};
// Keyed on the programme's Argument: 1 selects the list that gives register 0x1C the value 3, and
// every other argument, 0 and 2 included, selects the one that gives it 2.
constexpr ProgramCase k1CCases[] = {{1, k1CIs3}, {kAnyOther, k1CIs2}};
// Returned as a single step, so the lists of sets 2 and 3 can place the choice wherever register
// 0x1C comes.
constexpr ProgramStep Write1C() { return Choose(Member::Argument, k1CCases); }

// Chip 0x1311's set 2 also sets registers 0x10, 0x15 and 0x2B, which chip 0x1313's set 2 leaves
// alone.
constexpr ProgramStep k73Set2Chip1311[] = {
    W(0x0F, 0x51), Wait(1), W(0x10, 0x1C), Wait(1), W(0x15, 0x2832), Wait(1), Write1C(), Wait(1),
    W(0x2B, 0), Wait(1), W(0x48, 0), Wait(1), W(0x70, 4), Wait(1), W(0x73, 0x2F7), Wait(1),
    W(0xAB, 0), Wait(1), W(0xBF, 0x14), Wait(1),
};
// Chip 0x1313 waits 3 ms rather than 1 ms on both sides of the register 0x1C choice, and 2 ms at
// the end.
constexpr ProgramStep k73Set2Chip1313[] = {
    W(0x0F, 0x51), Wait(3), Write1C(), Wait(3), W(0x48, 0), Wait(1), W(0x70, 4), Wait(1),
    W(0x73, 0x2F7), Wait(1), W(0xAB, 0), Wait(1), W(0xBF, 0x14), Wait(2),
};
// Unlike set 1, sets 2 and 3 list only chips 0x1311 and 0x1313 and have no kAnyOther entry.
constexpr ProgramCase k73Set2Cases[] = {{0x1311, k73Set2Chip1311}, {0x1313, k73Set2Chip1313}};
// The colour mode is read before the chip choice, so it is read whichever chip list follows.
constexpr ProgramStep k73Set2[] = {Call(Op::ReadColorMode), Choose(Member::ChipVersion, k73Set2Cases)};

constexpr ProgramStep k73Set3Chip1311[] = {
    W(0x0F, 0x11), Wait(1), W(0x15, 0x7F32), Wait(1), Write1C(),
};
// Chip 0x1313's set 3 extends chip 0x1311's with two more registers, 0x20 and 0xC2.
constexpr ProgramStep k73Set3Chip1313[] = {
    W(0x0F, 0x11), Wait(1), W(0x15, 0x7F32), Wait(1), Write1C(), W(0x20, 0x1D1), Wait(1),
    W(0xC2, 0x840), Wait(1),
};
constexpr ProgramCase k73Set3Cases[] = {{0x1311, k73Set3Chip1311}, {0x1313, k73Set3Chip1313}};
constexpr ProgramStep k73Set3[] = {Call(Op::ReadColorMode), Choose(Member::ChipVersion, k73Set3Cases)};

// ---- 74: three-byte table entries (8-bit defaults) ------------------------------------------
constexpr AccessDefault kTable74[] = {
    {0x00, 0x00, 1, 1}, {0x01, 0x80, 1, 1}, {0x02, 0x80, 1, 1}, {0x03, 0x40, 1, 1},
    {0x04, 0x00, 1, 1}, {0x05, 0x00, 1, 1}, {0x06, 0x00, 1, 1}, {0x07, 0x00, 1, 1},
    {0x08, 0x00, 1, 1}, {0x09, 0x0C, 1, 1}, {0x0A, 0x96, 1, 0}, {0x0B, 0x40, 1, 0},
    {0x0C, 0x28, 1, 1}, {0x0D, 0x00, 1, 1}, {0x10, 0x43, 1, 1}, {0x11, 0x00, 1, 1},
    {0x12, 0x20, 1, 1}, {0x13, 0xC7, 1, 1}, {0x17, 0x1D, 1, 1}, {0x18, 0xBD, 1, 1},
    {0x19, 0x01, 1, 1}, {0x1A, 0x97, 1, 1}, {0x2A, 0x00, 1, 1}, {0x2B, 0x00, 1, 1},
    {0x2D, 0x00, 1, 1}, {0x2E, 0x00, 1, 1}, {0x2F, 0x00, 1, 1}, {0x32, 0x00, 1, 1},
    {0x33, 0x0C, 1, 1}, {0x35, 0x90, 1, 1}, {0x36, 0x37, 1, 1},
};
// Chip 0x41 sets register 0x13 and gives registers 0x33, 0x35 and 0x36 the values 0x0C, 0x90 and
// 0x37, the same as their defaults in kTable74.
constexpr ProgramStep k74Chip41[] = {
    W(0x12, 0x80), Wait(100), W(0x13, 0x00), Wait(10), W(0x11, 0x80), Wait(10),
    W(0x12, 0x20), Wait(100), W(0x09, 0x01), Wait(10), W(0x0D, 0x00), Wait(10),
    W(0x33, 0x0C), Wait(10), W(0x35, 0x90), Wait(10), W(0x36, 0x37), Wait(10),
};
// Chip 0x40 leaves register 0x13 alone and orders its first steps differently. Its values for
// 0x33, 0x35 and 0x36 differ from the table defaults, and it ends with two 10 ms waits in a row.
constexpr ProgramStep k74Chip40[] = {
    W(0x12, 0x80), Wait(100), W(0x09, 0x01), Wait(10), W(0x0D, 0x00), Wait(10),
    W(0x11, 0x80), Wait(10), W(0x12, 0x20), Wait(100), W(0x33, 0x00), Wait(10),
    W(0x35, 0x64), Wait(10), W(0x36, 0x17), Wait(10), Wait(10),
};
// Keyed on the value read from register 0x0B; these two lists have no kAnyOther entry.
constexpr ProgramCase k74Cases[] = {{0x41, k74Chip41}, {0x40, k74Chip40}};
// The access table is filled first because type 74's register reads and writes are guarded by it;
// its entry for 0x0B is readable, so the version read that follows can pass. The two colour gain
// calls then set which 0 and which 1 to 255, each followed by 10 ms.
constexpr ProgramStep k74[] = {
    Fill(0, kTable74),
    Read(0x0B, Member::ChipVersion),
    Choose(Member::ChipVersion, k74Cases),
    Call(Op::WriteColorGain, 0, 255), Wait(10),
    Call(Op::WriteColorGain, 1, 255), Wait(10),
};

// ---- 75 -------------------------------------------------------------------------------------
constexpr ProgramStep k75[] = {
    W(0x3000, 0x20), W(0x3001, 0x00), W(0x3002, 0x00), W(0x3003, 0x00), Wait(100),
};

// ---- 76: paged registers, 768 table entries --------------------------------------------------
constexpr AccessDefault kTable76[] = {
    {0x000, 0x1229, 1, 1}, {0x001, 0x0012, 1, 1}, {0x002, 0x0026, 1, 1}, {0x003, 0x01E0, 1, 1},
    {0x004, 0x0280, 1, 1}, {0x005, 0x00CB, 1, 1}, {0x006, 0x000B, 1, 1}, {0x009, 0x01D6, 1, 1},
    {0x00C, 0x0000, 1, 1}, {0x00D, 0x0000, 1, 1}, {0x020, 0x0700, 1, 1}, {0x021, 0x1104, 1, 1},
    {0x029, 0x0400, 1, 1}, {0x02B, 0x0020, 1, 1}, {0x02C, 0x0020, 1, 1}, {0x02D, 0x0020, 1, 1},
    {0x02E, 0x0020, 1, 1}, {0x02F, 0x0020, 1, 1}, {0x0C8, 0x000B, 1, 1},
};
// Addresses here run past 0xFF, with 0x1C6 and 0x1C8 alternating six times, yet stay inside type
// 76's 768 paged entries; the table fill comes after every register step.
constexpr ProgramStep k76[] = {
    W(0x020, 0x0303), W(0x02B, 0x0020),
    W(0x1C6, 0x270B), W(0x1C8, 0x0030), W(0x1C6, 0xA77E), W(0x1C8, 0x0000),
    W(0x1C6, 0x2774), W(0x1C8, 0xE5E1), W(0x1C6, 0xA776), W(0x1C8, 0x00E3),
    W(0x1C6, 0xA120), W(0x1C8, 0x0002), W(0x1C6, 0xA103), W(0x1C8, 0x0002),
    Fill(1, kTable76),
};

// ---- 77, 80, 83, 84: no register is written ---------------------------------------------------
constexpr ProgramStep k77[] = {
    Set(Member::StateWord0, 0), Set(Member::StateWord1, 0), Set(Member::SensorInitialised, 1),
};

constexpr AccessDefault kTable80[] = {
    {0x00, 0x80, 0, 1}, {0x01, 0, 0, 1}, {0x02, 0, 0, 1}, {0x03, 0x64, 0, 1},
    {0x10, 0x80, 0, 1}, {0x11, 0, 0, 1}, {0x12, 0, 0, 1}, {0x13, 0x64, 0, 1},
};
// Type 80 only fills its table and sets the stored gain to 128 and the stored exposure to 0. Its
// table entries are writable but not readable.
constexpr ProgramStep k80[] = {
    Fill(0, kTable80), Set(Member::StoredGain, 128), Set(Member::StoredExposure, 0),
};

constexpr AccessDefault kTable83[] = {
    {0x02, 0x80, 1, 1}, {0x82, 0x80, 1, 1},
    {0x04, 0, 0, 1}, {0x08, 0, 0, 1}, {0x09, 0, 0, 1}, {0x0B, 0, 0, 1}, {0x0C, 0, 0, 1},
    {0x0D, 0, 0, 1}, {0x0E, 0, 0, 1}, {0x84, 0, 0, 1}, {0x8B, 0, 0, 1}, {0xFF, 0, 0, 1},
};
// Type 83 fills a table in which only addresses 0x02 and 0x82 are readable, then sets members
// only.
constexpr ProgramStep k83[] = {
    Fill(0, kTable83), Set(Member::StoredGain, 128), Set(Member::Mode, 1),
    Set(Member::Kept12, 0), Set(Member::Kept13, 0), Set(Member::Kept14, 0),
    Set(Member::SensorInitialised, 1),
};

// Type 84 fills a table of type 83's form with defaults of 256; none of its operations reads it.
constexpr AccessDefault kTable84[] = {
    {0x02, 256, 1, 1}, {0x82, 256, 1, 1},
    {0x04, 256, 0, 1}, {0x08, 256, 0, 1}, {0x09, 256, 0, 1}, {0x0B, 256, 0, 1}, {0x0C, 256, 0, 1},
    {0x0D, 256, 0, 1}, {0x0E, 256, 0, 1}, {0x84, 256, 0, 1}, {0x8B, 256, 0, 1}, {0xFF, 256, 0, 1},
};
// The stored gain is set before the table fill, the reverse of type 80's order.
constexpr ProgramStep k84[] = {Set(Member::StoredGain, 256), Fill(0, kTable84)};

// ---- 75: resolution programmes ----------------------------------------------------------------

// mode, height, writes (with 0x4708), output size, 0x3818, 0x5000, 0x5001, 0x3010 (and a later
// value), 0x3703 left behind.
constexpr ResolutionProgramRow kResolutionRows[] = {
    {0, 1944, 100, 0, 0, 0xC0, 0x00, 0x00, 0x10, -1, 0xE6},
    {1, 1080, 125, 1920, 1080, 0xC0, 0xFE, 0x01, -1, -1, 0xE6},
    {2, 960, 119, 1280, 960, 0xC1, 0xFE, 0x01, 0x30, -1, 0x9A},
    {3, 960, 119, 1280, 960, 0xC1, 0xFE, 0x01, 0x30, -1, 0xE6},
    {4, 720, 131, 1280, 720, 0xC1, 0xFE, 0x01, 0x30, -1, 0x9A},
    {5, 480, 129, 640, 480, 0xC2, 0x00, 0x00, 0x20, 0x50, 0x9A},
    {6, 240, 126, 320, 240, 0xC3, 0xFE, 0x01, 0x70, -1, 0x9A},
};
// There are seven rows, so modes 0 to 6, and each row's index in the array equals its mode.
constexpr int kModes75 = static_cast<int>(std::size(kResolutionRows));

// Registers the placeholder rows of a programme write (value 0): none of them is a register
// the programmes' named rows write, so the named values stay as they are.
constexpr int kPlaceholderRanges[][2] = {{0x3600, 0x3620}, {0x3622, 0x363F}, {0x3A00, 0x3A1F},
                                         {0x5180, 0x519F}};

// Where the programme writes 0x3010: after 0x3008 = 0x02 (modes 0, 4, 5 and 6), or in the body
// followed by the frame size registers at the end (modes 2 and 3).
bool Writes3010AtEnd(int mode) { return mode == 0 || mode >= 4; }

// Builds one mode's steps in four parts (head, zero-valued steps, named, tail), so the zero steps
// sit between the head and the named values. For mode 5, the head has 4 steps and the named part
// 8: output size 4, 0x3010 = 0x20, 0x5000, 0x5001 and 0x3818. The tail has 2: 0x3008 = 0x02 and
// 0x3010 = 0x50. That fixes 14 steps; 129 writes less the 0x4708 one leaves 114 zero steps, taken
// as 33 + 30 + 32 + 19 from the four ranges, for 128 steps in all.
std::vector<ProgramStep> BuildResolutionProgram(const ResolutionProgramRow& r) {
    std::vector<ProgramStep> head, named, tail;
    head.push_back(W(0x3008, 0x82));
    // Only mode 4 repeats the first step.
    if (r.mode == 4) head.push_back(W(0x3008, 0x82));
    head.push_back(W(0x3008, 0x42));
    // Register 0x3103 takes 0x93 for mode 6 and 0x91 for every other mode.
    head.push_back(W(0x3103, r.mode == 6 ? 0x93 : 0x91));
    if (r.mode == 0) {
        for (const ProgramStep& s : {W(0x3B07, 0x0C), W(0x3017, 0xFF), W(0x3018, 0xFC), W(0x3706, 0x41)})
            head.push_back(s);
    }
    // The head closes with the row's value for register 0x3703, which is the value the programme
    // leaves in that register.
    head.push_back(W(0x3703, r.analog3703));
    if (r.mode == 0) {
        for (const ProgramStep& s : {W(0x380C, 0x0C), W(0x380D, 0xB4), W(0x380E, 0x07), W(0x380F, 0xB0)})
            named.push_back(s);
    }
    // A width of 0 (mode 0) skips the output size steps. Each size goes out high byte first, so
    // 1920 becomes 0x07 then 0x80.
    if (r.width > 0) {
        for (const ProgramStep& s : {W(0x3808, r.width >> 8), W(0x3809, r.width & 0xFF),
                                     W(0x380A, r.outHeight >> 8), W(0x380B, r.outHeight & 0xFF)})
            named.push_back(s);
    }
    // For modes 0, 4, 5 and 6, 0x3010 goes into the named part only when the row also has a second
    // value; otherwise it goes to the tail after 0x3008 = 0x02. Modes 1 to 3 put it in the named
    // part whenever it is not -1. So mode 0 (0x10, second value -1) writes 0x10 only in the tail,
    // mode 5 writes 0x20 in the named part and 0x50 in the tail, and mode 1 (-1) writes none.
    const bool late3010 = Writes3010AtEnd(r.mode);
    if (r.r3010 >= 0 && (!late3010 || r.r3010Late >= 0)) named.push_back(W(0x3010, r.r3010));
    named.push_back(W(0x5000, r.isp5000));
    named.push_back(W(0x5001, r.isp5001));
    named.push_back(W(0x3818, r.timing3818));
    tail.push_back(W(0x3008, 0x02));
    if (r.r3010Late >= 0)
        tail.push_back(W(0x3010, r.r3010Late));
    else if (late3010 && r.r3010 >= 0)
        tail.push_back(W(0x3010, r.r3010));
    // Modes 2 and 3 end with zero-valued steps on 0x380C to 0x380F, after the 0x3008 step and any
    // 0x3010 step.
    if (r.mode == 2 || r.mode == 3) {
        for (int reg = 0x380C; reg <= 0x380F; ++reg) tail.push_back(W(reg, 0));  // placeholders
    }
    // The rest of the programme: placeholders, up to the programme's count (less 0x4708).
    const size_t total = static_cast<size_t>(r.writes - 1);
    std::vector<ProgramStep> program = head;
    const size_t fixed = head.size() + named.size() + tail.size();
    // When the fixed steps reach the count, no zero steps are added. The four ranges together cap
    // them at 127 (33 + 30 + 32 + 32).
    size_t placeholders = total > fixed ? total - fixed : 0;
    for (const auto& range : kPlaceholderRanges)
        for (int reg = range[0]; reg <= range[1] && placeholders > 0; ++reg, --placeholders)
            program.push_back(W(reg, 0));
    // The named values come after the zero steps, and the ranges hold none of the named registers,
    // so no named value is overwritten with 0.
    program.insert(program.end(), named.begin(), named.end());
    program.insert(program.end(), tail.begin(), tail.end());
    return program;
}

}  // namespace

// Rows are stored in mode order, so the mode indexes its row directly; -1 or 7 gives nullptr.
const ResolutionProgramRow* FindResolutionProgramRow(int mode) {
    return mode >= 0 && mode < kModes75 ? &kResolutionRows[mode] : nullptr;
}

// The programmes are built on the first call, once only even if several threads make it at the
// same time, and kept in function-static vectors that last until the program ends; later calls
// only look one up.
Program ResolutionProgram75(int mode) {
    static std::vector<ProgramStep> programs[kModes75];
    static std::once_flag built;
    std::call_once(built, [] {
        for (int m = 0; m < kModes75; ++m) programs[m] = BuildResolutionProgram(kResolutionRows[m]);
    });
    // A mode outside 0 to 6 gives an empty Program.
    if (mode < 0 || mode >= kModes75) return {};
    return programs[mode];
}

// Each accessor returns a Program made from a namespace-scope constant table; nothing is built at
// run time.
Program Program71() { return k71; }
Program Program72() { return k72; }
Program Program73Reset() { return k73Reset; }
// Sets are numbered from 1: 0, or anything above 3, gives an empty Program.
Program Program73Set(int set) {
    switch (set) {
    case 1: return k73Set1;
    case 2: return k73Set2;
    case 3: return k73Set3;
    default: return {};
    }
}
Program Program74() { return k74; }
Program Program75() { return k75; }
Program Program76() { return k76; }
Program Program77() { return k77; }
Program Program80() { return k80; }
Program Program83() { return k83; }
Program Program84() { return k84; }

}  // namespace startup
