// The analogue video converter adapters: CZorvikSdk (type 101) programs the converter's video
// decoder through its registers, CZorvikBoreSdk (type 102) is the variant whose decoder settings
// are fixed (its decoder writes send nothing and answer 1). Both take the number of frame-ring
// slots at construction and a video standard code (0..7, the output size) at selection, and
// stream two-field interlaced frames (scan mode 3) that the adapter base weaves into pictures.
//
// Every selection copies the decoder register table from the class's constant table and resets
// the decoder (register 0x7F = 0). Decoder registers outside the table's readable or writable set
// are refused without an exchange.
#pragma once
#include <array>
#include <cstdint>

#include "camera/usb2/QVMSdkLib.h"

// One entry of the decoder register table, indexed by the decoder register number.
struct DecoderRegisterEntry {
    uint8_t reg;
    uint8_t defaultValue;  // kept for reference; the adapter never writes it
    uint8_t readable;
    uint8_t writable;
};
static_assert(sizeof(DecoderRegisterEntry) == 4, "a decoder table entry is 4 bytes");

using DecoderRegisterTable = std::array<DecoderRegisterEntry, 256>;

// The constant decoder table both converter classes copy at every selection.
const DecoderRegisterTable& ZorvikDecoderDefaults();

// Frame geometry of a video standard code: the output size and the interlaced frame layout.
struct ZorvikGeometry {
    int width, height;   // output size
    int lineOffset;      // first picture sample of a line
    int pictureWidth;
    int lineLength;      // samples per line
    int fieldStart;      // frame line of the first field's first row
    int fieldLines;      // rows per field
    int fieldTotal;      // the second field starts fieldTotal - 1 lines after the first
};

// The record of a standard code 0..7; any other code gives code 2's (720 x 480).
const ZorvikGeometry& ZorvikGeometryOf(int code);

// Decoder registers the adapters use.
enum ZorvikDecoderRegister : int {
    DECODER_INPUT = 0x00,
    DECODER_BRIGHTNESS = 0x09,
    DECODER_SATURATION = 0x0A,
    DECODER_HUE = 0x0B,
    DECODER_CONTRAST = 0x0C,
    DECODER_OUTPUT_FORMAT = 0x0D,  // bit 7: square-pixel sampling
    DECODER_INPUT_2 = 0x20,        // low two bits
    DECODER_STANDARD = 0x28,       // 0 automatic, else the standard code
    DECODER_RESET = 0x7F,          // written 0
    DECODER_STATUS = 0x88,         // bit 7 detected, low four bits the standard code - 1
};

// What both converters share: the decoder table, the interlaced geometry and the raw decoder
// exchanges.
class CZorvikConverter : public CQVMSdkLib {
public:
    int GetRingCount() const { return m_nBufferCount; }
    const DecoderRegisterTable& DecoderTable() const { return m_DecoderTable; }

    // Interlaced geometry: window 0, 0, width x 2 lines per field, then the frame buffers of
    // the adapter's ring count. 0 or the frame buffers' code.
    int SetGeometry(int lineLength, int lineOffset, int width, int fieldTotal, int start,
                    int linesPerField);

protected:
    // The per-model constructor's steps: driver base name, probe, second pair, ring count.
    void InitConverter(int type, int ringCount);
    // SetGeometry with the record of a standard code.
    int SetGeometryOf(int code);
    // Command 12 [register] with the value in byte 0 of the second reply (0 on failure), and
    // command 4 [register, value]; 1 on success, without a table check.
    int ExchangeDecoderRead(int reg, unsigned char* value);
    int SendDecoderWrite(int reg, int value);

    DecoderRegisterTable m_DecoderTable{};
};

class CZorvikSdk : public CZorvikConverter {
public:
    static constexpr int kInputCount = 6;
    static constexpr int kSamplingSquare = 1;
    static constexpr int kSamplingBt601 = 0;

    explicit CZorvikSdk(int ringCount);
    ~CZorvikSdk() override;

    // Opens the device, initialises it, reloads the decoder table with a reset, and sets the
    // geometry of the standard code. 0, 22 (device number) or the frame buffers' code.
    int SelectDevice(int deviceNumber, int videoStandard = 0) override;
    // Copies the constant table into the adapter's and resets the decoder; 1 when the reset
    // was sent.
    int LoadDecoderDefaults();

    // One decoder register (command 12 [register] / command 4 [register, value]); 1 on success.
    // A register the table does not allow gives 0 (the read value 0) without an exchange.
    int ReadDecoderRegister(int reg, unsigned char* value);
    int WriteDecoderRegister(int reg, int value);

    int SetBrightness(int value) override;
    int SetContrast(int value) override;
    int SetHue(int value) override;
    int SetSaturation(int value) override;
    int GetBrightness(unsigned char* value);
    int GetContrast(unsigned char* value);
    int GetHue(unsigned char* value);
    int GetSaturation(unsigned char* value);

    // Input 0..5 through registers 0x00 and 0x20; other inputs give 0 and write nothing.
    int SetInput(int input);
    int GetInput();
    // Video format 0 NTSC, 1 PAL, 2 PAL-M, 3 SECAM (above 3: automatic); written as the
    // standard code of the sampling mode.
    int SetVideoFormat(int format) override;
    int GetVideoFormat();
    // Sampling 1 square pixel, 0 BT.601: register 0x0D bit 7 and the standard code.
    int SetSquarePixel(int mode) override;
    int GetSquarePixel();

    // State for tests.
    int GetStoredVideoFormat() const { return m_nVideoFormat; }
    int GetSamplingMode() const { return m_nSampling; }

private:
    int StandardCode(int format, int sampling) const;

    int m_nVideoFormat = 0;
    int m_nSampling = kSamplingSquare;
};

class CZorvikBoreSdk : public CZorvikConverter {
public:
    explicit CZorvikBoreSdk(int ringCount);
    ~CZorvikBoreSdk() override;

    // Flag set: code 3's geometry (720 x 470); clear: code 2's (720 x 480). 0, 22 or the frame
    // buffers' code.
    int SelectDevice(int deviceNumber, int flag = 0) override;

    // The decoder settings are fixed: every decoder write sends nothing and answers 1.
    int WriteDecoderRegister(int reg, int value);
    int SetBrightness(int value) override;
    int SetContrast(int value) override;
    int SetHue(int value) override;
    int SetSaturation(int value) override;
    // Reads register 0x0D (no table check) and hands the changed bit 7 to the decoder write;
    // 1 when the read succeeded.
    int SetSquarePixel(int mode) override;
};
