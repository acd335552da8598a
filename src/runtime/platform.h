// The one table of platform calls the runtime layer makes. Each OS fills it
// once (windows/platform.cpp, posix/platform.cpp); tests swap single entries
// to fake or fail a call. Every entry is a small wrapper with a fixed
// signature, so swapping one never changes a calling convention.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "runtime/found_entry.h"
#include "runtime/platform_types.h"

struct Platform {
    // Process
    // The raw command line, the bytes before its zero; empty without one.
    std::string_view (*command_line)();
    void* (*allocate)(std::size_t size);       // null when no storage
    void (*release)(void* block);
    int (*register_exit_hook)(void (*hook)());
    void (*exit_process)(int status);          // runs the exit hooks; does not return
    void (*print_report)(const char* text);    // buffered text-mode standard output

    // Console
    ConsoleHandle (*standard_output)();
    ConsoleHandle (*standard_error)();  // for the line that tells why a run failed
    bool (*write_console)(ConsoleHandle handle, const void* bytes,
                          std::uint32_t count, std::uint32_t* written);
    bool (*screen_buffer_info)(ConsoleHandle handle, ScreenBufferInfo* info);
    int (*largest_window_rows)(ConsoleHandle handle);
    bool (*get_console_mode)(ConsoleHandle handle, std::uint32_t* mode);
    bool (*set_console_mode)(ConsoleHandle handle, std::uint32_t mode);

    // Files. No stream these open is inherited by a command or emptied by
    // its opening, and opening one to read never waits for the other end of
    // a FIFO.
    // An existing file, never created: none when no file has the name (or
    // a folder on its way is missing), and then the reason is the C
    // library's ENOENT.
    Opened (*open_existing_file)(const char* name, FileAccess access, FileForm form);
    // A missing file, created exclusively: none when anything has the name
    // already, and then the reason is the C library's EEXIST.
    Opened (*create_missing_file)(const char* name, FileAccess access, FileForm form);
    // What the stream stands on.
    FileLook (*identify_file)(Stream* stream);
    // What `name` leads to, a final symbolic link not followed; a file is
    // identified as identify_file identifies it, so that the two agree.
    // None when no file has the name (or a folder on its way is missing),
    // and then the reason is the C library's ENOENT.
    NameLook (*identify_name)(const char* name);
    // The name of the file that the symbolic link `name` leads to, through
    // every link on the way, zero-terminated in `target`, which holds
    // `capacity` bytes; fails with ENOENT for a link that leads nowhere.
    Outcome (*link_target)(const char* name, char* target, std::size_t capacity);
    // A missing file, created exclusively to be written as text and never
    // through a link, which this process may rename or remove while it
    // holds the stream: none when anything has the name already, and then
    // the reason is the C library's EEXIST.
    Opened (*create_new_file)(const char* name);
    // Gives the file under the stream the rights of another file, as far as
    // this process may: an owner it may not set is left as it is.
    Outcome (*set_rights)(Stream* stream, const FileRights& rights);
    // Puts the file named `from` in the place of `to` in one step: `to`
    // leads to the old file or to the new one at every moment, never to
    // none, and the old file goes with its last name.
    Outcome (*replace_name)(const char* from, const char* to);
    // The index a file system gives the file under `handle`, a Win32
    // HANDLE, by which identify_file and identify_name tell files apart:
    // all 64 bits of it. False when it gives none. POSIX identifies files by
    // fstat and never asks.
    bool (*file_index)(std::intptr_t handle, std::uint64_t* index);
    // Removes the name; the file goes with its last name. Windows removes
    // the name of an open file only when every stream on it allows that.
    Outcome (*remove_name)(const char* name);
    // A number that differs from one process to the next, and from one
    // moment to the next, to start the names of new files from.
    std::uint32_t (*unique_seed)();

