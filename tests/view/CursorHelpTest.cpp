// Status pane 0 over the picture: which left- and right-button texts show in each state.
#include <gtest/gtest.h>

#include "measure/MeasureBase.h"
#include "res/ids_view.h"
#include "view/CursorHelp.h"

using namespace dv::view;

TEST(CursorHelp, TextsPerMode) {
    struct Case {
        const char* what;
        CursorHelpState state;
        UINT left, right;
    } cases[] = {
        {"drawing a line", {1, kKindLengthLine, false, true, true}, IDS_VIEW_HELP_LEFT_DRAW, IDS_VIEW_HELP_RIGHT_NONE},
        {"drawing a polygon", {1, kKindAreaLine, true, true, true}, IDS_VIEW_HELP_LEFT_DRAW, IDS_VIEW_HELP_RIGHT_FINISH},
        {"editing", {2, -1, true, true, true}, 0, IDS_VIEW_HELP_RIGHT_EDIT_END},
        {"placing a profile", {0, -1, true, true, false}, IDS_VIEW_HELP_LEFT_PROFILE, IDS_VIEW_HELP_RIGHT_NONE2},
        {"zoomed beyond the control", {0, -1, false, true, true}, IDS_VIEW_HELP_LEFT_PAN, IDS_VIEW_HELP_RIGHT_EDIT},
        {"idle", {0, -1, false, false, false}, IDS_VIEW_HELP_LEFT_NONE, IDS_VIEW_HELP_RIGHT_NONE2},
        {"colour pick", {3, -1, false, false, true}, IDS_VIEW_HELP_LEFT_NONE, IDS_VIEW_HELP_RIGHT_EDIT},
    };
    // Each state is checked for both texts, and the case name goes into every failure message, so
    // a mismatch shows which state and which side failed.
    for (const Case& c : cases) {
        const CursorHelpIds ids = CursorHelpTexts(c.state);
        EXPECT_EQ(ids.left, c.left) << c.what;
        EXPECT_EQ(ids.right, c.right) << c.what;
    }
}

TEST(CursorHelp, PanningOnlyWhenTheZoomedPictureExceedsTheControlByMoreThan16) {
    // At zoom 0 (fitted) this reports no panning, even though 640 x 480 is far larger than the 100
    // x 100 control.
    EXPECT_FALSE(PictureExceedsControl(0, 4.0, 640, 480, 100, 100)) << "fit";
    // The margin is strict: 316 - 300 = 16 is not enough, while 317 on the next line gives 17 and
    // pans.
    EXPECT_FALSE(PictureExceedsControl(100, 1.0, 316, 240, 300, 240)) << "16 wider";
    EXPECT_TRUE(PictureExceedsControl(100, 1.0, 317, 240, 300, 240)) << "17 wider";
    // At 2.0, 130 rows become 260, which is 20 over 240, so the height alone triggers panning.
    EXPECT_TRUE(PictureExceedsControl(200, 2.0, 160, 130, 320, 240)) << "20 taller";
}
