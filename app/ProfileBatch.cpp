#include "app/ProfileBatch.h"

#include <algorithm>
#include <atomic>
#include <cctype>
#include <cwchar>
#include <unordered_map>
#include <unordered_set>

#include "app/StagedFile.h"
#include "platform/FileData.h"

namespace {

std::atomic<ProfileBatch*> g_open{nullptr};

bool IsBlank(unsigned char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\v' || c == '\f'; }

// A section header, or a key line "key=value" with nothing the profile reader would trim or skip
// (the line's ends and the sides of the '='), a comment or an empty line.
bool LineIsPlain(const unsigned char* b, const unsigned char* e, bool inSection) {
    if (b == e || IsBlank(b[0]) || IsBlank(e[-1])) return false;
    if (b[0] == '[') return e[-1] == ']';
    if (!inSection || b[0] == ';' || b[0] == '=') return false;
    for (const unsigned char* p = b; p != e; ++p)
        if (*p == '=') return !IsBlank(p[-1]) && (p + 1 == e || !IsBlank(p[1]));
    return false;
}

// True when every line of the file is plain and no section is there twice (a section write empties
// every section of its name); a byte-order mark or a NUL (a UTF-16 file) is not plain.
bool FileIsPlain(const unsigned char* data, size_t size) {
    std::vector<std::string> sections;
    if (size >= 2 && ((data[0] == 0xFF && data[1] == 0xFE) || (data[0] == 0xFE && data[1] == 0xFF))) return false;
    if (size >= 3 && data[0] == 0xEF && data[1] == 0xBB && data[2] == 0xBF) return false;
    bool inSection = false;
    const unsigned char* end = data + size;
    for (const unsigned char* line = data; line < end;) {
        const unsigned char* next = line;
        while (next < end && *next != '\n') {
            if (*next == 0) return false;
            ++next;
        }
        const unsigned char* stop = next;
        if (stop > line && stop[-1] == '\r') --stop;
        if (!LineIsPlain(line, stop, inSection)) return false;
        if (line[0] == '[') {
            std::string name(line + 1, stop - 1);
            for (char& c : name) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
            if (std::find(sections.begin(), sections.end(), name) != sections.end()) return false;
            sections.push_back(std::move(name));
            inSection = true;
        }
        line = next + 1;
    }
    return true;
}

bool IniIsPlain(LPCWSTR ini) {
    WIN32_FILE_ATTRIBUTE_DATA info{};
    if (!GetFileAttributesExW(ini, GetFileExInfoStandard, &info)) {
        const DWORD error = GetLastError();
        return error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND;
    }
    if (info.nFileSizeHigh == 0 && info.nFileSizeLow == 0) return true;
    CFileData file;
    const BYTE* data = file.Load(ini, nullptr, nullptr, FILE_SHARE_READ);
    return data && FileIsPlain(data, file.m_nSize);
}

// The section's keys as the file holds them, "key=value" each.
std::vector<std::wstring> SectionLines(LPCWSTR section, LPCWSTR ini) {
    std::vector<wchar_t> buffer(4096);
    for (;;) {
        const DWORD got = GetPrivateProfileSectionW(section, buffer.data(), static_cast<DWORD>(buffer.size()), ini);
        if (got + 2 < buffer.size()) break;
        buffer.assign(buffer.size() * 2, 0);
    }
    std::vector<std::wstring> lines;
    for (const wchar_t* p = buffer.data(); *p; p += std::wcslen(p) + 1) lines.emplace_back(p);
    return lines;
}

// The lines of a profile file as the profile functions read them, for checking a copy: each
// section's entries (a key line's key and value, trimmed; any other line whole, trimmed).
struct ReadEntry {
    std::wstring section, key, value;
};

std::wstring Trimmed(const std::wstring& s) {
    size_t b = 0, e = s.size();
    while (b < e && (s[b] == L' ' || s[b] == L'\t' || s[b] == L'\r')) ++b;
    while (e > b && (s[e - 1] == L' ' || s[e - 1] == L'\t' || s[e - 1] == L'\r')) --e;
    return s.substr(b, e - b);
}

// The text of a file in the encoding the profile functions take from its first bytes.
std::wstring DecodeProfile(const std::vector<unsigned char>& bytes, UINT& codePage) {
    codePage = CP_ACP;
    const size_t n = bytes.size();
    if (n >= 2 && ((bytes[0] == 0xFF && bytes[1] == 0xFE) || (bytes[0] == 0xFE && bytes[1] == 0xFF))) {
        const bool big = bytes[0] == 0xFE;
        std::wstring text;
        for (size_t i = 2; i + 1 < n; i += 2)
            text += static_cast<wchar_t>(big ? (bytes[i] << 8) | bytes[i + 1] : bytes[i] | (bytes[i + 1] << 8));
        codePage = 1200;
        return text;
    }
    size_t skip = 0;
    if (n >= 3 && bytes[0] == 0xEF && bytes[1] == 0xBB && bytes[2] == 0xBF) {
        codePage = CP_UTF8;
        skip = 3;
    }
    if (n == skip) return {};
    const char* src = reinterpret_cast<const char*>(bytes.data() + skip);
    const int len = static_cast<int>(n - skip);
    const int chars = MultiByteToWideChar(codePage, 0, src, len, nullptr, 0);
    std::wstring text(static_cast<size_t>(chars > 0 ? chars : 0), L'\0');
    if (chars > 0) MultiByteToWideChar(codePage, 0, src, len, text.data(), chars);
    return text;
}

std::vector<ReadEntry> ReadEntries(const std::wstring& text) {
    std::vector<ReadEntry> entries;
    std::wstring section;
    for (size_t at = 0; at <= text.size();) {
        size_t end = text.find(L'\n', at);
        if (end == std::wstring::npos) end = text.size();
        const std::wstring line = Trimmed(text.substr(at, end - at));
        at = end + 1;
        if (line.empty()) continue;
        if (line[0] == L'[') {
            const size_t close = line.find(L']');
            section = Trimmed(line.substr(1, close == std::wstring::npos ? std::wstring::npos : close - 1));
            entries.push_back({section, L"[", L""});
            continue;
        }
        const size_t eq = line.find(L'=');
        if (eq == std::wstring::npos) entries.push_back({section, line, L""});
        else entries.push_back({section, Trimmed(line.substr(0, eq)), Trimmed(line.substr(eq + 1))});
    }
    return entries;
}

// The entries by section and key (in any case), for the copy's check.
using EntryIndex = std::unordered_multimap<std::wstring, std::wstring>;

std::wstring IndexKey(const std::wstring& section, const std::wstring& key) {
    std::wstring k = section + L'\x01' + key;
    if (!k.empty()) CharLowerBuffW(k.data(), static_cast<DWORD>(k.size()));
    return k;
}

EntryIndex IndexOf(const std::vector<ReadEntry>& entries) {
    EntryIndex index;
    for (const ReadEntry& e : entries) index.emplace(IndexKey(e.section, e.key), e.value);
    return index;
}

bool Has(const EntryIndex& index, const std::wstring& section, const std::wstring& key, const std::wstring* value) {
    const auto range = index.equal_range(IndexKey(section, key));
    for (auto it = range.first; it != range.second; ++it)
        if (!value || it->second == *value) return true;
    return false;
}

// A value as the file's encoding stores it (a character the ANSI code page lacks becomes another).
std::wstring AsStored(const std::wstring& value, UINT codePage) {
    if (codePage == 1200 || codePage == CP_UTF8 || value.empty()) return value;
    const int len = static_cast<int>(value.size());
    const int bytes = WideCharToMultiByte(codePage, 0, value.c_str(), len, nullptr, 0, nullptr, nullptr);
    if (bytes <= 0) return value;
    std::string narrow(static_cast<size_t>(bytes), '\0');
    WideCharToMultiByte(codePage, 0, value.c_str(), len, narrow.data(), bytes, nullptr, nullptr);
    const int chars = MultiByteToWideChar(codePage, 0, narrow.data(), bytes, nullptr, 0);
    std::wstring back(static_cast<size_t>(chars > 0 ? chars : 0), L'\0');
    if (chars > 0) MultiByteToWideChar(codePage, 0, narrow.data(), bytes, back.data(), chars);
    return back;
}

std::vector<std::wstring> SectionNames(LPCWSTR ini) {
    std::vector<wchar_t> buffer(4096);
    for (;;) {
        const DWORD got = GetPrivateProfileSectionNamesW(buffer.data(), static_cast<DWORD>(buffer.size()), ini);
        if (got + 2 < buffer.size()) break;
        buffer.assign(buffer.size() * 2, 0);
    }
    std::vector<std::wstring> names;
    for (const wchar_t* p = buffer.data(); *p; p += std::wcslen(p) + 1) names.emplace_back(p);
    return names;
}

}  // namespace

ProfileBatch::ProfileBatch(LPCWSTR ini) : m_ini(ini ? ini : L""), m_thread(GetCurrentThreadId()) {
    ProfileBatch* none = nullptr;
    if (!ini || !g_open.compare_exchange_strong(none, this)) return;
    m_open = true;
    m_collecting = IniIsPlain(ini);
    if (m_collecting) return;
    // The keys go one by one into a copy, checked against the file's lines at the commit.
    wchar_t staged[MAX_PATH * 2];
    m_failed = !StagedPathOf(ini, staged, MAX_PATH * 2) || !ReadCopy(ini, m_original);
    if (m_failed) return;
    m_staged = staged;
    m_failed = !CopyFileW(ini, staged, FALSE);
}

ProfileBatch::~ProfileBatch() {
    Stop();
    if (!m_staged.empty()) DeleteFileW(m_staged.c_str());
}

void ProfileBatch::Stop() {
    if (!m_open) return;
    m_open = false;
    ProfileBatch* self = this;
    g_open.compare_exchange_strong(self, nullptr);
}

bool ProfileBatch::Take(LPCWSTR section, LPCWSTR key, LPCWSTR value, LPCWSTR ini) {
    ProfileBatch* open = g_open.load();
    // Only key writes: a deleted key or section goes to the file as before.
    if (!open || !section || !key || !value || !ini) return false;
    if (open->m_thread != GetCurrentThreadId() || _wcsicmp(open->m_ini.c_str(), ini) != 0) return false;
    if (open->m_collecting) open->Set(section, key, value);
    else open->Stage(section, key, value);
    return true;
}

ProfileBatch::Section& ProfileBatch::SectionOf(LPCWSTR name) {
    for (Section& s : m_sections)
        if (_wcsicmp(s.name.c_str(), name) == 0) return s;
    Section s{name, {}};
    for (const std::wstring& line : SectionLines(name, m_ini.c_str())) {
        const size_t eq = line.find(L'=');
        if (eq == std::wstring::npos) continue;  // not written back by a section write either
        s.entries.push_back({line.substr(0, eq), line.substr(eq + 1)});
    }
    m_sections.push_back(std::move(s));
    return m_sections.back();
}

// As a key write does: the first key of that name (in any case) takes the value, else the key is
// added at the section's end.
void ProfileBatch::Set(LPCWSTR section, LPCWSTR key, LPCWSTR value) {
    // A key write drops the value's leading blanks (and end-of-file marks).
    while (*value == L' ' || *value == L'\t' || *value == L'\r' || *value == L'\n' || *value == L'\v' ||
           *value == L'\f' || *value == 0x1a)
        ++value;
    Section& s = SectionOf(section);
    for (Entry& e : s.entries)
        if (_wcsicmp(e.key.c_str(), key) == 0) {
            e.value = value;
            return;
        }
    s.entries.push_back({key, value});
}

void ProfileBatch::Stage(LPCWSTR section, LPCWSTR key, LPCWSTR value) {
    if (m_failed) return;
    if (!WritePrivateProfileStringW(section, key, value, m_staged.c_str())) m_failed = true;
    for (Write& w : m_writes)
        if (_wcsicmp(w.section.c_str(), section) == 0 && _wcsicmp(w.key.c_str(), key) == 0) {
            w.value = value;
            return;
        }
    m_writes.push_back({section, key, value});
}

// The file as the section writes would leave it: its sections in their order, those the keys went
// to with their entries, then the new sections; each line ended by CR LF, in the ANSI code page.
std::wstring ProfileBatch::WholeFile() const {
    std::wstring text;
    auto append = [&text](const std::wstring& name, const std::vector<Entry>& entries) {
        text += L'[';
        text += name;
        text += L"]\r\n";
        for (const Entry& e : entries) {
            text += e.key;
            text += L'=';
            text += e.value;
            text += L"\r\n";
        }
    };
    std::vector<bool> placed(m_sections.size(), false);
    for (const std::wstring& name : SectionNames(m_ini.c_str())) {
        size_t i = 0;
        while (i < m_sections.size() && _wcsicmp(m_sections[i].name.c_str(), name.c_str()) != 0) ++i;
        if (i < m_sections.size()) {
            append(name, m_sections[i].entries);
            placed[i] = true;
            continue;
        }
        std::vector<Entry> kept;
        for (const std::wstring& line : SectionLines(name.c_str(), m_ini.c_str())) {
            const size_t eq = line.find(L'=');
            kept.push_back({line.substr(0, eq), eq == std::wstring::npos ? L"" : line.substr(eq + 1)});
        }
        append(name, kept);
    }
    for (size_t i = 0; i < m_sections.size(); ++i)
        if (!placed[i]) append(m_sections[i].name, m_sections[i].entries);
    return text;
}

bool ProfileBatch::CommitCollected() {
    if (m_sections.empty()) return true;
    const std::wstring text = WholeFile();
    const int len = static_cast<int>(text.size());
    const int bytes = WideCharToMultiByte(CP_ACP, 0, text.c_str(), len, nullptr, 0, nullptr, nullptr);
    if (bytes <= 0) return false;
    std::string narrow(static_cast<size_t>(bytes), '\0');
    WideCharToMultiByte(CP_ACP, 0, text.c_str(), len, narrow.data(), bytes, nullptr, nullptr);
    ++m_fileWrites;
    return ReplaceFileWhole(m_ini.c_str(), narrow.data(), narrow.size());
}

// The copy replaces the file only when every key written is in it with its value and every line
// the file had is still there with its own value: the profile functions report success for a copy
// a full disk cut, also inside its last line ("note=hello world" left as "note=hell").
bool ProfileBatch::CommitStaged() {
    if (m_failed) return false;
    if (m_writes.empty()) return true;
    RunStagedCopyHook(m_staged.c_str());
    std::vector<unsigned char> bytes;
    if (!ReadCopy(m_staged.c_str(), bytes)) return false;
    UINT codePage = CP_ACP, originalCodePage = CP_ACP;
    const EntryIndex copy = IndexOf(ReadEntries(DecodeProfile(bytes, codePage)));
    std::unordered_set<std::wstring> written;
    for (const Write& w : m_writes) {
        const std::wstring value = Trimmed(AsStored(w.value, codePage));
        if (!Has(copy, w.section, w.key, &value)) return false;
        written.insert(IndexKey(w.section, w.key));
    }
    // A key written was checked above against what the batch wrote.
    for (const ReadEntry& e : ReadEntries(DecodeProfile(m_original, originalCodePage)))
        if (!written.count(IndexKey(e.section, e.key)) && !Has(copy, e.section, e.key, &e.value)) return false;
    const bool placed = PutCopyInPlace(m_staged.c_str(), m_ini.c_str());
    m_staged.clear();
    return placed;
}

bool ProfileBatch::Commit() {
    const bool wasOpen = m_open, collecting = m_collecting;
    Stop();
    m_collecting = false;
    if (!wasOpen) return true;
    if (collecting) return CommitCollected();
    return CommitStaged();
}
