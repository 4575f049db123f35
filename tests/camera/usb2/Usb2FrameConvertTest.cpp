// Frame conversions of the USB 2.0 adapters on small hand-made frames: raw copies with their line
// checks and tags, sample layouts, the two-tap unfold, interlaced copies, grey, Bayer with white
// balance and YUV 24-bit output, and the adapter's dispatch by scan mode.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "camera/usb2/QVMSdkLib.h"
#include "camera/usb2/Usb2FrameConvert.h"

namespace {

// A frame of `lines` lines of `length` samples; sample (line, i) = f(line, i); each line's check
// sample after offset + width samples is set right.
struct TestFrame {
    // Geometry handed to every conversion under test; the constructor fills it in the order line
    // length, line offset, picture width, frame lines, first picture line, picture lines, three
    // field values at zero, the 16-bit flag and the sample layout.
    Usb2FrameGeometry g;
    // The raw frame is lineLength * frameLines samples, two bytes each when 16-bit. It starts all
    // zero, so unset samples and unwritten check samples read as zero.
    std::vector<unsigned char> bytes;

    TestFrame(int length, int offset, int width, int frameLines, int first, int lines,
              bool sixteen = false, Usb2SampleLayout layout = Usb2SampleLayout::Plain)
        : g{length, offset, width, frameLines, first, lines, 0, 0, 0, sixteen, layout},
          bytes(static_cast<size_t>(length) * frameLines * (sixteen ? 2 : 1), 0) {}

