// A program for the tests of code that ends the process. Its first argument
// names what it does:
//   raise CODE          raise_error with no trap registered
//   trap CODE           raise_error with a trap that prints last_error()
//   exit-hook FILE TEXT  print TEXT to an Output channel on FILE, after a failing
//                        first open, then end_run(0); tells how often the exit
//                        hook was registered and reports each file close
//   unfinished FILE HOW STATUS [SWAP]
//                       print to an Output channel on FILE, then either close
//                       it with a close that fails (HOW "lost") or leave it
//                       open (HOW "open"), and end_run(STATUS); with SWAP, the
//                       file SWAP is moved onto the run's new file just
//                       before the run looks at that name to remove it
//   unfinished-each FILE...
//                       print to an Output channel on each FILE in turn and
//                       close it with a close that fails, then end_run(1)
//   output-then-error FILE
//                       print a line to an Output channel on FILE, then open
//                       ERR: and print to it, close both and tell their codes
//   console FILE        writes known texts to standard output and reports in
//                        FILE what the platform's console queries gave before
//                        and after each of them
//   pipe COMMAND [PATTERN]  print a line to COMMAND through a PIPE: channel,
//                        after looking PATTERN up, and end with the close's code
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <system_error>
#include <utility>

#include "runtime/channels.h"
#include "runtime/console.h"
#include "runtime/errors.h"
#include "runtime/lookup.h"
#include "runtime/platform.h"
#include "runtime/process_start.h"
#include "runtime/runtime_start.h"
#include "support/platform_override.h"

namespace {

[[noreturn]] void reporting_trap() {
    const std::string line = "trap: last_error " + std::to_string(last_error());
    print_text(0, line, true);
    end_run(7);
}

int registrations = 0;
int (*registered_by_platform)(void (*)()) = nullptr;
Outcome (*closed_by_platform)(Stream*) = nullptr;

int counting_register_exit_hook(void (*hook)()) {
    ++registrations;
    return registered_by_platform(hook);
}

Outcome reporting_close_file(Stream* stream) {
    print_text(0, "closed", true);
    return closed_by_platform(stream);
}

Outcome failing_close_file(Stream* stream) {
    (void)closed_by_platform(stream);  // released all the same, as a failed close is
    return {false, {ReasonSource::CLibrary, EIO}};
}

const char* swapped_in = nullptr;  // moved onto the name it is next asked about, once
NameLook (*identified_by_platform)(const char*) = nullptr;

// Replaces an existing file on Windows too, as the C library's rename does
// not; a swap that fails shows in the file the test finds.
NameLook identify_name_after_a_swap(const char* name) {
    std::error_code failed;
    if (swapped_in != nullptr) std::filesystem::rename(std::exchange(swapped_in, nullptr), name, failed);
    return identified_by_platform(name);
}

// The ways of leaving an Output file unfinished, and the status the run
// then ends with.
int leave_unfinished(const char* file, const std::string& how, int status, const char* swap) {
    // The process ends inside this scope, with the swap in place.
    PlatformOverride identify(&Platform::identify_name, identify_name_after_a_swap);
    identified_by_platform = identify.original();
    if (open_channel(1, file, Output) != NoError) return 101;
    print_text(1, "partial", false);
    swapped_in = swap;
    if (how == "lost") {
        PlatformOverride close(&Platform::close_file, failing_close_file);
        closed_by_platform = close.original();
        if (close_channel(1) != FileIoError) return 102;
    } else if (how != "open") {
        return 100;
    }
    end_run(status);
}

// Leaves every file of `files` unfinished, one after the other on the same
// channel, and ends the run in failure.
int leave_each_unfinished(char** files, int count) {
    PlatformOverride close(&Platform::close_file, failing_close_file);
    closed_by_platform = close.original();
    for (int at = 0; at < count; ++at) {
        if (open_channel(1, files[at], Output) != NoError) return 101;
        print_text(1, "partial", false);
        if (close_channel(1) != FileIoError) return 102;
    }
    end_run(1);
}

// An Output file opened first, then ERR:; each closes with its own code.
int output_then_error(const char* file) {
    if (open_channel(1, file, Output) != NoError) return 101;
    print_text(1, "lines", true);
    if (open_channel(2, "ERR:", Output) != NoError) return 102;
    print_text(2, "error lines", true);
    const RuntimeErrorCode error_closed = close_channel(2);
    const RuntimeErrorCode output_closed = close_channel(1);
    print_text(0, "error " + std::to_string(error_closed) + " output " + std::to_string(output_closed), true);
    end_run(0);
}

// Writes `bytes` to standard output through the platform, all of them.
bool write_out(ConsoleHandle output, const char* bytes) {
    const auto count = static_cast<std::uint32_t>(std::strlen(bytes));
    std::uint32_t written = 0;
    return platform.write_console(output, bytes, count, &written) && written == count;
}

// The screen buffer as "width,column,row", or "none" when it cannot be read.
std::string screen_buffer(ConsoleHandle output) {
    ScreenBufferInfo info = {};
    if (!platform.screen_buffer_info(output, &info)) return "none";
    return std::to_string(info.width) + "," + std::to_string(info.cursor_x) + "," +
           std::to_string(info.cursor_y);
}

// Reads the screen buffer before and after each of a few known writes, and
// the largest window's rows; the readings go to a file, where they move no
// cursor they report.
int report_console_geometry(const char* report_file) {
    struct Write {
        const char* label;
        const char* bytes;
    };
    const Write writes[] = {
        {"lf", "\n"}, {"abc", "abc"}, {"defg", "defg"}, {"lf", "\n"}, {"lflf", "\n\n"},
    };
    const ConsoleHandle output = platform.standard_output();
    std::string report = "start " + screen_buffer(output);
    for (const Write& write : writes) {
        if (!write_out(output, write.bytes)) return 103;
        report += std::string(" ") + write.label + " " + screen_buffer(output);
    }
    report += " rows " + std::to_string(platform.largest_window_rows(output));
    if (open_channel(1, report_file, Output) != NoError) return 101;
    print_text(1, report, true);
    end_run(0);
}

}  // namespace

