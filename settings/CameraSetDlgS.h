// CCameraSetDlgS (template 115): the compact camera settings popup of the control panel's camera
// label (right click). Device, colour mode, output size and subsampling; every choice goes into the
// camera record at once (and into the linked camera's, the device excepted) and restarts the
// camera. It closes when the cursor leaves it or on a right click.
#pragma once
#include <windows.h>

#include "measure/ToolPopupDlg.h"
#include "settings/CameraSetDlg.h"

class CCameraSetDlgS : public CToolPopupDlg {
public:
    static constexpr UINT IDD = 115;
    explicit CCameraSetDlgS(CWnd* parent = nullptr);

    OutputSizeEntry m_SizeList[kMaxOutputSizes] = {};  // an entry missing a value reads 0 there
    int m_nSizeCount = 0;
    int m_nSelectedSize = 0;
    int m_nCamera = 0;
    CComboBox m_cbColor, m_cbSize, m_cbSubsample, m_cbDevice;

    // As the dialog's, but without fixed or DirectShow lists: the default entry only when the
    // model key itself does not open, every type's sub-keys read, the subsampling word untouched.
    int LoadSizeList();
    int SaveSizeList();

    void DoDataExchange(CDataExchange* dx) override;
    BOOL OnInitDialog() override;

    void OnSelectDevice();
    void OnSelectColor();
    void OnSelectSize();
    void OnSelectSubsample();

protected:
    void OnTimer(UINT_PTR id) override;
    void OnDestroy() override;

private:
    CCameraUnit& Camera() const;
    bool HasNoMono16() const;
    void FillColorList(CCameraUnit& camera);
    void FillSizeList(CCameraUnit& camera);
    void FillSubsampleList(CCameraUnit& camera);
    // The same words into the linked camera's record, then the restart.
    void Linked(void (*copy)(const CCameraUnit& from, CCameraUnit& to));
    bool CursorInDroppedList(const CComboBox& list, POINT cursor) const;

    DECLARE_MESSAGE_MAP()
};