    // Writes sample i of a frame line at index line * lineLength + i. A 16-bit sample is stored
    // low byte first, as the conversions read words.
    void Set(int line, int i, unsigned v) {
        const size_t at = static_cast<size_t>(line) * g.lineLength + i;
        if (g.sixteenBit) {
            bytes[2 * at] = static_cast<unsigned char>(v);
            bytes[2 * at + 1] = static_cast<unsigned char>(v >> 8);
        } else {
            bytes[at] = static_cast<unsigned char>(v);
        }
    }
    // Reads a sample back the same way, so a 16-bit sample comes back as the whole little-endian
    // word, layout bits included.
    unsigned Get(int line, int i) const {
        const size_t at = static_cast<size_t>(line) * g.lineLength + i;
        return g.sixteenBit ? bytes[2 * at] | bytes[2 * at + 1] << 8 : bytes[at];
    }
    // The picture sample (x, y) of a progressive frame.
    void SetPixel(int x, int y, unsigned v) { Set(g.firstLine + y, g.lineOffset + x, v); }
    void Checksum() {
        const int n = g.lineOffset + g.pictureWidth;
        for (int line = 0; line < g.frameLines; ++line) {
            // n is the same for every line, so when the picture reaches the line's end no line
            // gets a check sample.
            if (n >= g.lineLength) continue;
            unsigned sum = 0;
            for (int i = 0; i < n; ++i) sum += Get(line, i);
            // Only the low byte is kept, for 16-bit frames too, where the stored word's high byte
            // is zero.
            Set(line, n, sum & 0xFF);
        }
    }
    // Buffer and its size in bytes, the pair every conversion takes so it can refuse frames too
    // short for the geometry.
    const unsigned char* data() const { return bytes.data(); }
    size_t size() const { return bytes.size(); }
};

TEST(Usb2SampleLayouts, WordBytesMeanWhatTheLayoutSays) {
    // The ten-bit layout takes the first byte as the top eight bits and the second byte's low two
    // bits as the bottom: 0xA5 << 2 | 3 = 0x297.
    EXPECT_EQ(ConvertUsb2Sample(Usb2SampleLayout::TenBit, 0x03A5), 0x297);
    // The twelve-bit layout shifts the first byte by four and adds the second byte's low nibble:
    // 0xA5 << 4 | 3 = 0xA53.
    EXPECT_EQ(ConvertUsb2Sample(Usb2SampleLayout::TwelveBit, 0x03A5), 0xA53);
    EXPECT_EQ(ConvertUsb2Sample(Usb2SampleLayout::Plain, 0x03A5), 0x3A5);
    // Bits of the second byte above the layout's own are ignored.
    EXPECT_EQ(ConvertUsb2Sample(Usb2SampleLayout::TenBit, 0xFCFF), 0x3FC);
    EXPECT_EQ(ConvertUsb2Sample(Usb2SampleLayout::TwelveBit, 0xF0FF), 0xFF0);
}

TEST(Usb2RawCopy, EightBitPictureRowsWithChecksAndTags) {
    TestFrame f(8, 2, 4, 5, 1, 3);
    for (int line = 0; line < 5; ++line)
        for (int i = 0; i < 8; ++i) f.Set(line, i, line * 16 + i);
    f.Checksum();
    // Filled with 0xEEEE so any tag the copy does not write would show.
    std::vector<unsigned short> tags(3, 0xEEEE);
    Usb2LineCheck check{tags.data(), 3, 1, 0};
    // A sentinel byte after the 12 picture bytes must survive the copy.
    unsigned char out[12 + 1];
    out[12] = 0xCC;
    ASSERT_EQ(CopyUsb2RawFrame(f.g, f.data(), f.size(), out, &check), 0);
    const unsigned char golden[12] = {18, 19, 20, 21, 34, 35, 36, 37, 50, 51, 52, 53};
    EXPECT_EQ(0, std::memcmp(out, golden, 12));
    EXPECT_EQ(out[12], 0xCC);  // nothing past the picture
    EXPECT_EQ(check.checksumOk, 1);
    // Each tag is the sample one past the picture's first sample in its line, index 2 + 1 = 3: 16
    // + 3, 32 + 3, 48 + 3.
    EXPECT_EQ(tags, (std::vector<unsigned short>{19, 35, 51}));

    f.Set(1, 6, f.Get(1, 6) + 1);  // the first picture line's check sample is wrong
    ASSERT_EQ(CopyUsb2RawFrame(f.g, f.data(), f.size(), out, &check), 0);
    EXPECT_EQ(check.checksumOk, 0);
    TestFrame last(8, 2, 4, 5, 1, 3);
    last.Checksum();
    // A fresh frame where only the last picture line's check is flipped shows that later picture
    // lines are checked as well as the first.
    last.Set(3, 6, last.Get(3, 6) ^ 1);  // only the last picture line
    ASSERT_EQ(CopyUsb2RawFrame(last.g, last.data(), last.size(), out, &check), 0);
    EXPECT_EQ(check.checksumOk, 0);
}

TEST(Usb2RawCopy, SixteenBitRowsAreWholeWordsThroughTheLayout) {
    TestFrame f(700, 30, 640, 4, 1, 2, true, Usb2SampleLayout::TenBit);
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 640; ++x) f.SetPixel(x, y, 0x03A5);
    f.Checksum();
    // 1280 two-byte samples plus two sentinel bytes.
    std::vector<unsigned char> out(2 * 1280 + 2, 0xCC);
    Usb2LineCheck check;
    ASSERT_EQ(CopyUsb2RawFrame(f.g, f.data(), f.size(), out.data(), &check), 0);
    for (int i = 0; i < 2 * 640; ++i) {
        ASSERT_EQ(out[2 * i], 0x97) << i;  // 0x297, low byte first, rows with no gap
        ASSERT_EQ(out[2 * i + 1], 0x02) << i;
    }
    EXPECT_EQ(out[2560], 0xCC);
    EXPECT_EQ(check.checksumOk, 1);

    f.g.layout = Usb2SampleLayout::Plain;  // plain words are copied as they are
    ASSERT_EQ(CopyUsb2RawFrame(f.g, f.data(), f.size(), out.data(), nullptr), 0);
    EXPECT_EQ(out[0], 0xA5);
    EXPECT_EQ(out[1], 0x03);
}