int main(int argc, char** argv) {
    prepare_process(argc, argv, 3);  // the arguments the converter reads
    runtime_start();
    if (argc < 2) return 100;
    const std::string action = argv[1];
    if (action == "raise" && argc == 3) {
        print_text(0, "before", true);
        raise_error(std::atoi(argv[2]));
    }
    if (action == "trap" && argc == 3) {
        set_error_trap(reporting_trap);
        print_text(0, "before", true);
        raise_error(std::atoi(argv[2]));
    }
    if (action == "exit-hook" && argc == 4) {
        // The process ends inside this scope, with both swaps in place.
        PlatformOverride register_hook(&Platform::register_exit_hook, counting_register_exit_hook);
        PlatformOverride close(&Platform::close_file, reporting_close_file);
        registered_by_platform = register_hook.original();
        closed_by_platform = close.original();
        if (open_channel(1, "", Output) != IllegalFunctionCall) return 102;
        if (open_channel(1, argv[2], Output) != NoError) return 101;
        print_text(1, argv[3], true);
        print_text(0, "registrations " + std::to_string(registrations), true);
        end_run(0);
    }
    // A command's pipe as the first thing the run opens, after a lookup of
    // the pattern if one is given, which may leave its search open.
    if (action == "pipe" && (argc == 3 || argc == 4)) {
        if (argc == 4 && find_first_file(argv[3], 0x27).empty()) return 104;
        if (open_channel(1, std::string("PIPE:") + argv[2], Output) != NoError) return 101;
        print_text(1, "piped", true);
        end_run(close_channel(1));
    }
    if (action == "unfinished" && (argc == 5 || argc == 6)) {
        return leave_unfinished(argv[2], argv[3], std::atoi(argv[4]), argc == 6 ? argv[5] : nullptr);
    }
    if (action == "unfinished-each" && argc >= 3) return leave_each_unfinished(argv + 2, argc - 2);
    if (action == "console" && argc == 3) return report_console_geometry(argv[2]);
    if (action == "output-then-error" && argc == 3) return output_then_error(argv[2]);
    return 100;
}
