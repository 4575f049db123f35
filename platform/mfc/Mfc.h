// The program's MFC-like layer in one include: thin wrappers over Win32 under the MFC names.
//
// Entry: the program has one global CWinApp-derived object; its wWinMain calls
//     return AfxWinMain(instance, prevInstance, cmdLine, cmdShow);
// which runs InitInstance (and, when that returns TRUE, the message loop until WM_QUIT).
//
// Windows: derive from CWnd / CDialog, override the virtual On... handlers for standard messages
// and list commands, notifications and private messages in a message map (MessageMap.h).
#pragma once
#include <windows.h>
#include <commctrl.h>
#include "Geometry.h"
#include "MfcString.h"
#include "WinApp.h"
#include "MessageMap.h"
#include "Wnd.h"
#include "Gdi.h"
#include "Menu.h"
#include "Dialog.h"
#include "Controls.h"
#include "Array.h"
#include "StatusBar.h"
#include "CommonDialogs.h"
