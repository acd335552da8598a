// The platform table on Windows: Win32 for the console and the code page;
// msvcrt.dll for streams and pipes, and, through the C library wrappers
// shared with POSIX, the process exit. The files, the file search and the
// process start, which makes the command line, are in the files beside it.
#include <windows.h>

#include <errno.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <algorithm>
#include <iterator>

#include "runtime/names.h"
#include "runtime/platform.h"
#include "runtime/platform_c_library.h"
#include "runtime/windows/files.h"
#include "runtime/windows/interruptions.h"
#include "runtime/windows/process_start.h"
#include "runtime/windows/reasons.h"
#include "runtime/windows/search.h"
#include "runtime/windows/streams.h"

namespace {

HANDLE as_handle(ConsoleHandle handle) { return reinterpret_cast<HANDLE>(handle); }

ConsoleHandle standard_output() {
    return reinterpret_cast<ConsoleHandle>(GetStdHandle(STD_OUTPUT_HANDLE));
}

ConsoleHandle standard_error() {
    return reinterpret_cast<ConsoleHandle>(GetStdHandle(STD_ERROR_HANDLE));
}

bool write_console(ConsoleHandle handle, const void* bytes, std::uint32_t count,
                   std::uint32_t* written) {
    DWORD taken = 0;
    const BOOL ok = WriteFile(as_handle(handle), bytes, count, &taken, nullptr);
    *written = taken;
    return ok != 0;
}

bool screen_buffer_info(ConsoleHandle handle, ScreenBufferInfo* info) {
    CONSOLE_SCREEN_BUFFER_INFO buffer;
    if (!GetConsoleScreenBufferInfo(as_handle(handle), &buffer)) return false;
    info->width = buffer.dwSize.X;
    info->cursor_x = buffer.dwCursorPosition.X;
    info->cursor_y = buffer.dwCursorPosition.Y;
    return true;
}

int largest_window_rows(ConsoleHandle handle) {
    return GetLargestConsoleWindowSize(as_handle(handle)).Y;
}

bool get_console_mode(ConsoleHandle handle, std::uint32_t* mode) {
    DWORD current = 0;
    const BOOL ok = GetConsoleMode(as_handle(handle), &current);
    *mode = current;
    return ok != 0;
}

bool set_console_mode(ConsoleHandle handle, std::uint32_t mode) {
    return SetConsoleMode(as_handle(handle), mode) != 0;
}


Opened open_pipe(const char* command) {
    forget_reason();
    FILE* stream = _popen(command, "w");
    return {stream_of(stream), stream != nullptr ? Reason{} : reason_of_c_library()};
}

// Windows has no signals: a command ended from outside has the exit status
// it was given.
CommandEnd close_pipe(Stream* stream) {
    forget_reason();
    const int status = _pclose(file_of(stream));
    if (status == -1 && (c_library_error() != 0 || system_error() != 0)) return {false, 0, reason_of_c_library()};
    return {true, status, {}};
}

// The streams' seeks, reads and closes tell the system's reason, as their
// writes do: msvcrt.dll keeps the system's code of a failed call in
// _doserrno, where errno has only the C library's rough mapping of it.
Outcome seek_from(Stream* stream, long offset, int origin) {
    forget_reason();
    if (std::fseek(file_of(stream), offset, origin) == 0) return {true, {}};
    return {false, reason_of_c_library()};
}
Outcome seek(Stream* stream, long offset) { return seek_from(stream, offset, SEEK_SET); }
Outcome seek_in_place(Stream* stream) { return seek_from(stream, 0, SEEK_CUR); }

// The stream's error flag, as ferror reads it, without a call.
bool stream_failed(const FILE* stream) { return (stream->_flag & _IOERR) != 0; }

// The conversion reads its bytes one at a time. mingw's _getc_nolock takes
// one from the stream's buffer in the program itself and calls msvcrt.dll
// (_filbuf) only to fill the buffer, where fread is a call for every byte.
// The run's thread alone uses the streams, so their lock is not needed.
ReadResult read_stream(void* bytes, std::size_t count, Stream* of_table) {
    FILE* const stream = file_of(of_table);
    forget_reason();
    std::size_t delivered = 0;
    if (count == 1) {
        const int byte = _getc_nolock(stream);
        if (byte != EOF) *static_cast<unsigned char*>(bytes) = static_cast<unsigned char>(byte);
        delivered = byte != EOF ? 1 : 0;
    } else {
        delivered = std::fread(bytes, 1, count, stream);
    }
    if (delivered < count && stream_failed(stream)) return {0, reason_of_c_library()};
    return {delivered, {}};
}

Outcome close_file(Stream* stream) {
    forget_reason();
    if (std::fclose(file_of(stream)) == 0) return {true, {}};
    return {false, reason_of_c_library()};
}

static_assert(SystemBrokenPipe == ERROR_BROKEN_PIPE && SystemNoData == ERROR_NO_DATA);

// msvcrt.dll fails a write that the system took only part of, and gives
// no system code for it (wine's maps the missing code to EINVAL); one that
// the system took nothing of without a code it fails with ENOSPC. A file
// takes fewer bytes than it is given only when its disk is full.
Reason reason_of_failed_write() {
    const int error = c_library_error();
    const bool cut_short = system_error() == 0 && (error == 0 || error == EINVAL || error == ENOSPC);
    return cut_short ? reason_of_system(ERROR_DISK_FULL) : reason_of_c_library();
}

WriteResult write_result(bool succeeded) {
    if (succeeded) return {WriteOutcome::Written, {}};
    return {failed_write_outcome(c_library_error(), system_error()), reason_of_failed_write()};
}

// The sprite is written in pieces of one or two bytes: a "$", a value, a
// comma. Such a piece goes into the stream's buffer byte by byte through
// mingw's _putc_nolock, in the program itself, which calls msvcrt.dll
// (_flsbuf) only to empty or make the buffer, where fwrite is a call for
// every piece; a longer piece goes through fwrite. Either way a failure is
// the same failure. The buffer holds the bytes as handed over, and a text
// stream turns LF into CR LF below it, after either.
constexpr std::size_t LongestShortWrite = 8;
bool put_piece(const void* bytes, std::size_t count, FILE* stream) {
    if (count == 0 || count > LongestShortWrite) return std::fwrite(bytes, count, 1, stream) == 1;
    const unsigned char* byte = static_cast<const unsigned char*>(bytes);
    for (std::size_t at = 0; at < count; ++at) {
        if (_putc_nolock(byte[at], stream) == EOF) return false;
    }
    return true;
}

WriteResult write_stream(const void* bytes, std::size_t count, Stream* stream) {
    forget_reason();
    return write_result(put_piece(bytes, count, file_of(stream)));
}

// msvcrt.dll's fclose reports success over a flush that failed, so a close
// is only trusted after this has said every byte went out. A flush that
// succeeds over an earlier failed write has no reason of its own to give.
WriteResult flush(Stream* stream) {
    forget_reason();
    if (fflush(file_of(stream)) != 0) return write_result(false);
    return {stream_failed(file_of(stream)) ? WriteOutcome::Failed : WriteOutcome::Written, {}};
}

int set_buffer(Stream* stream, std::size_t size) { return std::setvbuf(file_of(stream), nullptr, _IOFBF, size); }
Stream* standard_output_stream() { return stream_of(stdout); }
Stream* standard_error_stream() { return stream_of(stderr); }
void print_report(const char* text) { std::printf("%s", text); }

// The system's codes for the errno values that these files give of their
// own, or that msvcrt.dll gives with no system code: a reason then reads in
// the system's language, as every other one does, and never in English
// beside a message in German.
struct SystemCodeOf {
    int c_library;
    DWORD system;
};
constexpr SystemCodeOf SystemCodes[] = {
    {ENOENT, ERROR_FILE_NOT_FOUND},     {EEXIST, ERROR_FILE_EXISTS},          {ENAMETOOLONG, ERROR_FILENAME_EXCED_RANGE},
    {ENOMEM, ERROR_NOT_ENOUGH_MEMORY},  {EACCES, ERROR_ACCESS_DENIED},        {ENOSPC, ERROR_DISK_FULL},
    {EBADF, ERROR_INVALID_HANDLE},      {EPIPE, ERROR_BROKEN_PIPE},           {EMFILE, ERROR_TOO_MANY_OPEN_FILES},
    {EINVAL, ERROR_INVALID_PARAMETER},
};

// The system's message, in the code page, without the line end it closes
// with; for an errno value, the message of its system code, or the C
// library's text for one that has none.
std::size_t describe_reason(Reason reason, char* text, std::size_t capacity) {
    if (reason.source == ReasonSource::CLibrary) {
        const auto code = std::find_if(std::begin(SystemCodes), std::end(SystemCodes),
                                       [&](const SystemCodeOf& known) { return known.c_library == reason.code; });
        if (code == std::end(SystemCodes)) return c_library::copy_description(strerror(reason.code), text, capacity);
        reason = reason_of_system(code->system);
    }
    if (reason.source != ReasonSource::System || capacity == 0 || capacity > 0xffff) {
        return c_library::copy_description("", text, capacity);
    }
    DWORD length = FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr,
                                  static_cast<DWORD>(reason.code), 0, text, static_cast<DWORD>(capacity), nullptr);
    while (length > 0 && (text[length - 1] == '\n' || text[length - 1] == '\r' || text[length - 1] == ' ')) --length;
    text[length] = '\0';
    return length;
}