TEST(Usb2RawCopy, PicturesOutsideTheBufferAndMissingBuffersAreRefused) {
    // In this all-zero frame each line's sum and check sample are both zero, so a line check can
    // fail only where a check sample lies past the given size.
    TestFrame f(8, 2, 4, 5, 1, 3);
    unsigned char out[12] = {};
    // One sample short of the picture is refused; a picture whose last line has no room for its
    // check sample (the Nox line's frames) is copied with the line check failed.
    EXPECT_EQ(CopyUsb2RawFrame(f.g, f.data(), 8 * 3 + 5, out, nullptr), kUsb2ConvertBadGeometry);
    Usb2LineCheck check;
    EXPECT_EQ(CopyUsb2RawFrame(f.g, f.data(), 8 * 3 + 6, out, &check), kUsb2ConvertOk);
    EXPECT_EQ(check.checksumOk, 0);
    // An offset of 40 in 8-sample lines puts the picture's start beyond any line.
    Usb2FrameGeometry wide = f.g;
    wide.lineOffset = 40;  // a picture that begins lines later (allowed) but beyond the frame
    EXPECT_EQ(CopyUsb2RawFrame(wide, f.data(), f.size(), out, nullptr), kUsb2ConvertBadGeometry);
    // A null frame or a null output is reported as kUsb2ConvertNoBuffer, not as a geometry error.
    EXPECT_EQ(CopyUsb2RawFrame(f.g, nullptr, f.size(), out, nullptr), kUsb2ConvertNoBuffer);
    EXPECT_EQ(CopyUsb2RawFrame(f.g, f.data(), f.size(), nullptr, nullptr), kUsb2ConvertNoBuffer);
}

TEST(Usb2TwoTap, OddWidthUnfoldsEvenSamplesForwardAndOddOnesFromTheBack) {
    // Even input samples fill the output from the front and odd ones from the back. With width 5
    // the pairs (10, 11) and (12, 13) land at positions 0, 4 and 1, 3; the fifth input has no
    // partner and the middle output is 0.
    const unsigned char line[5] = {10, 11, 12, 13, 14};
    unsigned char out[5];
    ASSERT_TRUE(UnfoldTwoTapLine(line, out, 5, false, false));
    EXPECT_EQ(std::vector<unsigned char>(out, out + 5), (std::vector<unsigned char>{10, 12, 0, 13, 11}));
    // Mirroring swaps the roles: odd samples come from the front, even ones from the back.
    ASSERT_TRUE(UnfoldTwoTapLine(line, out, 5, false, true));  // mirrored
    EXPECT_EQ(std::vector<unsigned char>(out, out + 5), (std::vector<unsigned char>{11, 13, 0, 12, 10}));
    const unsigned char even[4] = {1, 2, 3, 4};
    // An even width leaves no middle: 1, 3 forward and 2, 4 backward give {1, 3, 4, 2}.
    ASSERT_TRUE(UnfoldTwoTapLine(even, out, 4, false, false));
    EXPECT_EQ(std::vector<unsigned char>(out, out + 4), (std::vector<unsigned char>{1, 3, 4, 2}));
    // In place works: the line is read into the buffer first.
    unsigned char same[4] = {1, 2, 3, 4};
    ASSERT_TRUE(UnfoldTwoTapLine(same, same, 4, false, false));
    EXPECT_EQ(std::vector<unsigned char>(same, same + 4), (std::vector<unsigned char>{1, 3, 4, 2}));
}

TEST(Usb2TwoTap, WidthsBeyondTheLineBufferAreRefused) {
    // kTwoTapMaxWidth is the widest line the unfold accepts; the input is long enough for either
    // width, so only the width decides.
    std::vector<unsigned char> line(2 * (kTwoTapMaxWidth + 1), 7), out(line.size());
    EXPECT_TRUE(UnfoldTwoTapLine(line.data(), out.data(), kTwoTapMaxWidth, false, false));
    EXPECT_FALSE(UnfoldTwoTapLine(line.data(), out.data(), kTwoTapMaxWidth + 1, false, false));
    // A one-line frame whose picture is one sample too wide; the two-tap raw copy and the in-frame
    // unfold both refuse it as bad geometry.
    TestFrame f(kTwoTapMaxWidth + 10, 4, kTwoTapMaxWidth + 1, 2, 0, 1);
    std::vector<unsigned char> picture(kTwoTapMaxWidth + 1);
    EXPECT_EQ(CopyUsb2RawFrame(f.g, f.data(), f.size(), picture.data(), nullptr, true),
              kUsb2ConvertBadGeometry);
    EXPECT_EQ(UnfoldUsb2TwoTapFrame(f.g, f.bytes.data(), f.size(), false), kUsb2ConvertBadGeometry);
}

