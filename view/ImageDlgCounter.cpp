// The automatic counter's runs in the image window: the picture of the display slot, the counting
// of measure/AutoCounter, the counter dialog's preview and result, and the counting item.
#include <windows.h>

#include "app/AppTexts.h"
#include "app/MeasureApp.h"
#include "measure/AutoCounter.h"
#include "measure/CounterSetDlg.h"
#include "measure/MeasureItemsLock.h"
#include "res/ids_counter.h"
#include "view/ImageDlg.h"
#include "view/ScopedCriticalSection.h"

namespace {

// The display slot as it is now: copied under the ring lock, so a live camera's workers can go on
// filling the ring while the copy is counted.
bool TakeDisplayPicture(CImageDlg& w, CDibImage& picture) {
    ScopedCriticalSection lock(w.m_csRing);
    const CDibImage& slot = w.DisplayImage();
    return !slot.IsEmpty() && picture.Copy(&slot) == 1;
}

void RunCount(CImageDlg& w, int final, CountMethod method) {
    CDibImage picture;
    if (!TakeDisplayPicture(w, picture)) return;
    CAutoCounter& counter = theApp.m_counter;
    CountView view;
    if (CCounterSetDlg* dlg = theApp.m_pCounterSetDlg) {
        view.preview = &dlg->m_imgPreview;
        view.resultEdit = dlg->m_hWnd ? ::GetDlgItem(dlg->m_hWnd, IDC_COUNTER_RESULT) : nullptr;
    }
    if (CountParticles(picture, method, counter, view) == kCountRefused) {
        wchar_t text[kTextMax];
        AfxMessageBox(LoadText(text, IDS_COUNTER_TOO_SMALL), MB_OK | MB_ICONEXCLAMATION);
        return;
    }
    if (final) {
        const int camera = w.m_nCamera == 1 ? 1 : 0;
        if (CMeasureBase* item = MakeCountItem(counter, camera)) {
            const HWND list = counter.m_pResultList ? counter.m_pResultList->m_hWnd : nullptr;
            ScopedMeasureItemsLock lock;
            theApp.m_workspace.m_chain.AddWithList(item, list);
        }
    }
    // A still picture is drawn again with the new marks; a live one shows them with its next frame.
    if (method == CountMethod::SimilarColour && theApp.m_Camera[w.m_nCamera == 1 ? 1 : 0].m_DisplayMode == 0)
        w.InvalidatePicture();
}

}  // namespace

void CImageDlg::AutoCountByColor(int final) { RunCount(*this, final, CountMethod::SimilarColour); }

void CImageDlg::AutoCountByBrightness(int final) { RunCount(*this, final, CountMethod::BrightnessDifference); }
