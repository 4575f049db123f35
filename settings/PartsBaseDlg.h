// CPartsBaseDlg: the base of the camera feature parts, the small child dialogs the image-settings
// host lays out. A part shows and changes values of the camera record of its camera index and
// applies them to the camera at once.
//
// Slider rows: a part registers each track bar / edit box / spin triplet with AddTriplet. Moving
// the track bar writes its position into the edit box; the edit box's change stores the number
// in the record word, moves the track bar to it and applies it to the camera. Nothing of this
// happens until the part's OnInitDialog has filled its controls and set m_bReady.
#pragma once
#include <windows.h>

#include <vector>

#include "mfc/Mfc.h"

class CCameraUnit;
class CTavrelU3T2Base;

class CPartsBaseDlg : public CDialog {
public:
    // The camera index is taken from the application's current camera, once.
    CPartsBaseDlg(UINT templateId, CWnd* host);

    int m_nCamera = 0;
    int m_bReady = 0;

    // The camera's default of the feature into the record, the camera and the controls.
    virtual void SetDefault() = 0;
    // Whether the current camera has the feature; the host hides the part when not.
    virtual BOOL IsSupported() { return TRUE; }
    // Enables or disables the part's input controls.
    virtual void EnableControls(BOOL enable) { (void)enable; }
    // Shows the record's current values in the controls again.
    virtual BOOL Reload() { return TRUE; }

    // Enter and Escape inside a part never end it.
    void OnOK() override {}
    void OnCancel() override {}

    // One triplet: slider range min..max with one tick at tickPos, page size at most 10000; spin
    // 32-bit range with the edit as buddy when it has none; all at pos. Returns 1.
    int InitSliderSpin(int sliderId, int editId, int spinId, int min, int max, int pos, int tickPos);
    // Moves slider `sliderId` to pos and redraws it; `spinId` is not used. Returns 1.
    int SetSliderPos(int spinId, int sliderId, int pos);

    // A triplet and the record word and camera operation behind it.
    struct SliderTriplet {
        int sliderId, editId, spinId;
        int& (*word)(CCameraUnit& camera);
        int (*apply)(CCameraUnit& camera, int value);
    };
    void AddTriplet(const SliderTriplet& triplet);

    // The record of the part's camera.
    CCameraUnit& Camera() const;
    // The T2 adapter of the part's camera; null unless a T2 type holds its adapter.
    CTavrelU3T2Base* T2() const;
    // A T2 type code (18..43): its exposure unit is 0.1 ms.
    bool IsT2ExposureCamera() const;
    // Off a T2 camera the exposure time text 11012 is hidden and the part shrinks by its height.
    void HideExposureText();
    // Hides control `id` and makes the part shorter by its height (width and place kept).
    void HideAndShrinkBy(int id);
    // Enables or disables each control of `ids` that the part has.
    void EnableItems(const int* ids, int count, BOOL enable);

    BOOL OnCommand(WPARAM wp, LPARAM lp) override;
    void OnHScroll(UINT code, UINT pos, CScrollBar* bar) override;

private:
    const SliderTriplet* TripletOfEdit(int editId) const;
    const SliderTriplet* TripletOfSlider(int sliderId) const;
    void OnTripletEditChange(const SliderTriplet& triplet);
    std::vector<SliderTriplet> m_triplets;
};

// A part no camera shows: nothing to set to a default, and the host keeps it hidden.
class CPartsHiddenDlg : public CPartsBaseDlg {
public:
    using CPartsBaseDlg::CPartsBaseDlg;
    void SetDefault() override {}
    BOOL IsSupported() override { return FALSE; }
};

// Moves a track bar of range min..max to pos, redrawn. Some track bars place the thumb anew only
// when the position changes, so a new range would show an unchanged position where the old range
// had it: the bar passes through another position first.
void MoveSliderThumb(HWND slider, int min, int max, int pos);

// The largest page size (the step of a click beside the thumb) a part's track bar keeps.
constexpr int kPartsSliderMaxPage = 10000;
