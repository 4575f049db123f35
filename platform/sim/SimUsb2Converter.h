// The simulated analogue video converter (types 101 and 102) behind the USB 2.0 camera driver:
// a video decoder with 256 8-bit registers (command 4 [register, value], command 12 [register]
// answering in byte 0), a status register 0x88 that reports the standard it detects (bit 7 and
// the standard code - 1), and two-field interlaced frames of the geometry whose transfer size the
// adapter announced (command 9). The picture is the moving test chart in YUV 4:2:2 (16-bit
// words: luma low byte, chroma high byte, U in even and V in odd columns) or luma alone in 8-bit
// transfers; the selected input shows as input + 1 white blocks at the picture's bottom left.
#pragma once
#include <array>
#include <mutex>
#include <vector>

#include "sim/SimUsb2Camera.h"

namespace dv::sim {

// The frame of a video standard as the converter sends it: the picture samples start lineOffset
// samples into each line of lineLength; the first field's rows lie on the lines from fieldStart
// on, the second field's fieldTotal - 1 lines further.
struct SimConverterGeometry {
    int lineOffset, pictureWidth, lineLength, fieldStart, fieldLines, fieldTotal;
};

class SimUsb2Converter final : public SimUsb2Family {
public:
    static constexpr int kStandardCodes = 8;
    // The converter's own frame of a standard code 0..7 (the adapter keeps a table of its own).
    static const SimConverterGeometry& Geometry(int code);

    static constexpr int kStatusRegister = 0x88;
    static constexpr int kResetRegister = 0x7F;
    // The blocks that show the input: side, gap and distance from the picture's left and bottom.
    static constexpr int kInputBlock = 16;
    static constexpr int kInputBlockGap = 8;
    static constexpr int kInputMargin = 8;

    SimUsb2Converter();

    bool Command(const SimPacket& p, SimPacket& value, bool& answers) override;
    bool ReadoutFor(DWORD transferBytes, SimReadout* readout) override;
    bool Render(bool sixteenBit, uint32_t frame, int brightness, unsigned char* out, size_t size) override;
    int FamilyRegister(int address) const override { return DecoderRegister(address); }
    std::vector<SimRegisterWrite> FamilyWrites() const override;

    // Test side.
    int DecoderRegister(int reg) const;
    void SetDecoderRegister(int reg, int value);  // also read-only ones
    // A status the decoder reports whatever it detects; -1 returns to the detected one.
    void ForceStatus(int status);
    int Resets() const;      // writes of 0 to register 0x7F
    int Input() const;       // 0..5 from registers 0x00 and 0x20
    int GeometryCode() const;  // the standard code of the frames sent, -1 before command 9

private:
    int StatusLocked() const;
    int InputLocked() const;

    mutable std::mutex m_lock;  // everything below
    std::array<unsigned char, 256> m_registers{};
    int m_forcedStatus = -1;
    int m_resets = 0;
    int m_code = -1;
    std::vector<SimRegisterWrite> m_writes;  // decoder register writes in order
};

}  // namespace dv::sim
