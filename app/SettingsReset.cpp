/*
 * Resets the program's settings. The settings file and the cross-line file are copied by
 * BackUpFile to time-stamped names in their folder, and BackUpFile tries FormatBackupName's
 * suffixes until one name is free. Only when both copies exist are the files deleted. Every
 * setting is then set to its default, the settings are read again, and the cross-line items are
 * removed from the measurement chain before the defaults are saved. A test hook can run between
 * the defaults and the reload.
 */
#include "app/SettingsReset.h"

#include <iterator>
#include <vector>

#include "WideFormat.h"
#include "app/MeasureApp.h"
#include "app/PathSplit.h"
#include "app/SettingsApp.h"
#include "app/SettingsCamera.h"
#include "app/SettingsMeasure.h"
#include "measure/MeasureItemsLock.h"

namespace {
// Names tried per path and second; when all 99 are taken, BackUpFile gives up with false.
constexpr int kMaxBackupSuffix = 99;
// Items whose m_nKind equals this value are the ones RemoveCrossLineItems deletes.
constexpr int kCrossLineKind = 11;
void (*g_afterDefaultsHook)() = nullptr;
}  // namespace

void SetResetAfterDefaultsHookForTest(void (*hook)()) { g_afterDefaultsHook = hook; }

bool FormatBackupName(const wchar_t* path, const SYSTEMTIME& t, int suffix, wchar_t* out, size_t cap) {
    CPathSplit p;
    p.Format(L"%s", path);
    wchar_t stamp[32];
    // %02d pads each field to two digits, so years 2000 to 2099 give two digits after the modulo.
    dv::FormatWide(stamp, L"_%02d%02d%02d_%02d%02d%02d", t.wYear % 2000, t.wMonth, t.wDay, t.wHour, t.wMinute,
               t.wSecond);
    wchar_t taken[16] = L"";
    // With suffix 1 `taken` stays empty, so the first try is the plain stamped name; suffix 3
    // appends "_3".
    if (suffix > 1) dv::FormatWide(taken, L"_%d", suffix);
    const int n = dv::FormatWide(out, cap, L"%s%s%s%s%s%s", p.m_szDrive, p.m_szDir, p.m_szName, stamp, taken, p.m_szExt);
    // A result that fills or overruns `cap` is refused, so a cut name is never used as a backup
    // path.
    return n > 0 && static_cast<size_t>(n) < cap;
}

bool BackUpFile(const wchar_t* path, const SYSTEMTIME& time, wchar_t* backupOut, size_t backupCap) {
    // A missing file counts as backed up, so the reset still goes on.
    if (GetFileAttributesW(path) == INVALID_FILE_ATTRIBUTES) return true;
    wchar_t backup[MAX_PATH * 2];
    for (int suffix = 1; suffix <= kMaxBackupSuffix; ++suffix) {
        if (!FormatBackupName(path, time, suffix, backup, std::size(backup))) return false;
        // TRUE makes the copy fail rather than overwrite an earlier backup of the same second.
        if (CopyFileW(path, backup, TRUE)) {
            if (backupOut && backupCap) dv::FormatWide(backupOut, backupCap, L"%s", backup);
            return true;
        }
        const DWORD error = GetLastError();
        if (error != ERROR_FILE_EXISTS && error != ERROR_ALREADY_EXISTS) return false;  // a taken name tries the next
    }
    return false;
}

int RemoveCrossLineItems(CMeasureApp& app) {
    // The lock is held over both the scan and the removals.
    ScopedMeasureItemsLock lock;
    CMeasureChain& chain = app.m_workspace.m_chain;
    if (!chain.ToFirst()) return 0;
    // IDs are gathered first and removed afterwards, so no node is unlinked while the loop still
    // follows its m_pNext.
    std::vector<int> ids;
    for (CMeasureBase* item = chain.m_pCur; item; item = item->m_pNext)
        if (item->m_nKind == kCrossLineKind) ids.push_back(item->m_nId);
    for (int id : ids) chain.RemoveById(id);
    return static_cast<int>(ids.size());
}

bool ResetApplicationSettings(CMeasureApp& app, const SYSTEMTIME& time) {
    // Never delete without a backup: both copies first.
    if (!BackUpFile(app.m_szIniPath, time) || !BackUpFile(app.m_szCrossLinePath, time)) return false;
    DeleteFileW(app.m_szIniPath);
    DeleteFileW(app.m_szCrossLinePath);
    // The defaults: what the program would start with without a settings file.
    for (int i = 0; i < 2; ++i) DefaultCameraProfile(app.m_Camera[i], i);
    app.m_Design = DesignSettings{};
    app.m_Measure = MeasureDisplaySettings{};
    DefaultAppSettings(app);
    {
        ScopedMeasureItemsLock lock;
        // Only this default step runs under the items' lock, and the lock is released before
        // LoadSettings.
        DefaultMeasureSettings(app);
    }
    if (g_afterDefaultsHook) g_afterDefaultsHook();
    app.LoadSettings();
    // Runs after the reload, so items that LoadSettings restored are removed too.
    RemoveCrossLineItems(app);
    // Written now, so the file on disk holds the defaults the message announces even when the
    // program does not end normally.
    app.SaveSettings();
    return true;
}
