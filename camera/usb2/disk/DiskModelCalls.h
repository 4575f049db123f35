// The per-model methods of the disk-class cameras that the camera record calls by type: gain,
// exposure, colour gains and the model's own register access. Each row names the method of
// the model class that serves the type; a null entry means the type has no such call. The
// 16-bit register accessors, window, mirror, clock and trigger are the adapter's virtual
// operations and are not here.
#pragma once

class CTavrelUSB3Lib;

struct DiskModelCalls {
    int (*setGain)(CTavrelUSB3Lib& camera, int value);
    int (*getGain)(CTavrelUSB3Lib& camera);
    int (*setExposure)(CTavrelUSB3Lib& camera, int value);
    int (*getExposure)(CTavrelUSB3Lib& camera, int* out);  // 1 and out, or 0
    int (*setColorGain)(CTavrelUSB3Lib& camera, int colourRegister, int value);
    int (*readColorGain)(CTavrelUSB3Lib& camera, int colourRegister, int* out);
    int (*readRegister)(CTavrelUSB3Lib& camera, int address, int* out);
    int (*writeRegister)(CTavrelUSB3Lib& camera, int address, int value);
};

// The row of a disk-class type code 2..17, else null.
const DiskModelCalls* FindDiskModelCalls(int type);

// Calls one method of a row: 0 when the camera, the row or the method is missing.
template <class... Params, class... Args>
int CallDiskModel(const DiskModelCalls* calls, int (*DiskModelCalls::*method)(CTavrelUSB3Lib&, Params...),
                  CTavrelUSB3Lib* camera, Args... args) {
    if (!camera || !calls || !(calls->*method)) return 0;
    return (calls->*method)(*camera, args...);
}
