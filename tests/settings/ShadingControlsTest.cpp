// The shading correction part's enable rules and request codes.
#include <gtest/gtest.h>

#include "settings/ShadingControls.h"

namespace {

namespace s = dv::shading;

// Checks all four flags in the order shadingBox, buttons, inCameraBox, levels.
void ExpectEnables(const s::Enables& e, bool shadingBox, bool buttons, bool inCameraBox, bool levels) {
    EXPECT_EQ(e.shadingBox, shadingBox);
    EXPECT_EQ(e.buttons, buttons);
    EXPECT_EQ(e.inCameraBox, inCameraBox);
    EXPECT_EQ(e.levels, levels);
}

// A shading click leaves only the shading box on. Raw on turns the shading box, buttons and
// in-camera box off, and raw off turns all three back on.
TEST(ShadingControls, RawOnDisablesTheShadingControlsButKeepsTheLevels) {
    s::Enables e = s::AfterShadingClick(s::Enables{}, true, true);
    ExpectEnables(e, true, false, false, false);
    e = s::AfterRawClick(e, true, true, true);
    ExpectEnables(e, false, false, false, true);  // the levels as the shading handler left them
    e = s::AfterRawClick(e, false, true, true);
    ExpectEnables(e, true, true, true, true);
}

// When the third argument is false, inCameraBox stays true through both raw states.
TEST(ShadingControls, WithoutInCameraCorrectionRawLeavesItsBoxAlone) {
    s::Enables e = s::AfterRawClick(s::Enables{}, true, false, false);
    ExpectEnables(e, false, false, true, false);
    e = s::AfterRawClick(e, false, false, false);
    ExpectEnables(e, true, true, true, false);
}

// Setting the first flag turns everything off, and the second keeps only the shading box on.
TEST(ShadingControls, ArrangementDisables) {
    ExpectEnables(s::Arranged(false, false, true), true, true, true, true);
    ExpectEnables(s::Arranged(true, false, true), false, false, false, false);
    ExpectEnables(s::Arranged(false, true, true), true, false, false, false);
}

// request keeps the last code given. registered is set by either register code and stays set after
// kSave, while kLoad alone leaves it at 0.
TEST(ShadingControls, RequestsStayInTheRecord) {
    s::RequestRecord r;
    r = s::AfterRequest(r, s::kRegisterDark);
    r = s::AfterRequest(r, s::kRegisterDark);
    EXPECT_EQ(r.request, 1);
    EXPECT_EQ(r.registered, 1);
    r = s::AfterRequest(r, s::kSave);
    EXPECT_EQ(r.request, 3);
    EXPECT_EQ(r.registered, 1) << "nothing clears it";
    EXPECT_EQ(s::AfterRequest({}, s::kLoad).registered, 0);
    EXPECT_EQ(s::AfterRequest({}, s::kRegisterBright).registered, 1);
}

}  // namespace
