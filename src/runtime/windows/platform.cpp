// The platform table on Windows: Win32 for the console, the code page and
// file identity; msvcrt.dll for opening files, pipes, the file search and,
// through the C library wrappers shared with POSIX, streams and the process
// exit. The process start, beside this file, makes the command line.
#include <windows.h>
#include <winternl.h>

#include <errno.h>
#include <fcntl.h>
#include <io.h>
#include <sys/stat.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <string>

#include "runtime/found_name.h"
#include "runtime/names.h"
#include "runtime/platform.h"
#include "runtime/platform_c_library.h"
#include "runtime/windows/process_start.h"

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

HANDLE handle_of(FILE* stream) { return reinterpret_cast<HANDLE>(_get_osfhandle(_fileno(stream))); }

// msvcrt.dll maps the system's code of a failed call to an errno value and
// keeps the code itself in _doserrno; a failure of its own leaves that 0.
// The system's code tells more where there is one.
void forget_reason() {
    errno = 0;
    _doserrno = 0;
}
Reason reason_of_c_library() {
    if (_doserrno != 0) return {ReasonSource::System, static_cast<std::int32_t>(_doserrno)};
    return {ReasonSource::CLibrary, errno};
}
Reason reason_of_system() { return {ReasonSource::System, static_cast<std::int32_t>(GetLastError())}; }

// Every file is opened here, below the stream, so that it is kept from the
// commands _popen starts (_O_NOINHERIT) and so that creating never empties.
Opened open_descriptor(const char* name, FileAccess access, FileForm form, int creation) {
    int flags = _O_WRONLY;
    const char* stream_mode = form == FileForm::Text ? "wt" : "wb";  // _fdopen's "w" keeps the bytes
    if (access == FileAccess::Read) {
        flags = _O_RDONLY;
        stream_mode = form == FileForm::Text ? "rt" : "rb";
    } else if (access == FileAccess::ReadWrite) {
        flags = _O_RDWR;
        stream_mode = form == FileForm::Text ? "r+t" : "r+b";
    }
    flags |= form == FileForm::Text ? _O_TEXT : _O_BINARY;
    forget_reason();
    const int descriptor = _open(name, flags | creation | _O_NOINHERIT, _S_IREAD | _S_IWRITE);
    if (descriptor < 0) return {nullptr, reason_of_c_library()};
    FILE* stream = _fdopen(descriptor, stream_mode);
    if (stream != nullptr) return {stream, {}};
    const Reason reason = reason_of_c_library();
    _close(descriptor);
    return {nullptr, reason};
}

// A name that is missing gives the contract's ENOENT, in place of the
// system's ERROR_FILE_NOT_FOUND or ERROR_PATH_NOT_FOUND.
Opened open_existing_file(const char* name, FileAccess access, FileForm form) {
    Opened existing = open_descriptor(name, access, form, 0);
    if (existing.stream == nullptr && errno == ENOENT) existing.reason = {ReasonSource::CLibrary, ENOENT};
    return existing;
}

// A name that is there gives the contract's EEXIST, in place of the
// system's ERROR_FILE_EXISTS.
Opened create_missing_file(const char* name, FileAccess access, FileForm form) {
    Opened created = open_descriptor(name, access, form, _O_CREAT | _O_EXCL);
    if (created.stream == nullptr && errno == EEXIST) created.reason = {ReasonSource::CLibrary, EEXIST};
    return created;
}

// The file index, from the call that answers for every disk handle: wine
// cannot give GetFileInformationByHandle the handles it makes of the
// descriptors a Unix process hands it. ntdll.dll is in every process, and
// reaching it by name keeps the program's imports as they are.
bool file_index(HANDLE file, std::uint64_t* index) {
    using QueryInformationFile = decltype(&NtQueryInformationFile);
    const auto query = reinterpret_cast<QueryInformationFile>(
        reinterpret_cast<void*>(GetProcAddress(GetModuleHandleW(L"ntdll.dll"), "NtQueryInformationFile")));
    if (query == nullptr) return false;
    IO_STATUS_BLOCK status;
    FILE_INTERNAL_INFORMATION internal;
    if (query(file, &status, &internal, sizeof internal, FileInternalInformation) < 0) return false;
    *index = static_cast<std::uint64_t>(internal.IndexNumber.QuadPart);
    return true;
}

