// The platform calls that are plain C library on both systems (msvcrt.dll on
// Windows, the C library on POSIX): storage, the process exit and its hooks,
// the default report, the refusal to start, and buffered streams. Each
// platform file puts them into its table; only the platform files include
// this.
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
inline void print_report(const char* text) { std::printf("%s", text); }

// Refuses the run: ends the process before anything of it has happened,
// with one line on standard error and status 1.
[[noreturn]] inline void refuse_to_start(const char* line) {
    std::fputs(line, stderr);  // nothing more can be done if this fails
    std::exit(1);
}

inline int set_buffer(std::FILE* stream, std::size_t size) {
    return std::setvbuf(stream, nullptr, _IOFBF, size);
}

inline Reason reason_of_errno() { return {ReasonSource::CLibrary, errno}; }

inline Outcome outcome_of(bool succeeded) { return {succeeded, succeeded ? Reason{} : reason_of_errno()}; }

inline Outcome seek_from(std::FILE* stream, long offset, int origin) {
    errno = 0;
    return outcome_of(std::fseek(stream, offset, origin) == 0);
}
inline Outcome seek(std::FILE* stream, long offset) { return seek_from(stream, offset, SEEK_SET); }
inline Outcome seek_in_place(std::FILE* stream) { return seek_from(stream, 0, SEEK_CUR); }
// A short read fails only when the stream failed rather than ended.
inline ReadResult read_result(std::size_t delivered, std::size_t count, std::FILE* stream) {
    if (delivered < count && std::ferror(stream)) return {0, reason_of_errno()};
    return {delivered, {}};
}
inline ReadResult read_stream(void* bytes, std::size_t count, std::FILE* stream) {
    errno = 0;
    return read_result(std::fread(bytes, 1, count, stream), count, stream);
}
inline Outcome close_file(std::FILE* stream) {
    errno = 0;
    return outcome_of(std::fclose(stream) == 0);
}
// The sprite is written in pieces of one or two bytes: a "$", a value, a
// comma. Such a piece goes into the stream's buffer byte by byte, through
// the C library's unlocked put of one byte, which costs a few instructions
// in the program itself where fwrite costs a hundred and a call; the C
// library is called only when the buffer is full or not yet made, as
// fwrite would. A longer piece goes through `write_whole`, fwrite's
// signature. Either way a failure is the same failure. The put and the
// write come as callables, so that a C library's put that is a macro
// expands here.
inline constexpr std::size_t LongestShortWrite = 8;
template <typename PutByte, typename WriteWhole>
inline bool put_piece(const void* bytes, std::size_t count, std::FILE* stream, PutByte put_byte,
                      WriteWhole write_whole) {
    if (count == 0 || count > LongestShortWrite) return write_whole(bytes, count, 1, stream) == 1;
    const unsigned char* byte = static_cast<const unsigned char*>(bytes);
    for (std::size_t at = 0; at < count; ++at) {
        if (put_byte(byte[at], stream) == EOF) return false;
    }
    return true;
}

// Copies a platform's text, as much of it as fits with its zero byte.
inline std::size_t copy_description(const char* description, char* text, std::size_t capacity) {
    if (capacity == 0) return 0;
    const std::size_t length = std::min(std::strlen(description), capacity - 1);
    std::memcpy(text, description, length);
    text[length] = '\0';
    return length;
}
inline std::FILE* standard_output_stream() { return stdout; }
inline std::FILE* standard_error_stream() { return stderr; }

}  // namespace c_library
