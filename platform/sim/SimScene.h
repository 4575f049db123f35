// The synthetic scene of the simulated cameras: a test chart (grey ramp, colour bars, grid) with
// a disc and a square that move from frame to frame, rendered as the sensor's raw mosaic.
#pragma once
#include <cstddef>
#include <cstdint>

#include "sim/SimUsb2Models.h"

namespace dv::sim {

constexpr int kSimNominalBrightness = 256;

// Scales a scene colour (10-bit red, green, blue) by a brightness in 1/256, clipped to 10 bits.
void ApplySimBrightness(int rgb[3], int brightness);

struct SimFrameFormat {
    SimReadout readout;
    int bitDepth;    // sensor bits per sample
    int bayerPhase;  // -1 monochrome
    SimSampleLayout sampleLayout;
    bool sixteenBit;  // two bytes per sample (else the 8 most significant bits in one byte)
    bool twoTap = false;  // see SimUsb2Model
    bool yuv = false;
    // Light reaching the sensor relative to the nominal exposure and gain, in 1/256: the camera
    // models derive it from their exposure and gain registers (256 = the chart as drawn).
    int brightness = kSimNominalBrightness;
};

// Scene colour of picture pixel (x, y) of a width x height picture in frame `frame`:
// red, green, blue as 10-bit values.
void SimSceneColour(int x, int y, int width, int height, uint32_t frame, int rgb[3]);
// The scene colours of picture row y (width pixels of red, green, blue, 10-bit each): the same
// as SimSceneColour for every x, with the frame's shapes placed once.
// `brightness` as in SimFrameFormat.
void SimSceneRow(int y, int width, int height, uint32_t frame, int* rgbRow,
                 int brightness = kSimNominalBrightness);

// The chart alone, without the moving shapes: what SimSceneRow gives wherever no shape covers the
// row. A camera draws it once per size and mode and then only the shapes per frame.
void SimChartRow(int y, int width, int height, int* rgbRow, int brightness = kSimNominalBrightness);

// A run [x0, x1) of one picture row that a moving shape covers, in one scene colour (brightness
// applied).
struct SimSpan {
    int x0, x1;
    int rgb[3];
};

// The moving disc and square of one frame, placed once.
class SimMovingShapes {
public:
    SimMovingShapes(int width, int height, uint32_t frame, int brightness = kSimNominalBrightness);
    // The rows [FirstRow, EndRow) a shape may cover.
    int FirstRow() const { return m_firstRow; }
    int EndRow() const { return m_endRow; }
    // The runs of row y the shapes cover, clipped to the picture, in drawing order: the square,
    // then the disc over it (where both cover a pixel, the disc shows). Returns 0 to 2.
    int Spans(int y, SimSpan out[2]) const;

private:
    int m_width, m_height;
    int m_discX, m_discY, m_discR;
    int m_squareX, m_squareY, m_squareSide;
    int m_firstRow, m_endRow;
    int m_discRgb[3], m_squareRgb[3];
};

// One frame as the camera sends it: frameLines lines of lineLength samples, blanking 0, the
// mosaic picture in its place, the check sample after line offset + picture width samples of
// every line (low 8 bits of their sum, as words in 16-bit frames), and the frame number as four
// bytes (least significant first) at the start of line 0 when its blanking has room. Fills
// exactly `size` bytes: bytes past the frame are 0, a smaller size cuts the frame.
void RenderSimFrame(const SimFrameFormat& format, uint32_t frame, unsigned char* out, size_t size);

// The frame number a rendered frame carries (0 when line 0 has no room for it).
uint32_t SimFrameNumber(const SimFrameFormat& format, const unsigned char* frame);

// The sample value the sensor gives a scene colour at sensor site (x, y) (phase applied).
int SimMosaicSample(int x, int y, const int rgb[3], int bayerPhase, int bitDepth);

}  // namespace dv::sim
