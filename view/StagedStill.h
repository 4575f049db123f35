// A still written under hidden names beside its path and moved into place whole: the thumbnail
// builder and the loader never see a picture half written, or without the records that go with it.
#pragma once
#include <windows.h>

namespace dv::view {

class StagedStill {
public:
    // Names beside `path` (same folder, so the moves stay on one volume), of no picture type.
    explicit StagedStill(const wchar_t* path);
    // Removes whatever was not moved into place.
    ~StagedStill();
    StagedStill(const StagedStill&) = delete;
    StagedStill& operator=(const StagedStill&) = delete;

    bool Ready() const { return m_ready; }
    const wchar_t* Picture() const { return m_picture; }  // where the picture is written
    const wchar_t* Records() const { return m_records; }  // where a ".mes" of the picture is written
    const wchar_t* Mes() const { return m_mes; }          // the ".mes" beside the path
    // Hides a written part, so that a save cut short leaves nothing the user sees.
    static void Hide(const wchar_t* file);
    // Moves the records (when `withRecords`) over the ".mes", then the picture over the path. A
    // ".mes" of a picture being overwritten, when no records replace it, is removed: it described
    // the old picture. 1 when the picture is in place; 0 leaves the ".mes" that was there as it was.
    int Commit(bool withRecords);

private:
    wchar_t m_path[MAX_PATH] = {};
    wchar_t m_picture[MAX_PATH] = {};
    wchar_t m_records[MAX_PATH] = {};
    wchar_t m_mes[MAX_PATH] = {};
    wchar_t m_oldMes[MAX_PATH] = {};  // the ".mes" there, kept aside until the picture is in place
    bool m_ready = false;
};

}  // namespace dv::view