TEST(Usb2TwoTap, RawCopyUnfoldsWithoutTouchingTheFrame) {
    TestFrame f(9, 1, 5, 3, 1, 2);
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 5; ++x) f.SetPixel(x, y, 10 * (y + 1) + x);
    f.Checksum();
    // A copy of the raw bytes, to show the two-tap copy writes its unfold only to the output.
    const std::vector<unsigned char> before = f.bytes;
    unsigned char out[10];
    Usb2LineCheck check;
    for (int pass = 0; pass < 2; ++pass) {  // the same frame read twice gives the same picture
        ASSERT_EQ(CopyUsb2RawFrame(f.g, f.data(), f.size(), out, &check, true), 0);
        EXPECT_EQ(std::vector<unsigned char>(out, out + 10),
                  (std::vector<unsigned char>{10, 12, 0, 13, 11, 20, 22, 0, 23, 21}));
        EXPECT_EQ(check.checksumOk, 1);  // checked on the lines as sent
    }
    EXPECT_EQ(f.bytes, before);
}

TEST(Usb2Interlaced, RowsAlternateBetweenTheFields) {
    // Fields: T = 4, S = 1, F = 2: rows from lines 1, 4, 2, 5.
    TestFrame f(6, 1, 3, 8, 0, 4);
    f.g.fieldTotal = 4, f.g.fieldStart = 1, f.g.fieldLines = 2;
    for (int line = 0; line < 8; ++line)
        for (int i = 0; i < 6; ++i) f.Set(line, i, line * 10 + i);
    unsigned char out[12];
    ASSERT_EQ(DeinterlaceUsb2Raw(f.g, f.data(), f.size(), out), 0);
    const unsigned char golden[12] = {11, 12, 13, 41, 42, 43, 21, 22, 23, 51, 52, 53};
    EXPECT_EQ(0, std::memcmp(out, golden, 12));
    EXPECT_EQ(DeinterlaceUsb2Raw(f.g, f.data(), 6 * 5, out), kUsb2ConvertBadGeometry);

    unsigned char grey[12];  // the same rows as grey pixels
    ASSERT_EQ(ConvertUsb2GreyRect(f.g, f.data(), f.size(), grey, 1, 1, 2, 2, true), 0);
    const unsigned char greyGolden[12] = {42, 42, 42, 43, 43, 43, 22, 22, 22, 23, 23, 23};
    EXPECT_EQ(0, std::memcmp(grey, greyGolden, 12));
}

TEST(Usb2Grey, RectangleToGreyPixelsAndRefusedRectangles) {
    TestFrame f(6, 1, 4, 4, 1, 3, true);
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 4; ++x) f.SetPixel(x, y, (x + 4 * y) | 0x0300);  // first byte counts
    std::vector<unsigned char> out(2 * 2 * 3 + 1, 0xCC);
    // Corners (1, 1) to (2, 2) pick 5, 6, 9 and 10, each from the first byte of its word, tripled;
    // the sentinel after 12 bytes stays.
    ASSERT_EQ(ConvertUsb2GreyRect(f.g, f.data(), f.size(), out.data(), 1, 1, 2, 2, false), 0);
    EXPECT_EQ(out, (std::vector<unsigned char>{5, 5, 5, 6, 6, 6, 9, 9, 9, 10, 10, 10, 0xCC}));
    std::vector<unsigned char> untouched(64, 0xCC), copy = untouched;
    EXPECT_EQ(ConvertUsb2GreyRect(f.g, f.data(), f.size(), copy.data(), 0, 0, 6, 0, false),
              kUsb2ConvertBadRect);  // wider than the line
    EXPECT_EQ(ConvertUsb2GreyRect(f.g, f.data(), f.size(), copy.data(), 2, 0, 1, 0, false),
              kUsb2ConvertBadRect);  // empty
    EXPECT_EQ(ConvertUsb2GreyRect(f.g, f.data(), f.size(), copy.data(), 0, 0, 4, 0, false),
              kUsb2ConvertBadRect);  // past the picture
    // A refused rectangle writes nothing to the output.
    EXPECT_EQ(copy, untouched);
    EXPECT_EQ(ConvertUsb2GreyRect(f.g, f.data(), f.size(), nullptr, 0, 0, 1, 1, false),
              kUsb2ConvertNoBuffer);
}

