// The camera selection dialog of the start-up (dialog 135): lists every connected camera device,
// takes the device of camera 1 and, in two-camera mode, of camera 2, and stores the choice as the
// cameras' "Type" and "Device" settings. End codes: 1 the choice is stored, 2 closed by the user,
// 3 no device found.
#pragma once
#include "mfc/Mfc.h"
#include "camera/CameraDeviceList.h"

constexpr int kLoginNoDevice = 3;  // end code when the enumeration finds nothing

class CLoginSet : public CDialog {
public:
    explicit CLoginSet(CWnd* parent = nullptr);

    // Empties both lists, enumerates and lists every device at its entry's position in both.
    void UpdateDeviceList();
    // The line a device entry is shown with (by bits 8..11 of its kind).
    static void FormatDeviceLine(const CameraDeviceInfo& device, wchar_t* line, size_t capacity);

    CCameraDeviceList m_deviceList;
    CListBox m_list1;
    CListBox m_list2;

protected:
    BOOL OnInitDialog() override;
    void OnOK() override;
    void DoDataExchange(CDataExchange* dx) override;

    // Searches the devices into m_deviceList; the number found.
    virtual int EnumerateDevices() { return m_deviceList.Enumerate(); }
    // An error message box (caption string 3201, error icon, OK).
    virtual void ShowError(UINT textId);
    // The open prompt for a configuration file; `path` (MAX_PATH) is the start and the choice.
    virtual BOOL PromptConfigFile(wchar_t* path, const wchar_t* filter);

private:
    void OnRefresh();
    void OnTwoCameras();
    // The configuration file of a type-17 choice; false when the prompt was cancelled.
    bool ChooseConfigFile(const CameraDeviceInfo& device, const wchar_t* filter,
                          wchar_t (&path)[MAX_PATH]);

    DECLARE_MESSAGE_MAP()
};
