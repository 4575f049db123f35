// The enable rules of the shading correction part: which of its controls may be used for the
// RAW switch, the shading switch and the in-camera correction switch, and the request codes its
// buttons leave in the camera record. Pure, so that the window only applies what they give.
#pragma once

namespace dv::shading {

// The requests of the four buttons: register the dark or the bright reference, save, load.
enum Request { kNoRequest = 0, kRegisterDark = 1, kRegisterBright = 2, kSave = 3, kLoad = 4 };

// Which controls are enabled.
struct Enables {
    bool shadingBox = true;   // 14052
    bool buttons = true;      // 11005, 11008, 11006, 11007
    bool inCameraBox = true;  // 11013
    bool levels = true;       // 11030, 11028, 11029
};

// The shading box clicked to `on`: the buttons and the in-camera box only while it is off, the
// level controls only while it is off and the in-camera box is ticked.
Enables AfterShadingClick(Enables e, bool on, bool inCameraTicked);
// The RAW box clicked to `on`: RAW on first switches shading off (the shading handler runs with
// the box cleared); then the shading box and its buttons, and the in-camera box where the camera
// has in-camera correction, only while RAW is off.
Enables AfterRawClick(Enables e, bool on, bool inCameraSupported, bool inCameraTicked);
// The arrangement's disables for the record's RAW and shading switches (level controls enabled
// where `levelsEnabled` says so, as the in-camera state gives them).
Enables Arranged(bool raw, bool shading, bool levelsEnabled);

// The record fields a button leaves: its request code, and whether a reference was registered.
struct RequestRecord {
    int request = kNoRequest;
    int registered = 0;
};
// A button's request applied to the record's fields: registration sets the flag, nothing clears it.
RequestRecord AfterRequest(RequestRecord record, Request request);

}  // namespace dv::shading
