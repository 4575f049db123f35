// The camera-side monitor output: FPGA register numbers and the pure bit work on their words.
#pragma once

namespace monitor {

// Overlay marks of the first layout: centre x (bit 15 = shown), centre y, radii, colours.
constexpr int kMark1Regs[6] = {80, 82, 84, 86, 88, 90};
constexpr int kMark2Regs[6] = {64, 66, 68, 70, 72, 74};
constexpr int kColorControl = 96;  // bit 0 monochrome, bit 1 auto WB, bit 2 WB follows the picture
constexpr int kGainRegs[3] = {98, 100, 102};  // blue, green, red
constexpr int kTolerance = 24;
constexpr int kPixelClock = 160;
constexpr int kPictureState = 162;
constexpr int kStoreStrobe = 228;
constexpr int kStartupFirst = 192;  // 192..200
constexpr int kSensorRegister = 32;

constexpr int kFieldBits = 0x07FF;  // bits 0..10 of a mark word
constexpr int kShownBit = 0x8000;
constexpr int kMonochromeBit = 0x01;
constexpr int kAutoWbBit = 0x02;
constexpr int kWbFollowsBit = 0x04;
constexpr int kStrobeBit = 0x01;
constexpr int kLiveBits = 0x12;   // bits 1 and 4
constexpr int kStillClear = 0x10; // bit 4 clear: a still picture is shown
constexpr int kClockBits = 0x0F00;
constexpr int kClock24MHz = 0x0200;

// T2 heads (18..43) and the Nox line with type 54 (44..66) hold one byte per FPGA register.
constexpr bool ByteWideFpga(int type) { return type >= 18 && type <= 66; }
constexpr int kByteMax = 255;
// A field's maximum on the camera: a byte-wide register cannot take more than 255.
constexpr int RegisterFieldMax(int type, int max) { return ByteWideFpga(type) && max > kByteMax ? kByteMax : max; }

// A mark word keeps bits 11..15 and takes the number's bits 0..10.
constexpr int MergeMarkField(int word, int number) { return (word & ~kFieldBits & 0xFFFF) | (number & kFieldBits); }
constexpr int WithBit(int word, int bit, bool set) { return set ? (word | bit) : (word & ~bit); }
// Register 96 bits 14 and 15: 1 shutter, 2 gain, 3 both.
constexpr int AutoExposureState(int control) { return (control >> 14) & 3; }
// Live picture: bits 0, 1 and 4 cleared, then 1 and 4 set.
constexpr int LivePictureWord(int state) { return (state & ~(kStrobeBit | kLiveBits)) | kLiveBits; }
constexpr bool StillShown(int state) { return (state & kStillClear) == 0; }

// Start-up kinds written to 192 and 195; -1 for a type that writes none.
constexpr int StartupMode(int type) {
    return type >= 91 && type <= 95 ? 9 : type == 96 || type == 97 ? 1 : type == 98 ? 0 : -1;
}
constexpr int StartupClock(int type) {
    return type >= 91 && type <= 95 ? 53 : type == 96 || type == 97 ? 2 : type == 98 ? 0 : -1;
}
constexpr bool StoresSensorRegister(int type) { return type >= 91 && type <= 95; }

// Monitor timing of the two resolutions, written in table order (32 twice).
struct TimingWrite {
    int reg, small, large;  // small: 800x600, large: 1280x1024
};
constexpr TimingWrite kTiming[] = {{32, 48, 1072}, {36, 800, 1280}, {38, 600, 1024}, {40, 240, 432},
                                   {42, 66, 30},   {44, 61, 48},    {46, 120, 184},  {48, 21, 1},
                                   {50, 6, 3},     {32, 16, 1040}};

// The second layout: flags, centre y, centre x, two small values, colour index.
constexpr int kMark1Regs2[6] = {17, 18, 20, 22, 23, 24};
constexpr int kMark2Regs2[6] = {145, 146, 148, 150, 151, 152};
constexpr int kFormatRegister = 13;
constexpr int kSmallBits = 0x07;
constexpr int kPaletteBits = 0x0F;
constexpr int kPaletteCells = 16;

struct CentreRanges {
    int x, y;
};
// Centre ranges from register 13 by camera type.
constexpr CentreRanges CentreRangesOf(int type, int format) {
    if (type == 95) return (format & 0xFF) <= 1 ? CentreRanges{1920, 1080} : CentreRanges{1280, 720};
    return format == 1 ? CentreRanges{1280, 1024} : CentreRanges{1280, 720};
}
constexpr int MergeSmallValue(int word, int number) { return (word & ~kSmallBits & 0xFFFF) | (number & kSmallBits); }
constexpr int MergePaletteIndex(int word, int index) { return (word & ~kPaletteBits & 0xFFFF) | (index & kPaletteBits); }

// The palette cell under x of a strip spanning left..right (already shrunk by its frame); the
// last cell reaches the right edge. -1 outside.
constexpr int PaletteCellAt(int left, int right, int x) {
    const int cell = (right - left) / kPaletteCells;
    if (x < left || x >= right || cell <= 0) return -1;
    const int d = (x - left) / cell;
    return d >= kPaletteCells ? kPaletteCells - 1 : d;
}

}  // namespace monitor
