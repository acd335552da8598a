// How the Windows platform files tell why a call failed: the system's own
// code, or the C library's when msvcrt.dll failed on its own.
#pragma once

#include <windows.h>

#include <errno.h>
#include <stdlib.h>

#include "runtime/platform.h"

// msvcrt.dll maps the system's code of a failed call to an errno value and
// keeps the code itself in _doserrno; a failure of its own leaves that 0.
// The system's code tells more where there is one.
inline void forget_reason() {
    errno = 0;
    _doserrno = 0;
}
inline Reason reason_of_c_library() {
    if (_doserrno != 0) return {ReasonSource::System, static_cast<std::int32_t>(_doserrno)};
    return {ReasonSource::CLibrary, errno};
}
inline Reason reason_of_system(DWORD error) { return {ReasonSource::System, static_cast<std::int32_t>(error)}; }
inline Reason reason_of_system() { return reason_of_system(GetLastError()); }
