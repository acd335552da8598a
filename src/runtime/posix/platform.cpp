// The platform table on POSIX: write(2) on descriptor 1 for the console,
// names, and the C library wrappers shared with Windows; the files, the
// layer's own streams, the pipes, the directory search and the command
// line come from the files beside this one. There are no console windows here, so the
// console queries always fail.
#include <errno.h>
#include <stdint.h>
#include <stdio.h>
#include <string.h>
#include <unistd.h>

#include "runtime/names.h"
#include "runtime/platform.h"
#include "runtime/platform_c_library.h"
#include "runtime/posix/files.h"
#include "runtime/posix/interruptions.h"
#include "runtime/posix/pipe.h"
#include "runtime/posix/process_start.h"
#include "runtime/posix/search.h"
#include "runtime/posix/stream_table.h"
#include "runtime/posix/streams.h"

namespace {

using c_library::reason_of_errno;

ConsoleHandle standard_output() { return STDOUT_FILENO; }
ConsoleHandle standard_error() { return STDERR_FILENO; }

bool write_console(ConsoleHandle handle, const void* bytes, std::uint32_t count,
                   std::uint32_t* written) {
    ssize_t taken;
    do {
        taken = ::write(static_cast<int>(handle), bytes, count);
    } while (taken < 0 && errno == EINTR);
    *written = taken < 0 ? 0 : static_cast<std::uint32_t>(taken);
    return taken >= 0;
}

bool screen_buffer_info(ConsoleHandle, ScreenBufferInfo*) { return false; }
bool file_index(std::intptr_t, std::uint64_t*) { return false; }  // fstat tells a file's identity
int largest_window_rows(ConsoleHandle) { return 0; }
bool get_console_mode(ConsoleHandle, std::uint32_t*) { return false; }
bool set_console_mode(ConsoleHandle, std::uint32_t) { return false; }

// Names are bytes here, and there are no console windows to write to.
std::uint32_t active_code_page() { return 0; }
const char16_t* wide_command_line() { return nullptr; }
std::size_t to_wide(const char*, std::size_t, char16_t*, std::size_t) { return 0; }
std::size_t from_wide(const char16_t*, std::size_t, char*, std::size_t) { return 0; }
bool write_console_wide(ConsoleHandle, const char16_t*, std::uint32_t, std::uint32_t* written) {
    *written = 0;
    return false;
}

std::size_t describe_reason(Reason reason, char* text, std::size_t capacity) {
    const char* description = "";
    if (reason.source == ReasonSource::CLibrary) description = strerror(reason.code);
    if (reason.source == ReasonSource::Signal) description = strsignal(reason.code);
    return c_library::copy_description(description, text, capacity);
}

// Device names are ASCII; the C library's comparisons would also follow
// the locale's idea of case, and each brings its own large code along.
int ascii_lower(unsigned char byte) { return byte >= 'A' && byte <= 'Z' ? byte + ('a' - 'A') : byte; }
int compare_prefix_ignoring_case(const char* a, const char* b, std::size_t count) {
    for (std::size_t at = 0; at < count; ++at) {
        const int difference =
            ascii_lower(static_cast<unsigned char>(a[at])) - ascii_lower(static_cast<unsigned char>(b[at]));
        if (difference != 0 || a[at] == '\0') return difference;
    }
    return 0;
}
int compare_ignoring_case(const char* a, const char* b) { return compare_prefix_ignoring_case(a, b, SIZE_MAX); }

// The mirror image of the Windows rule, so both separators work on both.
bool use_native_separators(char* name, std::size_t length) { return turn_separators(name, length, '\\', '/'); }

}  // namespace

Platform platform = {
    .command_line = posix_command_line,
    .allocate = c_library::allocate,
    .release = c_library::release,
    .register_exit_hook = c_library::register_exit_hook,
    .exit_process = c_library::exit_process,
    .print_report = posix_print_report,
    .standard_output = standard_output,
    .standard_error = standard_error,
    .write_console = write_console,
    .screen_buffer_info = screen_buffer_info,
    .largest_window_rows = largest_window_rows,
    .get_console_mode = get_console_mode,
    .set_console_mode = set_console_mode,
    .open_existing_file = posix_open_existing_file,
    .create_missing_file = posix_create_missing_file,
    .identify_file = posix_identify_file,
    .identify_name = posix_identify_name,
    .link_target = posix_link_target,
    .create_new_file = posix_create_new_file,
    .set_rights = posix_set_rights,
    .replace_name = posix_replace_name,
    .file_index = file_index,
    .remove_name = posix_remove_name,
    .unique_seed = posix_unique_seed,
    .catch_interruptions = posix_catch_interruptions,
    .hold_interruptions = posix_hold_interruptions,
    .release_interruptions = posix_release_interruptions,
    .set_buffer = posix_set_buffer,
    .seek = posix_seek,
    .seek_in_place = posix_seek_in_place,
    .read_stream = posix_read_stream,
    .write_stream = posix_write_stream,
    .flush = posix_flush,
    .close_file = posix_close_file,
    .open_pipe = posix_open_pipe,
    .close_pipe = posix_close_pipe,
    .standard_output_stream = posix_standard_output_stream,
    .standard_error_stream = posix_standard_error_stream,
    .describe_reason = describe_reason,
    .compare_ignoring_case = compare_ignoring_case,
    .compare_prefix_ignoring_case = compare_prefix_ignoring_case,
    .use_native_separators = use_native_separators,
    .find_first = posix_find_first,
    .find_next = posix_find_next,
    .find_close = posix_find_close,
    .active_code_page = active_code_page,
    .wide_command_line = wide_command_line,
    .to_wide = to_wide,
    .from_wide = from_wide,
    .write_console_wide = write_console_wide,
};
