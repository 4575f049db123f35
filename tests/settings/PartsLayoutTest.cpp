// The host's two-column layout as a table of cases.
#include <gtest/gtest.h>

#include <initializer_list>
#include <string>
#include <tuple>

#include "settings/PartsLayout.h"

namespace {

// One part's input: number indexes the boxes array, width and height are its template size, and
// supported is true unless a case lists false.
struct Part {
    int number, width, height;
    bool supported = true;
};
// The expected top-left corner of a part that the layout shows.
struct Placed {
    int number, x, y;
};

// client and okTop are the layout's inputs, and shift, width and height are the expected
// buttonShift and client size.
struct LayoutCase {
    const char* name;
    std::initializer_list<Part> parts;
    SIZE client;
    int okTop;
    std::initializer_list<Placed> placed;  // every shown part
    int shift, width, height;
};

// In the case that moves the buttons, the left column ends at 200 + 121 = 321 and the right at
// 400, so the shift is 400 - 320 = 80 and the height is 350 + 80 = 430. In the case where the
// width grows, 400 + 300 = 700.
const LayoutCase kCases[] = {
    {"only part 0: top left, template size kept, buttons stay",
     {{0, 300, 150}}, {600, 350}, 320, {{0, 0, 0}}, 0, 600, 350},
    {"neither part 0 nor 2: the right column starts at x 0",
     {{4, 200, 50}, {20, 180, 60}}, {600, 350}, 320, {{4, 0, 0}, {20, 0, 50}}, 0, 600, 350},
    {"parts 0 and 2 of different widths: part 1 at part 0's width, later parts at the wider",
     {{0, 300, 100}, {1, 100, 40}, {2, 350, 100}, {4, 200, 50}}, {600, 350}, 320,
     {{0, 0, 0}, {1, 300, 0}, {2, 0, 100}, {4, 350, 40}}, 0, 600, 350},
    {"tallest column ends at the OK button's top: nothing moves",
     {{0, 300, 200}, {2, 300, 120}}, {600, 350}, 320, {{0, 0, 0}, {2, 0, 200}}, 0, 600, 350},
    {"a column reaching below the OK button moves the buttons and grows the client",
     {{0, 300, 200}, {2, 300, 121}, {5, 250, 400}}, {600, 350}, 320,
     {{0, 0, 0}, {2, 0, 200}, {5, 300, 0}}, 80, 600, 430},
    {"columns wider than the client widen it",
     {{0, 400, 100}, {6, 300, 100}}, {600, 350}, 320, {{0, 0, 0}, {6, 400, 0}}, 0, 700, 350},
    {"unsupported parts are hidden and take no room",
     {{0, 300, 100, false}, {2, 300, 100}, {4, 200, 50, false}, {6, 200, 70}}, {600, 350}, 320,
     {{2, 0, 0}, {6, 300, 0}}, 0, 600, 350},
};

TEST(PartsLayout, PlacesPartsInTwoColumnsAndMovesTheButtonsOnlyWhenNeeded) {
    for (const LayoutCase& c : kCases) {
        // Parts that a case does not list keep PartBox's default value.
        PartBox boxes[kPartCount];
        for (const Part& p : c.parts) boxes[p.number] = PartBox{true, p.supported, p.width, p.height};
        const PartsLayout layout = ComputePartsLayout(boxes, c.client, c.okTop);
        int shown = 0;
        // Counting every shown flag also catches a part that is shown but not listed in placed.
        for (bool s : layout.shown) shown += s;
        EXPECT_EQ(shown, (int)c.placed.size()) << c.name;
        for (const Placed& p : c.placed) {
            EXPECT_TRUE(layout.shown[p.number]) << c.name << ": part " << p.number;
            EXPECT_EQ(layout.position[p.number].x, p.x) << c.name << ": part " << p.number;
            EXPECT_EQ(layout.position[p.number].y, p.y) << c.name << ": part " << p.number;
        }
        EXPECT_EQ(layout.buttonShift, c.shift) << c.name;
        EXPECT_EQ(layout.clientWidth, c.width) << c.name;
        EXPECT_EQ(layout.clientHeight, c.height) << c.name;
    }
}

TEST(PartsLayout, PartsThatWereNotMadeAreSkipped) {
    PartBox boxes[kPartCount];
    // With no object, part 2 must neither show nor push part 3 right, so part 3 starts at x 0.
    boxes[2] = PartBox{false, true, 500, 500};  // no object: its size means nothing
    boxes[3] = PartBox{true, true, 100, 30};
    const PartsLayout layout = ComputePartsLayout(boxes, SIZE{400, 300}, 280);
    EXPECT_FALSE(layout.shown[2]);
    EXPECT_EQ(layout.position[3].x, 0);
    EXPECT_EQ(layout.clientWidth, 400);
    EXPECT_EQ(layout.buttonShift, 0);
}

}  // namespace
