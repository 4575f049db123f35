// Conversions of a USB 2.0 camera frame (a ring slot or the transfer buffer) into a picture: the
// raw picture the image window copies for every frame (8 or 16 bits per sample, rows packed), the
// interlaced raw copy of the video converters, the two-tap unfold of the two-tap CCD, and the
// 24-bit pictures (grey, Bayer with white balance, YUV 4:2:2) the adapter also offers.
//
// A frame is frameLines lines of lineLength samples (one byte, or a 16-bit word low byte first);
// the picture lies at lines firstLine.. and samples lineOffset.. of each line, and every line
// carries a check sample right after its first lineOffset + pictureWidth samples: the low 8 bits
// of their sum. Every function is told how many bytes the frame buffer holds and refuses a
// geometry that would read past them.
#pragma once
#include <cstddef>
#include <cstdint>

// How a sample lies in a 16-bit word (low byte first in memory).
enum class Usb2SampleLayout {
    Plain,      // the word is the value
    TenBit,     // first byte the 8 most significant bits, bits 0-1 of the second the 2 least
    TwelveBit,  // first byte the 8 most significant bits, bits 0-3 of the second the 4 least
};

inline int ConvertUsb2Sample(Usb2SampleLayout layout, unsigned word) {
    const unsigned low = word & 0xFF, high = (word >> 8) & 0xFF;
    switch (layout) {
    case Usb2SampleLayout::TenBit: return static_cast<int>((low << 2) + (high & 3));
    case Usb2SampleLayout::TwelveBit: return static_cast<int>((low << 4) + (high & 0x0F));
    default: return static_cast<int>(word & 0xFFFF);
    }
}

// Geometry of one frame as the adapter allocated it.
struct Usb2FrameGeometry {
    int lineLength;    // samples per line, blanking included
    int lineOffset;    // first picture sample of a line
    int pictureWidth;  // picture samples per line
    int frameLines;    // lines per frame
    int firstLine;     // first picture line
    int pictureLines;  // picture rows (both fields of an interlaced frame)
    int fieldTotal;    // interlaced: the second field starts fieldTotal - 1 lines after the first
    int fieldStart;    // interlaced: frame line of the first field's first row
    int fieldLines;    // interlaced: rows per field
    bool sixteenBit;
    Usb2SampleLayout layout;
};

// Results (the adapter's codes).
constexpr int kUsb2ConvertOk = 0;
constexpr int kUsb2ConvertBadGeometry = 3;  // the picture does not lie inside the frame buffer
constexpr int kUsb2ConvertBadRect = 5;
constexpr int kUsb2ConvertNoBuffer = 14;

// The two-tap unfold keeps one line in a buffer of this many samples; wider pictures are refused.
constexpr int kTwoTapMaxWidth = 4096;

// Where the raw copy records its line tags and the outcome of the line checks.
struct Usb2LineCheck {
    unsigned short* tags = nullptr;  // one per picture line, or null
    int tagCount = 0;
    int tagOffset = 0;       // sample within the picture part of a line
    int checksumOk = 0;      // out: 1 when every picture line passed its check
};

// Progressive raw copy: picture rows packed, 1 or 2 bytes per sample; 16-bit words through the
// sample layout. twoTap: each row is first unfolded (mirrored: the unfold mirrored) into a line
// buffer; the frame itself is never rewritten. 0, 3 or 14.
int CopyUsb2RawFrame(const Usb2FrameGeometry& g, const unsigned char* frame, size_t frameBytes,
                     void* destination, Usb2LineCheck* check, bool twoTap = false,
                     bool mirrored = false);

// Interlaced raw copy: output row 2k from frame line fieldStart + k, row 2k + 1 from
// fieldStart + k + fieldTotal - 1, samples unconverted. 0, 3 or 14.
int DeinterlaceUsb2Raw(const Usb2FrameGeometry& g, const unsigned char* frame, size_t frameBytes,
                       void* destination);

// Two-tap unfold of the picture samples of one line (8-bit or 16-bit samples): even samples to
// the front, odd samples from the back (mirrored: the other way round); an odd width leaves the
// middle position 0. Widths above kTwoTapMaxWidth are refused (false).
bool UnfoldTwoTapLine(const unsigned char* source, unsigned char* target, int width,
                      bool sixteenBit, bool mirrored);
// The same in place over every picture line of a frame. 0, 3 or 14.
int UnfoldUsb2TwoTapFrame(const Usb2FrameGeometry& g, unsigned char* frame, size_t frameBytes,
                          bool mirrored);

// Whether the rectangle is a valid conversion rectangle of the frame: width 1..lineLength,
// height 1..frameLines (the adapter's check), and inside the picture.
int CheckUsb2Rect(const Usb2FrameGeometry& g, int left, int top, int right, int bottom);

// Parameter block of the Bayer helpers.
struct Usb2BayerJob {
    int lineOffset, pictureWidth, lineLength, firstLine, pictureLines, frameLines;
    int bayerStart;  // 0..3: bit 1 the first column is odd, bit 0 the first row is odd
    const unsigned char* source;
    size_t sourceBytes;
    unsigned char* destination;  // pictureWidth x pictureLines x 3, blue green red
    double redGain, greenGain, blueGain;
    int skipMode;
    int colourVariant;
    int left, top, right, bottom;
};

// Colour of picture site (x, y) under a Bayer start: 0 red, 1 green, 2 blue (the simulated
// camera's convention: red where the shifted column and row are both even).
int BayerSiteColour(int x, int y, int bayerStart);

// White-balance gains over the rectangle: gains[0] red = green average / red average, gains[1]
// green = 1.0, gains[2] blue = green average / blue average (1.0 for a colour that is absent or
// black). The 16-bit variant reads each word with the 10-bit layout. 0, 3 or 14.
int MeasureBayerBalance8(const Usb2BayerJob& p, double gains[3]);
int MeasureBayerBalance16(const Usb2BayerJob& p, double gains[3]);

// Demosaicing into 24-bit output for rows 2 .. lines - 3 and columns 2 .. width - 3 (a two-pixel
// border stays as it was), red and blue times their gains in fixed point (gain x 128). 0, 3, 14.
int DemosaicBayer8(const Usb2BayerJob& p);
int DemosaicBayer16(const Usb2BayerJob& p);

// Grey 24-bit output of a rectangle (16-bit frames: the first byte of each word), rows packed,
// rect width x 3 bytes each. interlaced: rows alternately from the two fields. 0, 3, 5 or 14.
int ConvertUsb2GreyRect(const Usb2FrameGeometry& g, const unsigned char* frame, size_t frameBytes,
                        unsigned char* destination, int left, int top, int right, int bottom,
                        bool interlaced);

// YUV 4:2:2 words (luma low byte, chroma high byte) of a rectangle to 24-bit output.
// interlaced (video converter): rows alternately from the two fields, V in even words, U in odd,
// R = Y + 1.14 V, G = Y - 0.395 U - 0.581 V, B = Y + 2.032 U. Otherwise progressive rows, U in
// even words, V in odd, Y' = 1.164 (Y - 16), R = Y' + 1.596 V, G = Y' - 0.391 U - 0.813 V,
// B = Y' + 2.018 U. U and V are the byte minus 128; a chroma pair is the words of an even and
// the next odd picture column; a last lone column takes its missing chroma from the column
// before it. 0, 3, 5 or 14.
int ConvertUsb2YuvRect(const Usb2FrameGeometry& g, const unsigned char* frame, size_t frameBytes,
                       unsigned char* destination, int left, int top, int right, int bottom,
                       bool interlaced);
