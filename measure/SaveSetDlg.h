// The still-save options popup (template 107): automatic names (by time or by prefix and running
// number), measurement data with the picture and how, saving the displayed area, and the file
// type. The options are written when the popup's window is destroyed, however it ended.
#pragma once
#include "app/AppSettings.h"
#include "measure/ToolPopupDlg.h"

// The file type radio chosen (1 BMP, 2 JPEG, 3 TIFF, 4 PNG; 0 none) into the two type settings:
// BMP and JPEG set only the type of 8-bit and colour pictures, TIFF and PNG the 16-bit one too.
void ApplySaveFileType(SaveSettingsBlock& save, int fileType);

class CSaveSetDlg : public CToolPopupDlg {
public:
    enum { IDD = 107 };
    explicit CSaveSetDlg(CWnd* parent = nullptr);

protected:
    BOOL OnInitDialog() override;
    BOOL OnCommand(WPARAM wp, LPARAM lp) override;
    void OnDestroy() override;

private:
    // 2201-2202 follow 2200; 2204 is off while 2212 is ticked; 2205-2207 need 2204 ticked and enabled.
    void UpdateEnabling();
    bool Ticked(int id) const;
    void Enable(int id, bool enable);
    // The 1-based index of the ticked radio among `count` from `first`; 0 when none is.
    int TickedRadio(int first, int count) const;
};
