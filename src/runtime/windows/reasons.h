// How the Windows platform files tell why a call failed: the system's own
// code, or the C library's when msvcrt.dll failed on its own.
#pragma once

#include <windows.h>

#include <errno.h>
#include <stdlib.h>

#include "runtime/platform.h"

// Where msvcrt.dll keeps a thread's errno and _doserrno. Each use of either
// name asks msvcrt.dll for the calling thread's place (_errno, __doserrno),
// a call that a conversion would make twice before each of its 255 reads
// and writes; the run's thread fetches its two places once instead.
struct ReasonPlaces {
    int* c_library;         // errno
    unsigned long* system;  // _doserrno
};

// The places of the thread that calls this.
inline ReasonPlaces this_thread_reasons() { return {&errno, &_doserrno}; }

// The places of the run's thread, fetched as the program starts, on that
// thread. Every stream, file and search call runs there; a removal of a
// name, which an interruption makes on a thread of its own, passes its own.
extern const ReasonPlaces run_thread_reasons;

// msvcrt.dll maps the system's code of a failed call to an errno value and
// keeps the code itself in _doserrno; a failure of its own leaves that 0.
// The system's code tells more where there is one.
inline void forget_reason(const ReasonPlaces& places = run_thread_reasons) {
    *places.c_library = 0;
    *places.system = 0;
}
inline int c_library_error(const ReasonPlaces& places = run_thread_reasons) { return *places.c_library; }
inline std::uint32_t system_error(const ReasonPlaces& places = run_thread_reasons) {
    return static_cast<std::uint32_t>(*places.system);
}
inline Reason reason_of_c_library(const ReasonPlaces& places = run_thread_reasons) {
    if (system_error(places) != 0) return {ReasonSource::System, static_cast<std::int32_t>(system_error(places))};
    return {ReasonSource::CLibrary, c_library_error(places)};
}
inline Reason reason_of_system(DWORD error) { return {ReasonSource::System, static_cast<std::int32_t>(error)}; }
inline Reason reason_of_system() { return reason_of_system(GetLastError()); }