// One file has one volume and one file index, whatever its name's spelling.
// Every disk handle is identified by the same calls, so that two handles on
// one file agree. Its volume comes from GetFileInformationByHandle, where it
// answers; on a handle wine made of a Unix descriptor no call gives it.
bool identify_disk_file(HANDLE file, FileIdentity* identity) {
    FILE_STANDARD_INFO standard;
    if (GetFileInformationByHandleEx(file, FileStandardInfo, &standard, sizeof standard) == 0) return false;
    if (!file_index(file, &identity->index)) return false;
    identity->kind = standard.Directory ? FileKind::Directory : FileKind::Regular;
    BY_HANDLE_FILE_INFORMATION information;
    identity->volume_known = GetFileInformationByHandle(file, &information) != 0;
    identity->volume = identity->volume_known ? information.dwVolumeSerialNumber : 0;
    return true;
}

// NUL, COM1, the console and pipes are no disk files and carry no identity.
FileLook identify_file(FILE* stream) {
    const HANDLE file = handle_of(stream);
    if (GetFileType(file) != FILE_TYPE_DISK) return {true, {FileKind::Other, 0, 0}, {}};
    FileIdentity identity;
    if (!identify_disk_file(file, &identity)) return {false, {}, reason_of_system()};
    return {true, identity, {}};
}

