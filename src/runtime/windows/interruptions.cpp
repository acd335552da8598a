// Interruptions on Windows. The console calls its control handler on a
// thread of its own, while the run goes on; the handler takes the lock that
// the run holds while its list of new files changes or a new file goes into
// its place, runs the hook, and ends the process with the status that
// Ctrl+C gives a program that does not catch it. The lock is never let go:
// the run stops where it stands.
#include "runtime/windows/interruptions.h"

#include <windows.h>

namespace {

void (*interruption_hook)() = nullptr;
bool caught = false;
SRWLOCK new_files_lock = SRWLOCK_INIT;

BOOL WINAPI on_console_event(DWORD event) {
    if (event != CTRL_C_EVENT && event != CTRL_BREAK_EVENT && event != CTRL_CLOSE_EVENT) return FALSE;
    AcquireSRWLockExclusive(&new_files_lock);
    interruption_hook();
    TerminateProcess(GetCurrentProcess(), static_cast<UINT>(STATUS_CONTROL_C_EXIT));
    return TRUE;
}

}  // namespace

void windows_catch_interruptions(void (*hook)()) {
    interruption_hook = hook;
    if (caught) return;
    caught = SetConsoleCtrlHandler(on_console_event, TRUE) != 0;
}

void windows_hold_interruptions() { AcquireSRWLockExclusive(&new_files_lock); }

void windows_release_interruptions() { ReleaseSRWLockExclusive(&new_files_lock); }
