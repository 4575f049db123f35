/*
 * Sets the event named by DRAVION_SIMULATE_UNPLUG_EVENT; an unset or overlong variable, or an
 * event that cannot be opened, does nothing.
 */
#include "sim/SimUnplugNotice.h"

#include <windows.h>

namespace dv::sim {

void AnnounceUnplug() {
    wchar_t name[MAX_PATH] = {};
    const DWORD n = GetEnvironmentVariableW(L"DRAVION_SIMULATE_UNPLUG_EVENT", name, MAX_PATH);
    if (n == 0 || n >= MAX_PATH) return;
    HANDLE event = OpenEventW(EVENT_MODIFY_STATE, FALSE, name);
    if (!event) return;
    SetEvent(event);
    CloseHandle(event);
}

}  // namespace dv::sim
