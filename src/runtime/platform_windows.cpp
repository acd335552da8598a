// The platform table on Windows: Win32 for the command line, the console and
// file identity; msvcrt.dll for pipes, the file search and, through the C
// library wrappers shared with POSIX, streams and the process exit.
#include <windows.h>

#include <io.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "runtime/platform.h"
#include "runtime/platform_c_library.h"

namespace {

// ConsoleHandle is an integer as wide as a pointer, so the cast back yields the very HANDLE that
// standard_output turned into one.
HANDLE as_handle(ConsoleHandle handle) { return reinterpret_cast<HANDLE>(handle); }

const char* command_line() { return GetCommandLineA(); }

// GetStdHandle's failure values, null and INVALID_HANDLE_VALUE, pass through as 0 and -1; nothing
// is checked here.
ConsoleHandle standard_output() {
    return reinterpret_cast<ConsoleHandle>(GetStdHandle(STD_OUTPUT_HANDLE));
}

bool write_console(ConsoleHandle handle, const void* bytes, std::uint32_t count,
                   std::uint32_t* written) {
    DWORD taken = 0;
    // WriteFile takes plain bytes, so the same call also serves an output redirected to a file or
    // a pipe. The count goes through a local DWORD and is stored on failure too.
    const BOOL ok = WriteFile(as_handle(handle), bytes, count, &taken, nullptr);
    *written = taken;
    return ok != 0;
}

bool screen_buffer_info(ConsoleHandle handle, ScreenBufferInfo* info) {
    CONSOLE_SCREEN_BUFFER_INFO buffer;
    // The call fails for a handle that is no console screen buffer, and `info` then keeps what it
    // held.
    if (!GetConsoleScreenBufferInfo(as_handle(handle), &buffer)) return false;
    info->width = buffer.dwSize.X;
    info->cursor_x = buffer.dwCursorPosition.X;
    info->cursor_y = buffer.dwCursorPosition.Y;
    return true;
}

int largest_window_rows(ConsoleHandle handle) {
    // GetLargestConsoleWindowSize reports failure as a size of zero, so 0 rows means that the
    // platform could not tell.
    return GetLargestConsoleWindowSize(as_handle(handle)).Y;
}

bool get_console_mode(ConsoleHandle handle, std::uint32_t* mode) {
    // Starting from 0 gives the caller a defined mode even when the call fails, as it does for a
    // redirected output.
    DWORD current = 0;
    const BOOL ok = GetConsoleMode(as_handle(handle), &current);
    *mode = current;
    return ok != 0;
}

bool set_console_mode(ConsoleHandle handle, std::uint32_t mode) {
    return SetConsoleMode(as_handle(handle), mode) != 0;
}

// With "w" the stream feeds the command's standard input. It has to end in _pclose, which also
// waits for the command; fclose would not.
FILE* open_pipe(const char* command) { return _popen(command, "w"); }
int close_pipe(FILE* stream) { return _pclose(stream); }

int compare_ignoring_case(const char* a, const char* b) { return _stricmp(a, b); }
int compare_prefix_ignoring_case(const char* a, const char* b, std::size_t count) {
    return _strnicmp(a, b, count);
}

void use_native_separators(char* name) {
    // One byte replaces one byte, so the length stays: "a/b\c" becomes "a\b\c".
    for (char* at = name; *at != '\0'; ++at) {
        if (*at == '/') *at = '\\';
    }
}

// One file has one volume and one file index, whatever its name's spelling.
bool identify(HANDLE file, BY_HANDLE_FILE_INFORMATION* identity) {
    return file != INVALID_HANDLE_VALUE && GetFileInformationByHandle(file, identity) != 0;
}

// Compares volume and file index, not spelling. A stream that cannot be identified counts as the
// same file, while a name that cannot be opened or identified counts as another.
bool is_same_file(FILE* stream, const char* name) {
    BY_HANDLE_FILE_INFORMATION open_identity;
    // The handle from _get_osfhandle still belongs to the stream, so it is not closed here.
    if (!identify(reinterpret_cast<HANDLE>(_get_osfhandle(_fileno(stream))), &open_identity)) {
        return true;
    }
    // Access 0 asks for the file's attributes alone, and sharing everything avoids a clash with
    // the stream that already has it open. OPEN_EXISTING creates nothing, and
    // FILE_FLAG_BACKUP_SEMANTICS lets a folder be opened too.
    HANDLE named = CreateFileA(name, 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                               nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    BY_HANDLE_FILE_INFORMATION named_identity;
    const bool same = identify(named, &named_identity) &&
                      named_identity.dwVolumeSerialNumber == open_identity.dwVolumeSerialNumber &&
                      named_identity.nFileIndexHigh == open_identity.nFileIndexHigh &&
                      named_identity.nFileIndexLow == open_identity.nFileIndexLow;
    if (named != INVALID_HANDLE_VALUE) CloseHandle(named);
    return same;
}

void copy_entry(const _finddata_t& found, FoundEntry* entry) {
    entry->attributes = found.attrib;
    // strncpy writes no zero byte when the name fills the count, so the last byte is set
    // separately; a longer name is cut.
    strncpy(entry->name, found.name, sizeof entry->name - 1);
    entry->name[sizeof entry->name - 1] = '\0';
}

std::intptr_t find_first(const char* pattern, FoundEntry* entry) {
    _finddata_t found;
    // _findfirst returns -1 when nothing matches or the search fails; `entry` is then left alone,
    // and there is no search to close.
    const intptr_t search = _findfirst(pattern, &found);
    if (search >= 0) copy_entry(found, entry);
    return search;
}

int find_next(std::intptr_t search, FoundEntry* entry) {
    _finddata_t found;
    const int result = _findnext(search, &found);
    // Any result but 0 leaves the previous entry in place; the search itself stays open until
    // find_close.
    if (result == 0) copy_entry(found, entry);
    return result;
}

int find_close(std::intptr_t search) { return _findclose(search); }

}  // namespace

// Every value is a function's address, so the table is filled before any initializer that runs at
// start could call through it.
Platform platform = {
    .command_line = command_line,
    .allocate = c_library::allocate,
    .release = c_library::release,
    .register_exit_hook = c_library::register_exit_hook,
    .exit_process = c_library::exit_process,
    .print_report = c_library::print_report,
    .standard_output = standard_output,
    .write_console = write_console,
    .screen_buffer_info = screen_buffer_info,
    .largest_window_rows = largest_window_rows,
    .get_console_mode = get_console_mode,
    .set_console_mode = set_console_mode,
    .open_file = c_library::open_file,
    .set_buffer = c_library::set_buffer,
    .seek = c_library::seek,
    .read = c_library::read,
    .write = c_library::write,
    .close_file = c_library::close_file,
    .open_pipe = open_pipe,
    .close_pipe = close_pipe,
    .standard_output_stream = c_library::standard_output_stream,
    .standard_error_stream = c_library::standard_error_stream,
    .compare_ignoring_case = compare_ignoring_case,
    .compare_prefix_ignoring_case = compare_prefix_ignoring_case,
    .use_native_separators = use_native_separators,
    .is_same_file = is_same_file,
    .find_first = find_first,
    .find_next = find_next,
    .find_close = find_close,
};

// Nothing has to be prepared here, and the arguments go unused: command_line reads the raw line
// from the system instead.
void start_process(int, char**) {}
