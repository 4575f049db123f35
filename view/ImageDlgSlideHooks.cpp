// The slide show as the image window's mouse and timer reach it: a click's setting and the step of
// timer 1224.
#include "view/ImageDlg.h"

// STANDIN: the slide show is not built yet; its clicks do nothing and its timer has no step. The
// input handlers already leave a click to this call alone while a slide show runs.
int CImageDlg::SlideShowAction(const wchar_t* /*key*/) { return 0; }

// STANDIN: see above.
void CImageDlg::SlideShowStep() {}