// The name is opened as msvcrt.dll's _open opens it, through the narrow
// call in the code page, but for its attributes alone and sharing
// everything, so that it disturbs no stream open on the file; a final
// reparse point, a symbolic link or a junction, is opened itself.
NameLook identify_name(const char* name) {
    const HANDLE file = CreateFileA(name, FILE_READ_ATTRIBUTES, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                    nullptr, OPEN_EXISTING, FILE_FLAG_OPEN_REPARSE_POINT | FILE_FLAG_BACKUP_SEMANTICS,
                                    nullptr);
    if (file == INVALID_HANDLE_VALUE) return {false, false, {}, 0, reason_of_system()};
    NameLook look{true, false, {}, 0, {}};
    FILE_ATTRIBUTE_TAG_INFO tag;
    FILE_STANDARD_INFO standard;
    if (GetFileInformationByHandleEx(file, FileAttributeTagInfo, &tag, sizeof tag) == 0) {
        look = {false, false, {}, 0, reason_of_system()};
    } else if ((tag.FileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0) {
        look.link = true;
    } else if (GetFileInformationByHandleEx(file, FileStandardInfo, &standard, sizeof standard) == 0 ||
               !identify_disk_file(file, &look.identity)) {
        look = {false, false, {}, 0, reason_of_system()};
    } else {
        look.names = standard.NumberOfLinks;
    }
    CloseHandle(file);
    return look;
}

// The narrow call, as the name was opened.
Outcome remove_name(const char* name) {
    forget_reason();
    if (_unlink(name) == 0) return {true, {}};
    return {false, reason_of_c_library()};
}

// A file just opened stands at its start, where SetEndOfFile cuts it.
Outcome empty_regular_file(FILE* stream) {
    if (SetEndOfFile(handle_of(stream)) != 0) return {true, {}};
    return {false, reason_of_system()};
}

Opened open_pipe(const char* command) {
    forget_reason();
    FILE* stream = _popen(command, "w");
    return {stream, stream != nullptr ? Reason{} : reason_of_c_library()};
}

// Windows has no signals: a command ended from outside has the exit status
// it was given.
CommandEnd close_pipe(FILE* stream) {
    forget_reason();
    const int status = _pclose(stream);
    if (status == -1 && (errno != 0 || _doserrno != 0)) return {false, 0, reason_of_c_library()};
    return {true, status, {}};
}

// A pipe whose reader has gone answers ERROR_BROKEN_PIPE, which msvcrt.dll
// maps to EPIPE, or, while the reader is closing it, ERROR_NO_DATA, which it
// does not.
WriteResult write_result(bool succeeded) {
    if (succeeded) return {WriteOutcome::Written, {}};
    const bool reader_gone = errno == EPIPE || _doserrno == ERROR_BROKEN_PIPE || _doserrno == ERROR_NO_DATA;
    return {reader_gone ? WriteOutcome::ReaderGone : WriteOutcome::Failed, reason_of_c_library()};
}

WriteResult write_stream(const void* bytes, std::size_t count, FILE* stream) {
    forget_reason();
    return write_result(fwrite(bytes, count, 1, stream) == 1);
}

// msvcrt.dll's fclose reports success over a flush that failed, so a close
// is only trusted after this has said every byte went out. A flush that
// succeeds over an earlier failed write has no reason of its own to give.
WriteResult flush(FILE* stream) {
    forget_reason();
    if (fflush(stream) != 0) return write_result(false);
    return {ferror(stream) ? WriteOutcome::Failed : WriteOutcome::Written, {}};
}

// The system's message, in the code page, without the line end it closes
// with; the C library's text for an errno value.
std::size_t describe_reason(Reason reason, char* text, std::size_t capacity) {
    if (reason.source == ReasonSource::CLibrary) return c_library::copy_description(strerror(reason.code), text, capacity);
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

void use_native_separators(char* name) { turn_separators(name, '/', '\\'); }

// The search runs on UTF-16 names. The narrow one hands back each name in
// the code page inside a record of 260 bytes, and what it does with a name
// too long for it is the system's affair; here the portable code cuts it.
void copy_entry(const _wfinddata_t& found, FoundEntry* entry) {
    entry->attributes = found.attrib;
    // WCHAR is a 16-bit UTF-16 unit, as char16_t is.
    copy_found_name(reinterpret_cast<const char16_t*>(found.name), entry->name);
}

// The pattern read in the code page, as the narrow search would read it.
std::intptr_t find_first(const char* pattern, FoundEntry* entry) {
    const int units = MultiByteToWideChar(CP_ACP, 0, pattern, -1, nullptr, 0);
    if (units <= 0) return -1;
    std::wstring wide(static_cast<std::size_t>(units), L'\0');
    if (MultiByteToWideChar(CP_ACP, 0, pattern, -1, wide.data(), units) != units) return -1;
    _wfinddata_t found;
    const intptr_t search = _wfindfirst(wide.c_str(), &found);
    if (search >= 0) copy_entry(found, entry);
    return search;
}

int find_next(std::intptr_t search, FoundEntry* entry) {
    _wfinddata_t found;
    const int result = _wfindnext(search, &found);
    if (result == 0) copy_entry(found, entry);
    return result;
}

int find_close(std::intptr_t search) { return _findclose(search); }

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

Platform platform = {
    .command_line = windows_command_line,
    .allocate = c_library::allocate,
    .release = c_library::release,
    .register_exit_hook = c_library::register_exit_hook,
    .exit_process = c_library::exit_process,
    .print_report = c_library::print_report,
    .standard_output = standard_output,
    .standard_error = standard_error,
    .write_console = write_console,
    .screen_buffer_info = screen_buffer_info,
    .largest_window_rows = largest_window_rows,
    .get_console_mode = get_console_mode,
    .set_console_mode = set_console_mode,
    .open_existing_file = open_existing_file,
    .create_missing_file = create_missing_file,
    .identify_file = identify_file,
    .empty_regular_file = empty_regular_file,
    .identify_name = identify_name,
    .remove_name = remove_name,
    .set_buffer = c_library::set_buffer,
    .seek = c_library::seek,
    .read_stream = c_library::read_stream,
    .write_stream = write_stream,
    .flush = flush,
    .close_file = c_library::close_file,
    .open_pipe = open_pipe,
    .close_pipe = close_pipe,
    .standard_output_stream = c_library::standard_output_stream,
    .standard_error_stream = c_library::standard_error_stream,
    .describe_reason = describe_reason,
    .compare_ignoring_case = compare_ignoring_case,
    .compare_prefix_ignoring_case = compare_prefix_ignoring_case,
    .use_native_separators = use_native_separators,
    .find_first = find_first,
    .find_next = find_next,
    .find_close = find_close,
    .active_code_page = active_code_page,
    .wide_command_line = wide_command_line,
    .to_wide = to_wide,
    .from_wide = from_wide,
    .write_console_wide = write_console_wide,
};
