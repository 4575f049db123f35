// The start-up programmes of the first-line USB 2.0 CMOS and small CMOS models (types 71-77,
// 80, 83, 84) and the seven resolution programmes of type 75, as step data.
#pragma once
#include "camera/usb2/StartupProgram.h"

namespace startup {

Program Program71();        // CModel71Sdk::WriteInitSequence
Program Program72();        // CModel72Sdk::MIR_InitRegister
Program Program73Reset();   // CModel73Sdk::WriteInitSequence up to the chip version read
Program Program73Set(int set);  // CModel73Sdk::InitRegisterSet1..3 (set 1..3)
Program Program74();        // CModel74Sdk::WriteInitSequence
Program Program75();        // CModel75Sdk::WriteInitSequence
Program Program76();        // CModel76Sdk::WriteInitSequence
Program Program77();        // CModel77Sdk::InitSensor
Program Program80();        // CModel80Sdk::WriteInitSequence
Program Program83();        // CModel83Sdk::WriteInitSequence
Program Program84();        // CModel84Sdk::WriteInitSequence

// Type 75's resolution programme of mode 0..6 (without the 0x4708 write and the mirrors, which
// every programme ends with); empty above 6.
Program ResolutionProgram75(int mode);
// Rows of the resolution programmes: the window height that selects a mode, its writes (with
// 0x4708) and the value it leaves in register 0x3703.
struct ResolutionProgramRow {
    int mode;
    int height;
    int writes;
    int width, outHeight;  // output size written to 0x3808-0x380B (0: not written)
    int timing3818;        // 0x3818 at the end
    int isp5000, isp5001;
    int r3010, r3010Late;  // 0x3010 (-1: not written); a second value after 0x3008 = 0x02
    int analog3703;
};
const ResolutionProgramRow* FindResolutionProgramRow(int mode);

}  // namespace startup
