/* Entry of the resource-only English library: nothing to initialise. */
#include <windows.h>
BOOL WINAPI ResourceEngEntry(HINSTANCE inst, DWORD reason, LPVOID reserved) {
    (void)inst; (void)reason; (void)reserved;
    return TRUE;
}
