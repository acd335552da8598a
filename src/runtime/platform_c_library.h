// The platform calls that are plain C library on both systems (msvcrt.dll on
// Windows, the C library on POSIX): storage, the process exit and its hooks,
// the default report, the refusal to start, and buffered streams. Each
// platform file puts them into its table; only the platform files include
// this.
#pragma once

#include <cstddef>
#include <cstdio>
#include <cstdlib>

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
inline int seek(std::FILE* stream, long offset) { return std::fseek(stream, offset, SEEK_SET); }
// The bytes delivered, or -1 when the stream failed rather than ended.
inline std::ptrdiff_t read_result(std::size_t delivered, std::size_t count, std::FILE* stream) {
    return delivered < count && std::ferror(stream) ? -1 : static_cast<std::ptrdiff_t>(delivered);
}
inline std::ptrdiff_t read_stream(void* bytes, std::size_t count, std::FILE* stream) {
    return read_result(std::fread(bytes, 1, count, stream), count, stream);
}
inline std::size_t write_stream(const void* bytes, std::size_t count, std::FILE* stream) {
    return std::fwrite(bytes, count, 1, stream);
}
// Some C libraries' fclose reports success over a flush that failed, so a
// close is only trusted after this has said every byte went out.
inline int flush(std::FILE* stream) {
    return std::fflush(stream) == 0 && !std::ferror(stream) ? 0 : EOF;
}
inline int close_file(std::FILE* stream) { return std::fclose(stream); }
inline std::FILE* standard_output_stream() { return stdout; }
inline std::FILE* standard_error_stream() { return stderr; }

}  // namespace c_library
