// CImageSetDlgCnv (template 136): the image settings of the video converter (types 101 and 102):
// input channel, video format, sampling, the decoder's brightness, contrast, hue and saturation,
// and the software sharpness and gamma. Every change takes effect at once; Cancel puts back the
// channel and the decoder values read at opening (the opener puts back the record's words).
#pragma once
#include <windows.h>

#include "mfc/Mfc.h"

class CCameraUnit;
class CZorvikSdk;

class CImageSetDlgCnv : public CDialog {
public:
    static constexpr UINT IDD = 136;
    explicit CImageSetDlgCnv(CWnd* parent = nullptr);

    int m_bReady = 0;
    int m_nCamera = 0;
    // Index of the ticked channel radio (0..5); -1 for type 102.
    int m_nChannel = 0;
    // What the converter held at opening.
    int m_nOpenChannel = 0;
    int m_nOpenDecoder[4] = {};  // brightness, contrast, hue, saturation
    int m_nOpenFormat = 0;
    int m_nOpenSampling = 1;

    // A track bar, its edit and up-down control: range (maximum at most 32767), one tick mark,
    // the position everywhere.
    void InitSliderSpin16(int sliderId, int editId, int spinId, int minimum, int maximum, int position, int tick);

    void DoDataExchange(CDataExchange* dx) override;
    BOOL OnInitDialog() override;
    BOOL OnCommand(WPARAM wp, LPARAM lp) override;
    void OnHScroll(UINT code, UINT pos, CScrollBar* bar) override;
    void OnCancel() override;

    void OnChannel(UINT id);
    void OnFormat(UINT id);
    void OnSampling(UINT id);
    void OnDefault();

private:
    CCameraUnit& Camera() const;
    // The type-101 converter; null for other types.
    CZorvikSdk* Converter() const;
    void ReadDecoder(int (&values)[4]) const;
    void OnEditChange(int editId);

    bool m_bApplying = false;

    DECLARE_MESSAGE_MAP()
};