    // Interruptions: SIGINT, SIGTERM, SIGHUP and SIGQUIT on POSIX; Ctrl+C,
    // Ctrl+Break and the console's close on Windows. Once caught, an
    // interruption calls `hook` and then ends the process as it would have
    // ended it: by the signal itself, or with Windows's status for Ctrl+C.
    // The hook runs in a signal handler on POSIX and on a thread of its own
    // on Windows, so it may only look at names and remove them. While held,
    // an interruption waits, and comes when released.
    void (*catch_interruptions)(void (*hook)());
    void (*hold_interruptions)();
    void (*release_interruptions)();

    // Streams
    int (*set_buffer)(Stream* stream, std::size_t size);
    Outcome (*seek)(Stream* stream, long offset);  // from the start of the file
    // Seeks to where the stream stands, which moves nothing: the call that
    // a stream needs between a read and a write on it, either way round.
    Outcome (*seek_in_place)(Stream* stream);
    ReadResult (*read_stream)(void* bytes, std::size_t count, Stream* stream);
    // Hands all `count` bytes to the stream.
    WriteResult (*write_stream)(const void* bytes, std::size_t count, Stream* stream);
    // Written when every byte handed to the stream has reached the platform
    // and no write of it has failed; the reason is that of the flush itself.
    WriteResult (*flush)(Stream* stream);
    Outcome (*close_file)(Stream* stream);
    // The command's standard input. On POSIX it also sets SIGCHLD back to its
    // default for the whole process, so that the command's status can be had.
    Opened (*open_pipe)(const char* command);
    // Closes a stream that the caller has flushed and waits for its command.
    // The close itself is not judged: the caller has judged the flush.
    CommandEnd (*close_pipe)(Stream* stream);
    Stream* (*standard_output_stream)();
    Stream* (*standard_error_stream)();
    // The platform's text for `reason`, cut to fit `capacity` bytes with its
    // zero byte: the number of bytes before that zero.
    std::size_t (*describe_reason)(Reason reason, char* text, std::size_t capacity);

    // Names
    int (*compare_ignoring_case)(const char* a, const char* b);
    int (*compare_prefix_ignoring_case)(const char* a, const char* b, std::size_t count);
    bool (*use_native_separators)(char* name, std::size_t length);  // in place; true when it turned any

    // File search
    // The pattern's bytes are followed by a zero; negative: none.
    std::intptr_t (*find_first)(std::string_view pattern, FoundEntry* entry);
    int (*find_next)(std::intptr_t search, FoundEntry* entry);            // 0: entry found
    int (*find_close)(std::intptr_t search);

    // The active code page, in which the command line and every name reach
    // the program (Windows: UTF-8 under the program's manifest, else the
    // system's ANSI code page). POSIX has none: its names are bytes.
    std::uint32_t (*active_code_page)();            // 0 on POSIX
    const char16_t* (*wide_command_line)();         // the line as typed, UTF-16; null on POSIX
    // Converts `count` bytes of the code page into UTF-16 at `wide`, which
    // holds `capacity` units; with `capacity` 0 it only counts them. The
    // number of units, or 0 when they do not fit or nothing converts.
    std::size_t (*to_wide)(const char* bytes, std::size_t count, char16_t* wide, std::size_t capacity);
    // Converts `count` UTF-16 units into the code page at `bytes`, which
    // holds `capacity` bytes; with `capacity` 0 it only counts them. A
    // character the code page lacks becomes its default character (a
    // question mark; in UTF-8, a lone surrogate becomes U+FFFD), never a
    // look-alike, so no character becomes a blank or a double quote. The
    // number of bytes, or 0 when they do not fit or nothing converts.
    std::size_t (*from_wide)(const char16_t* units, std::size_t count, char* bytes, std::size_t capacity);
    // Writes UTF-16 characters to a console window; `written` counts units.
    bool (*write_console_wide)(ConsoleHandle handle, const char16_t* units,
                               std::uint32_t count, std::uint32_t* written);
};

// The process-wide table, filled by the platform file this build links.
extern Platform platform;
