// The host's own view of processes and threads (Linux's /proc, read through Wine's drive Z:):
// the processor time the kernel counts for each thread of a program and for the Wine server that
// works on its behalf, which a Windows call inside the program cannot see (the server is no
// Windows process) and which a busy machine does not inflate (time off the core is not counted).
#pragma once
#include <map>
#include <string>
#include <vector>

namespace bench::host {

// Whether the host's /proc can be read (under Wine on Linux).
bool Available();
// The host's load average over the last minute; -1 where the system shows none.
double LoadAverage();

// The value of NAME in the environment the process started with; empty when it has none.
std::string EnvironmentValue(long pid, const char* name);
// The Wine server of this process: Wine's server opens the files its clients ask for, so the
// host's /proc/self is the server's own. 0 when that is not a wineserver.
long OwnServer();
// The processes whose command line holds `program` and that run in the Wine prefix of `server`
// (the WINEPREFIX of their environment: a Windows process's host environment is its first Wine
// ancestor's). Not by name: a process's name is its main thread's, which the program names.
std::vector<long> InPrefixOf(long server, const char* program);

struct ThreadTime {
    std::string name;  // the thread's name as the kernel holds it (15 characters at most)
    double ms = 0;     // user and system time (the kernel counts in clock ticks of 10 ms)
};
// Every thread of the process, by host thread id.
std::map<long, ThreadTime> Threads(long pid);
// The process's own user and system time (its threads, living and ended; not its children).
double ProcessMs(long pid);

}  // namespace bench::host