// A Bayer picture of constant red, green and blue under a Bayer start.
TestFrame BayerFrame(int width, int lines, int phase, int r, int g, int b, bool sixteen = false) {
    // Two spare samples on each side and a spare line above and below put the picture inside a
    // larger frame.
    TestFrame f(width + 4, 2, width, lines + 2, 1, lines, sixteen,
                sixteen ? Usb2SampleLayout::TenBit : Usb2SampleLayout::Plain);
    const int rgb[3] = {r, g, b};
    for (int y = 0; y < lines; ++y)
        for (int x = 0; x < width; ++x) {
            // BayerSiteColour gives 0, 1 or 2 for a red, green or blue site, indexing rgb.
            const int v = rgb[BayerSiteColour(x, y, phase)];
            // Packs ten-bit values as the ten-bit layout reads them: 800 becomes first byte 200
            // and second byte 0, which reads back as 200 << 2 = 800.
            f.SetPixel(x, y, sixteen ? ((v >> 2) | (v & 3) << 8) : v);  // 10-bit layout words
        }
    return f;
}

Usb2BayerJob ParamsOf(const TestFrame& f, unsigned char* out, int phase, int skip) {
    // A whole-picture job: all three gains 1.0, the given skip, and the picture's last column and
    // row as the last two values.
    return {f.g.lineOffset, f.g.pictureWidth, f.g.lineLength, f.g.firstLine, f.g.pictureLines,
            f.g.frameLines, phase, f.data(), f.size(), out, 1.0, 1.0, 1.0, skip, 0, 0, 0,
            f.g.pictureWidth - 1, f.g.pictureLines - 1};
}

TEST(Usb2Bayer, SiteColoursFollowTheStart) {
    // Phase 0 puts red at (0, 0), green at (1, 0) and blue at (1, 1).
    EXPECT_EQ(BayerSiteColour(0, 0, 0), 0);
    EXPECT_EQ(BayerSiteColour(1, 1, 0), 2);
    EXPECT_EQ(BayerSiteColour(1, 0, 0), 1);
    EXPECT_EQ(BayerSiteColour(0, 0, 3), 2);  // first column and row odd
    // Phase 2 reads as phase 0 one column over: (0, 0) is green and (0, 1) blue, like (1, 0) and
    // (1, 1) at phase 0.
    EXPECT_EQ(BayerSiteColour(0, 0, 2), 1);
    EXPECT_EQ(BayerSiteColour(0, 1, 2), 2);
}

TEST(Usb2Bayer, FlatColourComesBackInsideTheBorderForEveryStartAndSkip) {
    for (int phase = 0; phase < 4; ++phase)
        for (int skip : {0, 1}) {
            SCOPED_TRACE(testing::Message() << "phase " << phase << " skip " << skip);
            // Red 200, green 100, blue 40. Only pixels two or more from each edge are written:
            // rows 2 to 4 and columns 2 to 5 of the 8 by 7 picture.
            const TestFrame f = BayerFrame(8, 7, phase, 200, 100, 40);
            std::vector<unsigned char> out(8 * 7 * 3, 0xCC);
            ASSERT_EQ(DemosaicBayer8(ParamsOf(f, out.data(), phase, skip)), 0);
            for (int y = 0; y < 7; ++y)
                for (int x = 0; x < 8; ++x) {
                    // Output is 3 bytes per pixel in blue, green, red order.
                    const unsigned char* px = &out[(y * 8 + x) * 3];
                    const bool inside = y >= 2 && y <= 4 && x >= 2 && x <= 5;
                    if (inside) {
                        EXPECT_EQ(px[0], 40) << x << "," << y;   // blue
                        EXPECT_EQ(px[1], 100) << x << "," << y;  // green
                        EXPECT_EQ(px[2], 200) << x << "," << y;  // red
                    } else {
                        EXPECT_EQ(px[0], 0xCC) << x << "," << y;  // the border stays
                    }
                }
        }
}

