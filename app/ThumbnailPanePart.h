// The thumbnail pane as the main dialog holds it: CThumbnailDlg behind the main dialog's face.
#pragma once
#include "app/MainDlgParts.h"
#include "view/ThumbnailDlg.h"

namespace dv::app {

class CThumbnailPanePart : public IThumbnailPane {
public:
    bool CreateChild(CWnd* parent) override { return m_dlg.CreateChild(parent); }
    HWND Hwnd() const override { return m_dlg.m_hWnd; }
    void SelectItem(int index) override { m_dlg.SelectItem(index); }
    void UpdateScrollRange() override { m_dlg.UpdateScrollRange(); }
    void RefreshThumbnails() override { m_dlg.RefreshThumbnails(); }
    void OnDelete() override { m_dlg.OnDelete(); }

    CThumbnailDlg& Window() { return m_dlg; }

private:
    CThumbnailDlg m_dlg;
};

}  // namespace dv::app
