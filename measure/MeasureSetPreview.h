// The sample drawing of the measurement settings dialog: for the page shown, a line with its
// value text, a cross line, a grid, a scale bar, sight circles or counting marks, each in the
// current settings.
#pragma once

class CDibImage;
struct SCALEPARAM;

// Pages of the measurement settings dialog, in tab order.
enum MeasureSetTab { kTabMeasure, kTabCrossLine, kTabGrid, kTabScale, kTabCircle, kTabCounter, kMeasureSetTabs };

// Clears `picture` (with its own DC) to black and draws the sample of `tab`; the Scale page takes
// the style of `entry`. Without an entry on the Scale page the picture is left as it was and the
// result is false.
bool DrawMeasurePreview(CDibImage& picture, int tab, const SCALEPARAM* entry);