TEST(Usb2Bayer, WhiteBalanceGainsAndTheirEffect) {
    const TestFrame f = BayerFrame(8, 8, 1, 50, 100, 25);
    std::vector<unsigned char> out(8 * 8 * 3, 0);
    Usb2BayerJob p = ParamsOf(f, out.data(), 1, 0);
    double gains[3] = {};
    // Each gain is the green mean over that channel's mean: 100 / 50 = 2 for red, 100 / 25 = 4 for
    // blue, green staying 1.
    ASSERT_EQ(MeasureBayerBalance8(p, gains), 0);
    EXPECT_DOUBLE_EQ(gains[0], 2.0);
    EXPECT_DOUBLE_EQ(gains[1], 1.0);
    EXPECT_DOUBLE_EQ(gains[2], 4.0);
    // The measured gains bring every channel to 100, so the flat picture turns grey.
    p.redGain = gains[0], p.blueGain = gains[2];
    ASSERT_EQ(DemosaicBayer8(p), 0);
    const unsigned char* px = &out[(3 * 8 + 3) * 3];
    EXPECT_EQ(px[0], 100);
    EXPECT_EQ(px[1], 100);
    EXPECT_EQ(px[2], 100);
    p.redGain = 4.0;  // limited to 255
    ASSERT_EQ(DemosaicBayer8(p), 0);
    // 50 * 4 = 200 fits; 50 * 8 = 400 is clipped to 255 below.
    EXPECT_EQ(out[(3 * 8 + 3) * 3 + 2], 200);
    p.redGain = 8.0;
    ASSERT_EQ(DemosaicBayer8(p), 0);
    EXPECT_EQ(out[(3 * 8 + 3) * 3 + 2], 255);

    const TestFrame black = BayerFrame(8, 8, 0, 0, 0, 0);  // nothing to divide by: gains 1
    ASSERT_EQ(MeasureBayerBalance8(ParamsOf(black, out.data(), 0, 0), gains), 0);
    EXPECT_EQ(gains[0], 1.0);
    EXPECT_EQ(gains[2], 1.0);
}

TEST(Usb2Bayer, SixteenBitWordsAreTenBitSamples) {
    // Ten-bit red 800, green 400, blue 160.
    const TestFrame f = BayerFrame(8, 7, 0, 800, 400, 160, true);
    std::vector<unsigned char> out(8 * 7 * 3, 0);
    Usb2BayerJob p = ParamsOf(f, out.data(), 0, 0);
    double gains[3];
    ASSERT_EQ(MeasureBayerBalance16(p, gains), 0);
    // Balance is measured on ten-bit values: 400 / 800 = 0.5 and 400 / 160 = 2.5.
    EXPECT_DOUBLE_EQ(gains[0], 0.5);
    EXPECT_DOUBLE_EQ(gains[2], 2.5);
    // The job's gains are still 1.0, so output bytes are the ten-bit values over four: 160, 400,
    // 800 give 40, 100, 200.
    ASSERT_EQ(DemosaicBayer16(p), 0);
    const unsigned char* px = &out[(3 * 8 + 3) * 3];
    EXPECT_EQ(px[0], 40);
    EXPECT_EQ(px[1], 100);
    EXPECT_EQ(px[2], 200);
}

// One YUV word: luma low byte, chroma high byte.
unsigned Yuv(int y, int c) { return static_cast<unsigned>(y | c << 8); }

TEST(Usb2Yuv, ProgressiveStudioRangeValues) {
    TestFrame f(6, 1, 4, 2, 0, 2, true);
    // Pure red (U = 90, V = 240 at Y = 81) then grey (Y = 100, neutral chroma).
    f.SetPixel(0, 0, Yuv(81, 90)), f.SetPixel(1, 0, Yuv(81, 240));
    f.SetPixel(2, 0, Yuv(100, 128)), f.SetPixel(3, 0, Yuv(100, 128));
    std::vector<unsigned char> out(4 * 3);
    ASSERT_EQ(ConvertUsb2YuvRect(f.g, f.data(), f.size(), out.data(), 0, 0, 3, 0, false), 0);
    // Studio range stretches luma: grey Y = 100 becomes (100 - 16) * 255 / 219, about 98, while
    // the red pair saturates to 254 with blue and green clamped to 0.
    EXPECT_EQ(out, (std::vector<unsigned char>{0, 0, 254, 0, 0, 254, 98, 98, 98, 98, 98, 98}));
}

