// The settings reset of the options dialog: "Dravion.ini" and the cross-line file are copied to
// time-stamped backups in their folder and deleted, and the application takes its defaults.
#pragma once
#include <windows.h>

#include <cstddef>

class CMeasureApp;

// "<drive><folder><name>_YYMMDD_hhmmss<ext>" of a path at a time (year modulo 2000); with
// `suffix` above 1, "_<suffix>" follows the time. False when it does not fit.
bool FormatBackupName(const wchar_t* path, const SYSTEMTIME& time, int suffix, wchar_t* out, size_t cap);

// Copies the file to the first free backup name (never over an existing file): true when there
// is no file or the copy was made; the backup's path into backupOut (may be null).
bool BackUpFile(const wchar_t* path, const SYSTEMTIME& time, wchar_t* backupOut = nullptr, size_t backupCap = 0);

// The whole reset: both files backed up, then deleted, every setting to its default (the camera
// records' run-time fields and the measurement items stay), the settings read again, the
// cross-line items removed from the measurement chain, and the defaults written to the new file.
// When a backup cannot be made nothing is deleted or changed: false.
bool ResetApplicationSettings(CMeasureApp& app, const SYSTEMTIME& time);

// Tests: called by the reset between its defaults and the reading of the file (null: nothing).
void SetResetAfterDefaultsHookForTest(void (*hook)());

// Removes every cross-line item from the application's measurement chain (under the items' lock).
int RemoveCrossLineItems(CMeasureApp& app);
