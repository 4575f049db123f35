// The slide show as the image window's mouse and timer reach it: a click's setting and the step of
// timer 1224.
#include <cwchar>

#include "view/ImageDlg.h"

// A click on the picture while a show runs: the action the slide-show options give that click.
int CImageDlg::SlideShowAction(const wchar_t* key) {
    const SlideShowSettings& show = App().Show();
    const struct {
        const wchar_t* key;
        int action;
    } clicks[] = {
        {L"Show.Click0", show.Click0},
        {L"Show.Click1", show.Click1},
        {L"Show.Click2", show.Click2},
        {L"Show.Click3", show.Click3},
    };
    for (const auto& click : clicks) {
        if (std::wcscmp(click.key, key) != 0) continue;
        SlideShowAction(click.action);
        return 1;
    }
    return 0;
}

void CImageDlg::SlideShowStep() {
    if (App().SlideDir() > 0)
        SlideShowNext(1);
    else if (App().SlideDir() < 0)
        SlideShowPrev(1);
}
