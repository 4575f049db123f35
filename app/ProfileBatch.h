// Keys written to a settings file in one pass, and the file replaced only by a whole copy. Each
// WritePrivateProfileString rewrites the whole file (a save of some hundred keys took over a
// second), and it reports success for a file a full disk cut short. While a batch is open for a
// file, the key writes of the thread that opened it (WriteProfileText and the writers built on it)
// go to the batch; Commit puts the file in place whole or leaves it as it was. The result is the
// file the writes one by one give.
#pragma once
#include <windows.h>

#include <string>
#include <vector>

class ProfileBatch {
public:
    // Collects in memory when the file is missing or holds nothing but section headers and plain
    // "key=value" lines (what the program itself writes): Commit writes the whole file at once. A
    // file with comments, blank lines, spaces around keys or a byte-order mark is copied, the keys
    // are written one by one into the copy (which keeps such lines as they stand), and Commit
    // checks every key written and every earlier line is in the copy with its value (the one
    // written, for a key the batch wrote) before it replaces the file.
    explicit ProfileBatch(LPCWSTR ini);
    // A batch not committed leaves the file as it was.
    ~ProfileBatch();
    ProfileBatch(const ProfileBatch&) = delete;
    ProfileBatch& operator=(const ProfileBatch&) = delete;

    bool Collecting() const { return m_collecting; }
    // True when the file holds every key written to the batch (a batch that took no key has
    // nothing to write). False when the whole file could not be written or checked: the file is
    // then as it was before the batch, and no copy is left. The batch stops taking keys either way.
    bool Commit();
    // How many times Commit wrote the file: 1 for a collected batch with keys, else 0.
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
    struct Write {
        std::wstring section, key, value;
    };
    Section& SectionOf(LPCWSTR name);
    void Set(LPCWSTR section, LPCWSTR key, LPCWSTR value);
    void Stage(LPCWSTR section, LPCWSTR key, LPCWSTR value);
    bool CommitCollected();
    bool CommitStaged();
    std::wstring WholeFile() const;
    void Stop();

    std::wstring m_ini;
    std::wstring m_staged;  // the copy the keys of a file that is not plain go to
    DWORD m_thread = 0;
    bool m_open = false;        // takes the thread's keys for the file
    bool m_collecting = false;  // held in memory; else written into the copy
    bool m_failed = false;      // the copy could not be made or written
    int m_fileWrites = 0;
    std::vector<Section> m_sections;  // in the order of their first write
    std::vector<Write> m_writes;      // the copy's: the last value of each key
    std::vector<unsigned char> m_original;  // the file's bytes when the batch opened (a copy's check)
};