TEST(Usb2Yuv, InterlacedVideoValuesAndALastLoneColumn) {
    TestFrame f(5, 1, 3, 6, 0, 2, true);
    f.g.fieldTotal = 3, f.g.fieldStart = 0, f.g.fieldLines = 1;
    // Row 0 from line 0: V = +50 in the even word, U = -20 in the odd one.
    f.Set(0, 1, Yuv(100, 178)), f.Set(0, 2, Yuv(100, 108)), f.Set(0, 3, Yuv(100, 178));
    std::vector<unsigned char> out(3 * 3);
    ASSERT_EQ(ConvertUsb2YuvRect(f.g, f.data(), f.size(), out.data(), 0, 0, 2, 0, true), 0);
    // R = Y + 1.14 V, G = Y - 0.395 U - 0.581 V, B = Y + 2.032 U; the lone last column pairs
    // with the column before it.
    const std::vector<unsigned char> pixel = {59, 79, 157};
    EXPECT_EQ(std::vector<unsigned char>(out.begin(), out.begin() + 3), pixel);
    EXPECT_EQ(std::vector<unsigned char>(out.begin() + 3, out.begin() + 6), pixel);
    EXPECT_EQ(std::vector<unsigned char>(out.begin() + 6, out.end()), pixel);
    TestFrame narrow(5, 1, 3, 6, 0, 2, false);
    // In an 8-bit frame the YUV conversion is refused as bad geometry.
    EXPECT_EQ(ConvertUsb2YuvRect(narrow.g, narrow.data(), narrow.size(), out.data(), 0, 0, 2, 0,
                                 false),
              kUsb2ConvertBadGeometry);  // YUV needs 16-bit words
}

// ---- the adapter's dispatch ------------------------------------------------------------------

class ConvertingAdapter : public CQVMSdkLib {
public:
    // Exposes the adapter's protected scan mode, two-tap flag, read index, ring slots and transfer
    // buffer, so the dispatch tests can set them directly.
    ConvertingAdapter() {
        m_bInterlace = 0;
        AllocFrameBuffers(12, 2, 8, 6, 1, 4, 3);  // 3 slots of 2 x 1024 bytes
    }
    void SetScanMode(int mode) { m_nScanMode = mode; }
    void SetTwoTap(int on) { m_bTwoTap = on; }
    int ReadIndex() const { return m_Capture.readIndex.load(); }
    void SetReadIndex(int i) { m_Capture.readIndex.store(i); }
    unsigned char* Slot(int i) { return m_Ring[i].data; }
    unsigned char* Transfer() { return m_pTransferBuffer; }
};

TEST(Usb2Dispatch, UnknownScanModeCopiesNothingAndStillStepsTheReadIndex) {
    ConvertingAdapter a;
    // With the sources filled with 0x5A, any copy would change the 0xCC output.
    std::memset(a.Slot(1), 0x5A, 12 * 6);
    std::memset(a.Slot(2), 0x5A, 12 * 6);
    std::memset(a.Transfer(), 0x5A, 12 * 6);
    std::vector<unsigned char> out(8 * 4 * 3, 0xCC), untouched = out;
    a.SetReadIndex(1);
    a.SetScanMode(2);
    // Scan mode 2 is not handled: nothing is written, yet the read index still moves from 1 to 2.
    EXPECT_EQ(a.ConvertFrame(a.Slot(1), out.data(), 0, 0, 1), 0);
    EXPECT_EQ(a.ReadIndex(), 2);
    EXPECT_EQ(out, untouched);
    EXPECT_EQ(a.GetImage(out.data(), 1, 0, 0), 0);  // 24-bit: nothing either
    // Index 2 plus one wraps to 0 with three slots.
    EXPECT_EQ(a.ReadIndex(), 0);
    EXPECT_EQ(out, untouched);
    EXPECT_EQ(a.GetLastImage(out.data(), 0, 0, 1), 0);  // the transfer buffer: no index step
    EXPECT_EQ(a.ReadIndex(), 0);
    EXPECT_EQ(out, untouched);
    a.SetReadIndex(1);

    a.SetScanMode(1);
    // Scan mode 1 converts progressive frames, and each GetImage steps the index once.
    EXPECT_EQ(a.GetImage(out.data(), 0, 0, 1), 0);
    EXPECT_EQ(a.ReadIndex(), 2);
    EXPECT_EQ(a.GetImage(out.data(), 0, 0, 1), 0);
    EXPECT_EQ(a.ReadIndex(), 0);  // wraps at the ring count
    EXPECT_EQ(a.GetImage(out.data(), 1, 0, 0), 0);  // 24-bit from a progressive frame
    EXPECT_EQ(a.GetImage(nullptr, 0, 0, 1), USB2_NO_BUFFER);
}

