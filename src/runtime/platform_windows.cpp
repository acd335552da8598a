// The platform table on Windows: Win32 for the command line and the console,
// msvcrt.dll for streams, pipes, the file search and the process exit.
#include <windows.h>

#include <io.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "runtime/platform.h"

namespace {

HANDLE as_handle(ConsoleHandle handle) { return reinterpret_cast<HANDLE>(handle); }

const char* command_line() { return GetCommandLineA(); }
void* allocate(std::size_t size) { return malloc(size); }
void release(void* block) { free(block); }
int register_exit_hook(void (*hook)()) { return atexit(hook); }
void exit_process(int status) { exit(status); }
void print_report(const char* text) { printf("%s", text); }

ConsoleHandle standard_output() {
    return reinterpret_cast<ConsoleHandle>(GetStdHandle(STD_OUTPUT_HANDLE));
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

FILE* open_file(const char* name, const char* mode) { return fopen(name, mode); }
int set_buffer(FILE* stream, std::size_t size) { return setvbuf(stream, nullptr, _IOFBF, size); }
int seek(FILE* stream, long offset) { return fseek(stream, offset, SEEK_SET); }
// The bytes delivered, or -1 when the stream failed rather than ended.
std::ptrdiff_t read(void* bytes, std::size_t count, FILE* stream) {
    const std::size_t delivered = fread(bytes, 1, count, stream);
    return delivered < count && ferror(stream) ? -1 : static_cast<std::ptrdiff_t>(delivered);
}
std::size_t write(const void* bytes, std::size_t count, FILE* stream) {
    return fwrite(bytes, count, 1, stream);
}
int close_file(FILE* stream) { return fclose(stream); }
FILE* open_pipe(const char* command) { return _popen(command, "w"); }
int close_pipe(FILE* stream) { return _pclose(stream); }
FILE* standard_output_stream() { return stdout; }
FILE* standard_error_stream() { return stderr; }

int compare_ignoring_case(const char* a, const char* b) { return _stricmp(a, b); }
int compare_prefix_ignoring_case(const char* a, const char* b, std::size_t count) {
    return _strnicmp(a, b, count);
}

void use_native_separators(char* name) {
    for (char* at = name; *at != '\0'; ++at) {
        if (*at == '/') *at = '\\';
    }
}

// One file has one volume and one file index, whatever its name's spelling.
bool identify(HANDLE file, BY_HANDLE_FILE_INFORMATION* identity) {
    return file != INVALID_HANDLE_VALUE && GetFileInformationByHandle(file, identity) != 0;
}

bool is_same_file(FILE* stream, const char* name) {
    BY_HANDLE_FILE_INFORMATION open_identity;
    if (!identify(reinterpret_cast<HANDLE>(_get_osfhandle(_fileno(stream))), &open_identity)) {
        return false;
    }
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
    strncpy(entry->name, found.name, sizeof entry->name - 1);
    entry->name[sizeof entry->name - 1] = '\0';
}

std::intptr_t find_first(const char* pattern, FoundEntry* entry) {
    _finddata_t found;
    const intptr_t search = _findfirst(pattern, &found);
    if (search >= 0) copy_entry(found, entry);
    return search;
}

int find_next(std::intptr_t search, FoundEntry* entry) {
    _finddata_t found;
    const int result = _findnext(search, &found);
    if (result == 0) copy_entry(found, entry);
    return result;
}

int find_close(std::intptr_t search) { return _findclose(search); }

}  // namespace

Platform platform = {
    .command_line = command_line,
    .allocate = allocate,
    .release = release,
    .register_exit_hook = register_exit_hook,
    .exit_process = exit_process,
    .print_report = print_report,
    .standard_output = standard_output,
    .write_console = write_console,
    .screen_buffer_info = screen_buffer_info,
    .largest_window_rows = largest_window_rows,
    .get_console_mode = get_console_mode,
    .set_console_mode = set_console_mode,
    .open_file = open_file,
    .set_buffer = set_buffer,
    .seek = seek,
    .read = read,
    .write = write,
    .close_file = close_file,
    .open_pipe = open_pipe,
    .close_pipe = close_pipe,
    .standard_output_stream = standard_output_stream,
    .standard_error_stream = standard_error_stream,
    .compare_ignoring_case = compare_ignoring_case,
    .compare_prefix_ignoring_case = compare_prefix_ignoring_case,
    .use_native_separators = use_native_separators,
    .is_same_file = is_same_file,
    .find_first = find_first,
    .find_next = find_next,
    .find_close = find_close,
};

void keep_process_arguments(int, char**) {}