int compare_ignoring_case(const char* a, const char* b) { return _stricmp(a, b); }
int compare_prefix_ignoring_case(const char* a, const char* b, std::size_t count) {
    return _strnicmp(a, b, count);
}

bool use_native_separators(char* name, std::size_t length) { return turn_separators(name, length, '/', '\\'); }

std::uint32_t active_code_page() { return GetACP(); }

// WCHAR is a 16-bit UTF-16 unit, as char16_t is.
const char16_t* wide_command_line() { return reinterpret_cast<const char16_t*>(GetCommandLineW()); }

std::size_t to_wide(const char* bytes, std::size_t count, char16_t* wide, std::size_t capacity) {
    constexpr std::size_t Largest = 0x7fffffff;
    if (count == 0 || count > Largest || capacity > Largest) return 0;
    const int units = MultiByteToWideChar(CP_ACP, 0, bytes, static_cast<int>(count),
                                          reinterpret_cast<wchar_t*>(wide), static_cast<int>(capacity));
    return units > 0 ? static_cast<std::size_t>(units) : 0;
}

// Best fit would turn a full-width quote into a double quote and an
// ideographic space into a blank. UTF-8 has a character for everything but
// a lone surrogate, and takes no flags of this kind.
std::size_t from_wide(const char16_t* units, std::size_t count, char* bytes, std::size_t capacity) {
    constexpr std::size_t Largest = 0x7fffffff;
    if (count == 0 || count > Largest || capacity > Largest) return 0;
    const DWORD flags = GetACP() == CP_UTF8 ? 0 : WC_NO_BEST_FIT_CHARS;
    const int written = WideCharToMultiByte(CP_ACP, flags, reinterpret_cast<const wchar_t*>(units),
                                            static_cast<int>(count), bytes, static_cast<int>(capacity), nullptr, nullptr);
    return written > 0 ? static_cast<std::size_t>(written) : 0;
}

