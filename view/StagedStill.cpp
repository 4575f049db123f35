#include "view/StagedStill.h"

#include <atomic>

#include "FileMove.h"
#include "WideFormat.h"
#include "view/StillName.h"

namespace dv::view {
namespace {

std::atomic<unsigned> g_nextStage{0};

bool Exists(const wchar_t* path) { return GetFileAttributesW(path) != INVALID_FILE_ATTRIBUTES; }

// The folder part of `path` with its separator ("" for a bare name).
void FolderOf(const wchar_t* path, wchar_t* out, size_t size) {
    dv::FormatWide(out, size, L"%s", path);
    wchar_t* cut = nullptr;
    for (wchar_t* p = out; *p; ++p)
        if (*p == L'\\' || *p == L'/' || *p == L':') cut = p;
    if (cut) cut[1] = 0;
    else out[0] = 0;
}

bool MoveIntoPlace(const wchar_t* from, const wchar_t* to) {
    const DWORD there = GetFileAttributesW(to);
    if (there != INVALID_FILE_ATTRIBUTES && (there & FILE_ATTRIBUTE_DIRECTORY)) return false;
    SetFileAttributesW(from, FILE_ATTRIBUTE_NORMAL);
    // A reader (the thumbnail builder, another program) may hold the old picture for a moment.
    return MoveFileWaitingForReaders(from, to, MOVEFILE_REPLACE_EXISTING);
}

}  // namespace

StagedStill::StagedStill(const wchar_t* path) {
    if (!path || dv::FormatWide(m_path, MAX_PATH, L"%s", path) < 0 || !MesPathOf(path, m_mes, MAX_PATH)) return;
    wchar_t folder[MAX_PATH];
    FolderOf(path, folder, MAX_PATH);
    const unsigned tid = GetCurrentThreadId();
    for (int k = 0; k < 1000; ++k) {
        const unsigned n = g_nextStage.fetch_add(1);
        if (dv::FormatWide(m_picture, MAX_PATH, L"%s~dv%x_%x.tmp", folder, tid, n) < 0 ||
            dv::FormatWide(m_records, MAX_PATH, L"%s~dv%x_%xm.tmp", folder, tid, n) < 0 ||
            dv::FormatWide(m_oldMes, MAX_PATH, L"%s~dv%x_%xo.tmp", folder, tid, n) < 0)
            return;
        if (!Exists(m_picture) && !Exists(m_records) && !Exists(m_oldMes)) {
            m_ready = true;
            return;
        }
    }
}

StagedStill::~StagedStill() {
    if (!m_ready) return;
    for (const wchar_t* left : {m_picture, m_records}) {
        if (!Exists(left)) continue;
        SetFileAttributesW(left, FILE_ATTRIBUTE_NORMAL);
        DeleteFileW(left);
    }
}

void StagedStill::Hide(const wchar_t* file) { SetFileAttributesW(file, FILE_ATTRIBUTE_HIDDEN); }

int StagedStill::Commit(bool withRecords) {
    if (!m_ready) return 0;
    const bool overwrite = Exists(m_path);
    if (!withRecords) {
        if (!MoveIntoPlace(m_picture, m_path)) return 0;
        if (overwrite) DeleteFileW(m_mes);
        return 1;
    }
    // Records first: once the picture is there, its ".mes" is too. The ".mes" there goes aside
    // until the picture is in place: a picture that cannot be replaced (read-only, held open by
    // another program) keeps its own measurement data, byte for byte.
    const DWORD there = GetFileAttributesW(m_mes);
    if (there != INVALID_FILE_ATTRIBUTES && (there & FILE_ATTRIBUTE_DIRECTORY)) return 0;
    const bool aside = there != INVALID_FILE_ATTRIBUTES;
    if (aside && !MoveFileWaitingForReaders(m_mes, m_oldMes, 0)) return 0;
    if (MoveIntoPlace(m_records, m_mes) && MoveIntoPlace(m_picture, m_path)) {
        if (aside) {
            SetFileAttributesW(m_oldMes, FILE_ATTRIBUTE_NORMAL);
            DeleteFileW(m_oldMes);  // it described the old picture
        }
        return 1;
    }
    if (!Exists(m_records)) DeleteFileW(m_mes);  // records of a picture that is not there
    if (aside) MoveFileWaitingForReaders(m_oldMes, m_mes, MOVEFILE_REPLACE_EXISTING);
    return 0;
}

}  // namespace dv::view
