// Design page (dialog 109) and two-camera page (dialog 112) of the options dialog.
#pragma once
#include "app/OptionSetPages.h"

class COptionSetDesignDlg : public COptionPage {
public:
    COptionSetDesignDlg();
    void Apply() override;

    // The language line changes "Select" at once (kept also when the dialog is cancelled).
    void OnLanguageChange();
    // Moves the selected group one line up or down; nothing at the ends.
    void OnMoveUp();
    void OnMoveDown();
    // Backs the settings up, deletes them and takes the defaults, after asking. After a reset the
    // options dialog ends as cancelled: every page still shows the values it loaded, and OK would
    // write them back over the defaults.
    void OnResetSettings();
    bool m_bSettingsReset = false;

    static constexpr int kLanguageSlots = 10;
    HINSTANCE m_hLanguageModules[kLanguageSlots] = {};

protected:
    BOOL OnInitDialog() override;
    BOOL OnCommand(WPARAM wp, LPARAM lp) override;
    // The reset's question and its answer; the closing message. Tests answer them.
    virtual int AskReset(const wchar_t* question);
    virtual void ShowResetMessage(const wchar_t* text);
    virtual SYSTEMTIME ResetTime();

private:
    void MoveSelected(int step);
};

class COptionSet2CamDlg : public COptionPage {
public:
    COptionSet2CamDlg();
    void Apply() override;

protected:
    BOOL OnInitDialog() override;
};
