// Keys written to a settings file in one pass: each WritePrivateProfileString rewrites the whole
// file, so a save of some hundred keys took over a second. While a batch is open for a file, the
// key writes of the thread that opened it (WriteProfileText and the writers built on it) are
// collected; Commit writes each section the keys went to once, with the section's other keys
// merged in the order the file had them, which gives the same file as the writes one by one.
#pragma once
#include <windows.h>

#include <string>
#include <vector>

class ProfileBatch {
public:
    // Collects only when the file is missing or holds nothing but section headers and plain
    // "key=value" lines (what the program itself writes). A file with comments, blank lines,
    // spaces around keys or a byte-order mark is left to the writes one by one, which keep such
    // lines as they stand.
    explicit ProfileBatch(LPCWSTR ini);
    ~ProfileBatch();
    ProfileBatch(const ProfileBatch&) = delete;
    ProfileBatch& operator=(const ProfileBatch&) = delete;

    bool Collecting() const { return m_collecting; }
    // Writes the collected keys: one file write per section touched. True when the keys are in the
    // file (a batch that did not collect has nothing to write). False when a write failed: the file
    // may then hold some of the sections, and the caller writes the keys again one by one. The
    // batch stops collecting either way.
    bool Commit();
    // How many times Commit wrote the file.
    int FileWrites() const { return m_fileWrites; }

    // The open batch of the calling thread for this file takes the key; false when there is none.
    static bool Take(LPCWSTR section, LPCWSTR key, LPCWSTR value, LPCWSTR ini);

private:
    struct Entry {
        std::wstring key, value;
    };
    struct Section {
        std::wstring name;
        std::vector<Entry> entries;
    };
    Section& SectionOf(LPCWSTR name);
    void Set(LPCWSTR section, LPCWSTR key, LPCWSTR value);
    void Stop();

    std::wstring m_ini;
    DWORD m_thread = 0;
    bool m_collecting = false;
    int m_fileWrites = 0;
    std::vector<Section> m_sections;  // in the order of their first write
};
