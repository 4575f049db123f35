/*
 * Each rule takes the enable state by value and returns the new one, so no state is held here.
 */
#include "settings/ShadingControls.h"

namespace dv::shading {

Enables AfterShadingClick(Enables e, bool on, bool inCameraTicked) {
    e.inCameraBox = !on;
    e.buttons = !on;
    e.levels = !on && inCameraTicked;
    return e;
}

Enables AfterRawClick(Enables e, bool on, bool inCameraSupported, bool inCameraTicked) {
    // RAW on first applies the shading-off rule. For example, with on, an unsupported in-camera
    // feature and the box ticked, the result is shadingBox false, buttons false, inCameraBox true
    // and levels true.
    if (on) e = AfterShadingClick(e, false, inCameraTicked);
    e.shadingBox = !on;
    e.buttons = !on;
    if (inCameraSupported) e.inCameraBox = !on;
    return e;
}

Enables Arranged(bool raw, bool shading, bool levelsEnabled) {
    Enables e;
    e.levels = levelsEnabled;
    // RAW clears all four flags, including levels, so it overrides levelsEnabled.
    if (raw) e = Enables{false, false, false, false};
    if (shading) {
        e.inCameraBox = false;
        e.levels = false;
        e.buttons = false;
    }
    return e;
}

RequestRecord AfterRequest(RequestRecord record, Request request) {
    record.request = request;
    if (request == kRegisterDark || request == kRegisterBright) record.registered = 1;
    return record;
}

}  // namespace dv::shading
