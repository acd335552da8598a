// The platform calls that are plain C library on both systems (msvcrt.dll on
// Windows, the C library on POSIX): storage, the process exit and its hooks,
// the refusal to start, and errno as a reason. Each platform file puts them
// into its table; only the platform files include this.
#pragma once

#include <algorithm>
#include <cerrno>
#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "runtime/platform.h"

namespace c_library {

inline void* allocate(std::size_t size) { return std::malloc(size); }
inline void release(void* block) { std::free(block); }
inline int register_exit_hook(void (*hook)()) { return std::atexit(hook); }
inline void exit_process(int status) { std::exit(status); }

// Refuses the run: ends the process before anything of it has happened,
// with one line on standard error and status 1.
[[noreturn]] inline void refuse_to_start(const char* line) {
    std::fputs(line, stderr);  // nothing more can be done if this fails
    std::exit(1);
}

inline Reason reason_of_errno() { return {ReasonSource::CLibrary, errno}; }

inline Outcome outcome_of(bool succeeded) { return {succeeded, succeeded ? Reason{} : reason_of_errno()}; }

// Copies a platform's text, as much of it as fits with its zero byte.
inline std::size_t copy_description(const char* description, char* text, std::size_t capacity) {
    if (capacity == 0) return 0;
    const std::size_t length = std::min(std::strlen(description), capacity - 1);
    std::memcpy(text, description, length);
    text[length] = '\0';
    return length;
}

}  // namespace c_library
