#include "app/ProfileBatch.h"

#include <algorithm>
#include <atomic>
#include <cctype>
#include <cwchar>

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

}  // namespace

ProfileBatch::ProfileBatch(LPCWSTR ini) : m_ini(ini ? ini : L""), m_thread(GetCurrentThreadId()) {
    ProfileBatch* none = nullptr;
    m_collecting = ini && IniIsPlain(ini) && g_open.compare_exchange_strong(none, this);
}

ProfileBatch::~ProfileBatch() { Stop(); }

void ProfileBatch::Stop() {
    if (!m_collecting) return;
    m_collecting = false;
    ProfileBatch* self = this;
    g_open.compare_exchange_strong(self, nullptr);
}

bool ProfileBatch::Take(LPCWSTR section, LPCWSTR key, LPCWSTR value, LPCWSTR ini) {
    ProfileBatch* open = g_open.load();
    // Only key writes: a deleted key or section goes to the file as before.
    if (!open || !section || !key || !value || !ini) return false;
    if (open->m_thread != GetCurrentThreadId() || _wcsicmp(open->m_ini.c_str(), ini) != 0) return false;
    open->Set(section, key, value);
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
    Section& s = SectionOf(section);
    for (Entry& e : s.entries)
        if (_wcsicmp(e.key.c_str(), key) == 0) {
            e.value = value;
            return;
        }
    s.entries.push_back({key, value});
}

bool ProfileBatch::Commit() {
    const bool wasCollecting = m_collecting;
    Stop();
    if (!wasCollecting) return true;
    std::wstring block;
    for (const Section& s : m_sections) {
        block.clear();
        for (const Entry& e : s.entries) {
            block += e.key;
            block += L'=';
            block += e.value;
            block += L'\0';
        }
        block += L'\0';
        ++m_fileWrites;
        if (!WritePrivateProfileSectionW(s.name.c_str(), block.c_str(), m_ini.c_str())) return false;
    }
    return true;
}
