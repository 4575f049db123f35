#include "sim/SimFx3Readout.h"

namespace dv::sim {
namespace {

struct ReadoutRow {
    int type;
    int orientation;  // the head's readout orientation code: 1 as read, 2 mirrored, 3 flipped, 4 both
    int bayerPhase;   // of the upright picture
};

// The heads whose sensor is not read top-down and left to right in phase 0. Type 22's phase is
// that of the heads below version 0x1313, which the simulated FPGA's version registers (0)
// report.
constexpr ReadoutRow kReadouts[] = {
    {18, 0, 2},  // Aptina MT9F001
    {22, 0, 2},  // IMX178
    {25, 0, 3},  // four-output CCD of product id 0x30C0
    {28, 4, 2},  // IMX265
    {34, 4, 3},  // frame-timed CMOS of product id 0x32B0
    {35, 4, 3},  // IMX536
};

// Line-sensor types and unknown ids send monochrome frames.
bool Monochrome(int type) { return (type >= 38 && type <= 41) || type == 0; }

}  // namespace

SimFx3Readout SimFx3ReadoutOf(int type) {
    SimFx3Readout readout;
    if (Monochrome(type)) {
        readout.bayerPhase = -1;
        return readout;
    }
    for (const ReadoutRow& row : kReadouts) {
        if (row.type != type) continue;
        readout.reversedRows = row.orientation == 3 || row.orientation == 4;
        readout.mirroredColumns = row.orientation == 2 || row.orientation == 4;
        readout.bayerPhase = row.bayerPhase;
    }
    return readout;
}

}  // namespace dv::sim
