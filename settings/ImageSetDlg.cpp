#include "settings/ImageSetDlg.h"

#include "app/MeasureApp.h"
#include "settings/ModelRegistry.h"

CImageSetDlg::CImageSetDlg(CWnd* parent) : CDialog(IDD, parent) {}

int CImageSetDlg::LoadFilterSettings() {
    if (m_nCamera < 0 || m_nCamera > 1) return 0;
    return LoadModelRegistryValues(theApp.m_Camera[m_nCamera], GainValueSet::Filter);
}

int CImageSetDlg::SaveFilterSettings() {
    if (m_nCamera < 0 || m_nCamera > 1) return 0;
    return SaveModelRegistryValues(theApp.m_Camera[m_nCamera], GainValueSet::Filter);
}