bool write_console_wide(ConsoleHandle handle, const char16_t* units, std::uint32_t count,
                        std::uint32_t* written) {
    DWORD taken = 0;
    const BOOL ok = WriteConsoleW(as_handle(handle), units, count, &taken, nullptr);
    *written = taken;
    return ok != 0;
}

}  // namespace

const ReasonPlaces run_thread_reasons = this_thread_reasons();

Platform platform = {
    .command_line = windows_command_line,
    .allocate = c_library::allocate,
    .release = c_library::release,
    .register_exit_hook = c_library::register_exit_hook,
    .exit_process = c_library::exit_process,
    .print_report = print_report,
    .standard_output = standard_output,
    .standard_error = standard_error,
    .write_console = write_console,
    .screen_buffer_info = screen_buffer_info,
    .largest_window_rows = largest_window_rows,
    .get_console_mode = get_console_mode,
    .set_console_mode = set_console_mode,
    .open_existing_file = windows_open_existing_file,
    .create_missing_file = windows_create_missing_file,
    .identify_file = windows_identify_file,
    .identify_name = windows_identify_name,
    .link_target = windows_link_target,
    .create_new_file = windows_create_new_file,
    .set_rights = windows_set_rights,
    .replace_name = windows_replace_name,
    .file_index = windows_file_index,
    .remove_name = windows_remove_name,
    .unique_seed = windows_unique_seed,
    .catch_interruptions = windows_catch_interruptions,
    .hold_interruptions = windows_hold_interruptions,
    .release_interruptions = windows_release_interruptions,
    .set_buffer = set_buffer,
    .seek = seek,
    .seek_in_place = seek_in_place,
    .read_stream = read_stream,
    .write_stream = write_stream,
    .flush = flush,
    .close_file = close_file,
    .open_pipe = open_pipe,
    .close_pipe = close_pipe,
    .standard_output_stream = standard_output_stream,
    .standard_error_stream = standard_error_stream,
    .describe_reason = describe_reason,
    .compare_ignoring_case = compare_ignoring_case,
    .compare_prefix_ignoring_case = compare_prefix_ignoring_case,
    .use_native_separators = use_native_separators,
    .find_first = windows_find_first,
    .find_next = windows_find_next,
    .find_close = windows_find_close,
    .active_code_page = active_code_page,
    .wide_command_line = wide_command_line,
    .to_wide = to_wide,
    .from_wide = from_wide,
    .write_console_wide = write_console_wide,
};