// Reading the transfer buffer twice must give the same picture, so the unfold has to go to the
// output and leave the frame as it arrived.
TEST(Usb2Dispatch, TwoTapFrameReadTwiceIsUnfoldedOnce) {
    ConvertingAdapter a;
    a.SetTwoTap(1);
    unsigned char* frame = a.Transfer();
    // Each byte holds its own index, so line L, sample i is 12 * L + i.
    for (int i = 0; i < 12 * 6; ++i) frame[i] = static_cast<unsigned char>(i);
    std::vector<unsigned char> before(frame, frame + 12 * 6);
    std::vector<unsigned char> first(8 * 4), second(8 * 4);
    ASSERT_EQ(a.GetLastImage(first.data(), 0, 0, 1), 0);
    ASSERT_EQ(a.GetLastImage(second.data(), 0, 0, 1), 0);
    EXPECT_EQ(first, second);
    EXPECT_EQ(std::vector<unsigned char>(frame, frame + 12 * 6), before);
    // Row 0 is line 1 from sample 2: 14..21 unfolded.
    EXPECT_EQ(std::vector<unsigned char>(first.begin(), first.begin() + 8),
              (std::vector<unsigned char>{14, 16, 18, 20, 21, 19, 17, 15}));
    std::vector<unsigned char> rgb1(8 * 4 * 3), rgb2(8 * 4 * 3);
    ASSERT_EQ(a.GetLastImage(rgb1.data(), 0, 0, 0), 0);
    ASSERT_EQ(a.GetLastImage(rgb2.data(), 0, 0, 0), 0);
    EXPECT_EQ(rgb1, rgb2);
    // Byte 3 is pixel 1's blue, the grey of the second unfolded sample, 16.
    EXPECT_EQ(rgb1[3], 16);  // grey of the unfolded row
    EXPECT_EQ(std::vector<unsigned char>(frame, frame + 12 * 6), before);
}

TEST(Usb2Dispatch, LineTagsAndChecksumOfTheAdapter) {
    ConvertingAdapter a;
    unsigned char* frame = a.Transfer();
    // Samples 0..9 hold line + i, and sample 10, at offset + width, holds the low byte of their
    // sum, as TestFrame::Checksum would write it.
    for (int line = 0; line < 6; ++line) {
        unsigned sum = 0;
        for (int i = 0; i < 10; ++i) sum += frame[line * 12 + i] = static_cast<unsigned char>(line + i);
        frame[line * 12 + 10] = static_cast<unsigned char>(sum);
    }
    a.m_nLineTagOffset = 3;
    std::vector<unsigned char> out(8 * 4);
    ASSERT_EQ(a.GetLastImage(out.data(), 0, 0, 1), 0);
    EXPECT_EQ(a.GetLineChecksumOk(), 1);
    EXPECT_EQ(a.GetLineTags(), (std::vector<unsigned short>{6, 7, 8, 9}));
    frame[2 * 12 + 10] ^= 0xFF;
    ASSERT_EQ(a.GetLastImage(out.data(), 0, 0, 1), 0);
    EXPECT_EQ(a.GetLineChecksumOk(), 0);
}

}  // namespace
