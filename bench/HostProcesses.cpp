/*
 * Reads the host's Linux /proc through Wine's drive Z: with plain Win32 file calls. ProcPath and
 * ReadProc turn a /proc path into a Z:\proc path and read the file to its end. NumberedEntries
 * lists numeric folder names, and StatMs takes the processor time from a stat line. The public
 * calls build on these: OwnServer finds the wineserver behind /proc/self, InPrefixOf picks
 * processes by command line and WINEPREFIX, and Threads and ProcessMs report milliseconds. No
 * state is kept between calls, so a process or thread can end between two reads.
 */
#include "HostProcesses.h"

#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <cwchar>

namespace bench::host {

namespace {

// Linux counts thread time in clock ticks of USER_HZ, 100 a second on every x86 kernel.
constexpr double kMsPerTick = 10.0;

// Each byte is widened on its own and '/' becomes '\\', so "/1234/stat" gives Z:\proc\1234\stat.
std::wstring ProcPath(const std::string& tail) {
    std::wstring path = L"Z:\\proc";
    for (char c : tail) path += c == '/' ? L'\\' : static_cast<wchar_t>(c);
    return path;
}

// A whole /proc file (they report no size: read until the end).
std::string ReadProc(const std::string& tail) {
    HANDLE h = CreateFileW(ProcPath(tail).c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                           OPEN_EXISTING, 0, nullptr);
    // A file that cannot be opened returns empty, the same as an empty file; callers treat empty
    // as absent.
    if (h == INVALID_HANDLE_VALUE) return {};
    std::string text;
    char buffer[4096];
    DWORD got = 0;
    while (ReadFile(h, buffer, sizeof buffer, &got, nullptr) && got > 0) text.append(buffer, got);
    CloseHandle(h);
    return text;
}

// The numeric entries of a /proc folder: pids, or a process's thread ids.
std::vector<long> NumberedEntries(const std::string& folder) {
    std::vector<long> out;
    WIN32_FIND_DATAW fd;
    HANDLE h = FindFirstFileW((ProcPath(folder) + L"\\*").c_str(), &fd);
    if (h == INVALID_HANDLE_VALUE) return out;
    do {
        wchar_t* end = nullptr;
        const long n = std::wcstol(fd.cFileName, &end, 10);
        // Only names that are wholly a positive number are kept, so ".", ".." and "self" are
        // skipped.
        if (n > 0 && end && *end == 0) out.push_back(n);
    } while (FindNextFileW(h, &fd));
    FindClose(h);
    return out;
}

std::string Name(const std::string& folder) {
    std::string name = ReadProc(folder + "/comm");
    while (!name.empty() && (name.back() == '\n' || name.back() == '\r')) name.pop_back();
    return name;
}

// utime + stime of a stat line: fields 14 and 15, counted after the name's closing parenthesis
// (a name may hold spaces and parentheses of its own).
double StatMs(const std::string& stat) {
    // The last ')' is used, so a name such as "a) b" cannot shift the fields.
    const size_t close = stat.rfind(')');
    if (close == std::string::npos) return 0;
    // Tokens after the name: the state (field 3) first, so field k is token k - 3.
    std::vector<std::string> tokens;
    size_t at = close + 1;
    // Thirteen tokens reach field 15. Fewer means a short line, which gives 0.
    while (tokens.size() < 13) {
        at = stat.find_first_not_of(' ', at);
        if (at == std::string::npos) return 0;
        const size_t end = stat.find(' ', at);
        tokens.push_back(stat.substr(at, end == std::string::npos ? std::string::npos : end - at));
        at = end;
    }
    // Tokens 11 and 12 are fields 14 and 15. For example, 150 + 100 ticks gives 2500 ms.
    const unsigned long long ticks = std::strtoull(tokens[11].c_str(), nullptr, 10) +
                                     std::strtoull(tokens[12].c_str(), nullptr, 10);
    return static_cast<double>(ticks) * kMsPerTick;
}

}  // namespace

bool Available() { return !ReadProc("/self/stat").empty() || !ReadProc("/loadavg").empty(); }

double LoadAverage() {
    const std::string text = ReadProc("/loadavg");
    // atof stops at the first space, so only the one-minute figure is read.
    return text.empty() ? -1 : std::atof(text.c_str());
}

std::string EnvironmentValue(long pid, const char* name) {
    const std::string entries = ReadProc("/" + std::to_string(pid) + "/environ");
    const std::string key = std::string(name) + "=";
    // Entries are NUL-separated "NAME=value" strings, and the first one that matches wins.
    for (size_t at = 0; at < entries.size();) {
        const size_t end = entries.find('\0', at);
        const std::string entry = entries.substr(at, end == std::string::npos ? std::string::npos : end - at);
        if (entry.compare(0, key.size(), key) == 0) return entry.substr(key.size());
        if (end == std::string::npos) break;
        at = end + 1;
    }
    return {};
}

long OwnServer() {
    // atol reads the pid that starts the stat line.
    const long pid = std::atol(ReadProc("/self/stat").c_str());
    return pid > 0 && Name("/" + std::to_string(pid)).rfind("wineserver", 0) == 0 ? pid : 0;
}

std::vector<long> InPrefixOf(long server, const char* program) {
    const std::string prefix = EnvironmentValue(server, "WINEPREFIX");
    std::vector<long> out;
    for (long pid : NumberedEntries("")) {
        const std::string command = ReadProc("/" + std::to_string(pid) + "/cmdline");
        if (command.find(program) == std::string::npos) continue;
        // A server with no WINEPREFIX gives an empty prefix, which matches every process that also
        // has none.
        if (EnvironmentValue(pid, "WINEPREFIX") == prefix) out.push_back(pid);
    }
    return out;
}

std::map<long, ThreadTime> Threads(long pid) {
    std::map<long, ThreadTime> out;
    const std::string folder = "/" + std::to_string(pid) + "/task";
    for (long tid : NumberedEntries(folder)) {
        const std::string thread = folder + "/" + std::to_string(tid);
        const std::string stat = ReadProc(thread + "/stat");
        if (stat.empty()) continue;  // ended meanwhile
        out[tid] = {Name(thread), StatMs(stat)};
    }
    return out;
}

// An unreadable stat gives 0, because StatMs finds no ')'.
double ProcessMs(long pid) { return StatMs(ReadProc("/" + std::to_string(pid) + "/stat")); }

}  // namespace bench::host
