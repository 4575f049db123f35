// How a simulated T2 head's sensor sends its picture: in the readout order of its orientation
// code (the adapter's frame copy undoes it) and with the colour-filter phase the camera type's
// default Bayer setting expects once the copy has undone it.
#pragma once

namespace dv::sim {

struct SimFx3Readout {
    bool reversedRows = false;     // orientation codes 3 and 4: the picture's last row first
    bool mirroredColumns = false;  // orientation codes 2 and 4: each row's last pixel first
    int bayerPhase = 0;            // -1 monochrome
};

SimFx3Readout SimFx3ReadoutOf(int type);

}  // namespace dv::sim
