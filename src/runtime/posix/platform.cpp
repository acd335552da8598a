// The platform table on POSIX: write(2) on descriptor 1 for the console,
// opening files and their stream buffers, names, and the C library wrappers
// shared with Windows; the pipes, the directory search and the command line
// come from the files beside this one. There are no console windows here, so
// the console queries always fail.
#include <errno.h>
#include <fcntl.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <strings.h>
#include <sys/stat.h>
#include <unistd.h>

#include "runtime/channel_count.h"
#include "runtime/names.h"
#include "runtime/platform.h"
#include "runtime/platform_c_library.h"
#include "runtime/posix/pipe.h"
#include "runtime/posix/process_start.h"
#include "runtime/posix/read_only_stream.h"
#include "runtime/posix/search.h"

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

// An open takes the lowest free descriptor, so a file that gets 0, 1 or 2
// has found that standard descriptor closed, and nothing has been written
// to it yet: it moves above the standard descriptors, which are then held
// by the root folder (posix_hold_closed_standard_descriptors). Moving is
// a copy above them, the caller's close of the one below, and the hold.
int copied_above_standard_descriptors(int descriptor, Reason& reason) {
    const int copy = fcntl(descriptor, F_DUPFD_CLOEXEC, STDERR_FILENO + 1);
    // Under a descriptor limit of three or less there is no descriptor above
    // them, which fcntl calls an invalid argument: to the user it is what
    // an open under that limit meets, too many open files.
    if (copy < 0) reason = errno == EINVAL ? Reason{ReasonSource::CLibrary, EMFILE} : reason_of_errno();
    return copy;
}

// The moved descriptor once the standard ones are held, or -1 and why.
int held_below(int moved, Reason& reason) {
    if (moved < 0) return -1;
    if (posix_hold_closed_standard_descriptors()) return moved;
    reason = reason_of_errno();
    close(moved);
    return -1;
}

int kept_above_standard_descriptors(int descriptor, Reason& reason) {
    if (descriptor > STDERR_FILENO) return descriptor;
    const int moved = copied_above_standard_descriptors(descriptor, reason);
    close(descriptor);
    return held_below(moved, reason);
}

Opened kept_above_standard_descriptors(FILE* stream, const char* stream_mode) {
    if (fileno(stream) > STDERR_FILENO) return {stream, {}};
    Reason reason;
    int moved = copied_above_standard_descriptors(fileno(stream), reason);
    fclose(stream);
    moved = held_below(moved, reason);
    if (moved < 0) return {nullptr, reason};
    FILE* kept = fdopen(moved, stream_mode);
    if (kept != nullptr) return {kept, {}};
    const Reason failed = reason_of_errno();
    close(moved);
    return {nullptr, failed};
}

// A file opened for reading alone gets a stream of this layer's own, which
// needs no call for the descriptor's flags.
Opened read_only_stream(int descriptor) {
    Reason reason;
    descriptor = kept_above_standard_descriptors(descriptor, reason);
    if (descriptor < 0) return {nullptr, reason};
    FILE* stream = posix_read_only_stream(descriptor);
    if (stream != nullptr) return {stream, {}};
    reason = reason_of_errno();
    close(descriptor);
    return {nullptr, reason};
}

// Every file is opened here. Its descriptor is closed on exec, so no
// command inherits it. Opening to read does not wait: a FIFO without a
// writer would hold the run before anyone could look at what was opened.
// The form makes no difference: the line end is LF either way.
Opened open_descriptor(const char* name, FileAccess access, int creation) {
    int flags = O_WRONLY;
    const char* stream_mode = "w";  // fdopen's "w" keeps the file's bytes
    if (access == FileAccess::Read) {
        flags = O_RDONLY | O_NONBLOCK;
    } else if (access == FileAccess::ReadWrite) {
        flags = O_RDWR | O_NONBLOCK;
        stream_mode = "r+";
    }
    const int descriptor = open(name, flags | creation | O_CLOEXEC, 0666);
    if (descriptor < 0) return {nullptr, reason_of_errno()};
    if (access == FileAccess::Read) return read_only_stream(descriptor);
    FILE* stream = fdopen(descriptor, stream_mode);
    if (stream != nullptr) return kept_above_standard_descriptors(stream, stream_mode);
    const Reason reason = reason_of_errno();
    close(descriptor);
    return {nullptr, reason};
}

Opened open_existing_file(const char* name, FileAccess access, FileForm) {
    return open_descriptor(name, access, 0);
}

// An exclusive creation opens nothing that was there, so it needs no flag
// beyond fopen's modes ("x" for O_EXCL, "e" for O_CLOEXEC), and fopen makes
// the stream without the call for the descriptor's flags that fdopen makes.
Opened create_missing_file(const char* name, FileAccess access, FileForm) {
    if (access == FileAccess::Read) return open_descriptor(name, access, O_CREAT | O_EXCL);
    errno = 0;
    FILE* stream = fopen(name, access == FileAccess::Write ? "wxe" : "w+xe");
    if (stream == nullptr) return {nullptr, reason_of_errno()};
    return kept_above_standard_descriptors(stream, access == FileAccess::Write ? "w" : "r+");
}

FileIdentity identity_of(const struct stat& status) {
    const FileKind kind = S_ISREG(status.st_mode)   ? FileKind::Regular
                          : S_ISDIR(status.st_mode) ? FileKind::Directory
                                                    : FileKind::Other;
    return {kind, status.st_dev, status.st_ino, true};
}

FileLook identify_file(FILE* stream) {
    struct stat status;
    if (fstat(posix_descriptor_of(stream), &status) != 0) return {false, {}, reason_of_errno()};
    return {true, identity_of(status), {}};
}

NameLook identify_name(const char* name) {
    struct stat status;
    if (lstat(name, &status) != 0) return {false, false, {}, 0, reason_of_errno()};
    if (S_ISLNK(status.st_mode)) return {true, true, {FileKind::Other, 0, 0}, 0, {}};
    return {true, false, identity_of(status), static_cast<std::uint32_t>(status.st_nlink), {}};
}

Outcome remove_name(const char* name) {
    if (unlink(name) == 0) return {true, {}};
    return {false, reason_of_errno()};
}

Outcome empty_regular_file(FILE* stream) {
    if (ftruncate(fileno(stream), 0) == 0) return {true, {}};
    return {false, reason_of_errno()};
}

// The C library sizes a stream buffer of its own by the file's block size,
// for which it asks fstat, and ignores the size asked for. The channel
// buffer comes from here instead: each slot has one of the channels' size,
// which a stream uses while it holds the slot, and whose pages are only
// touched once one does. Only the file channels set a buffer, so a slot for
// each of them is always free; a stream that asks for more than a slot
// holds is buffered by the C library its own way.
constexpr std::size_t SlotBufferSize = 8192;  // the channels' buffer size
struct StreamBuffer {
    FILE* stream;
    bool place_noted;      // see seek: a place at or past the end of the file
    bool ended_at_place;   // a read there has met the end of the file
    off_t place;
};
StreamBuffer stream_buffers[ChannelCount];
char slot_bytes[ChannelCount][SlotBufferSize];

StreamBuffer* slot_of(FILE* stream) {
    for (StreamBuffer& slot : stream_buffers) {
        if (slot.stream == stream) return &slot;
    }
    return nullptr;
}

int set_buffer(FILE* stream, std::size_t size) {
    StreamBuffer* slot = size <= SlotBufferSize ? slot_of(nullptr) : nullptr;
    if (slot == nullptr) return c_library::set_buffer(stream, size);
    if (setvbuf(stream, slot_bytes[slot - stream_buffers], _IOFBF, size) != 0) return EOF;
    *slot = {stream, false, false, 0};
    return 0;
}

Outcome close_file(FILE* stream) {
    StreamBuffer* slot = slot_of(stream);
    const Outcome result = c_library::close_file(stream);
    if (slot != nullptr) *slot = {};
    return result;
}

// The C library's fseek to a place outside the stream's buffer first reads
// the block up to it, so that a seek and a read past the end of the file
// cost four calls, all to learn that nothing is there. A stream that has
// met the end of its file has nothing left in its buffer to answer from:
// its seek is only noted, and the read after it asks for the bytes at that
// place with one pread. Once all the bytes asked for are there, the stream
// takes the place up and goes on from it, as it does before a write. A
// read that meets the end there leaves it met, as the stream would: the
// reads after it see the end until the next seek.
Outcome seek(FILE* stream, long offset) {
    StreamBuffer* slot = feof_unlocked(stream) && offset >= 0 ? slot_of(stream) : nullptr;
    if (slot == nullptr || fflush(stream) != 0) return c_library::seek(stream, offset);
    *slot = {stream, true, false, offset};
    return {true, {}};
}

// The descriptor moves to the noted place, and the stream, which holds
// nothing, reads and writes on from there.
bool take_up_noted_place(StreamBuffer& slot, FILE* stream) {
    if (lseek(posix_descriptor_of(stream), slot.place, SEEK_SET) < 0) return false;
    clearerr_unlocked(stream);
    slot.place_noted = false;
    return true;
}

// One thread uses every stream, so the stream lock that fread and fwrite
// take on each call only costs time. The conversion reads its bytes one at
// a time: getc_unlocked takes one from the stream's buffer in a few
// instructions, where fread costs a hundred.
ReadResult read_several(void* bytes, std::size_t count, FILE* stream) {
    return c_library::read_result(fread_unlocked(bytes, 1, count, stream), count, stream);
}

// A read at the end of the file: at a noted place one pread; otherwise the
// stream says that it stands at its end.
[[gnu::noinline]] ReadResult read_at_the_end(void* bytes, std::size_t count, FILE* stream) {
    StreamBuffer* slot = slot_of(stream);
    if (slot == nullptr || !slot->place_noted || slot->ended_at_place) return read_several(bytes, count, stream);
    ssize_t got;
    do {
        got = pread(posix_descriptor_of(stream), bytes, count, slot->place);
    } while (got < 0 && errno == EINTR);
    if (got < 0) return {0, true, reason_of_errno()};
    slot->place += got;
    if (static_cast<std::size_t>(got) < count) {
        slot->ended_at_place = true;
    } else {
        take_up_noted_place(*slot, stream);
    }
    return {static_cast<std::size_t>(got), false, {}};
}

[[gnu::noinline]] ReadResult read_longer(void* bytes, std::size_t count, FILE* stream) {
    return feof_unlocked(stream) ? read_at_the_end(bytes, count, stream) : read_several(bytes, count, stream);
}

// Kept out of line, the longer reads leave the one-byte read without the
// registers they save. A stream at its end gives no byte without asking
// the system, having nothing buffered: the end, or a noted place, is for
// read_at_the_end.
ReadResult read_stream(void* bytes, std::size_t count, FILE* stream) {
    if (count != 1) return read_longer(bytes, count, stream);
    const int byte = getc_unlocked(stream);
    if (byte == EOF) return feof_unlocked(stream) ? read_at_the_end(bytes, 1, stream) : c_library::read_result(0, 1, stream);
    *static_cast<unsigned char*>(bytes) = static_cast<unsigned char>(byte);
    return {1, false, {}};
}

// The sprite is written in pieces of one or two bytes: a "$", a value, a
// comma. Such a piece goes straight into the stream's buffer, byte by byte,
// which costs a few instructions where fwrite costs a hundred; a full buffer
// is written out as by fwrite, and a failure is the same failure.
constexpr std::size_t LongestShortWrite = 8;

// A write to a stream that stands at its end goes to a noted place, if it
// has one; false when the stream cannot be moved there.
[[gnu::noinline]] bool take_up_any_noted_place(FILE* stream) {
    StreamBuffer* slot = slot_of(stream);
    return slot == nullptr || !slot->place_noted || take_up_noted_place(*slot, stream);
}

[[gnu::noinline]] bool wrote_longer(const void* bytes, std::size_t count, FILE* stream) {
    if (feof_unlocked(stream) && !take_up_any_noted_place(stream)) return false;
    if (count == 0 || count > LongestShortWrite) return fwrite_unlocked(bytes, count, 1, stream) == 1;
    const unsigned char* byte = static_cast<const unsigned char*>(bytes);
    for (std::size_t at = 0; at < count; ++at) {
        if (putc_unlocked(byte[at], stream) == EOF) return false;
    }
    return true;
}

// Most pieces are a single byte: it goes in without the loop, and without
// the registers the loop saves, so that is kept out of line, as is the
// write of a stream that stands at its end, which may have a noted place.
bool wrote_all(const void* bytes, std::size_t count, FILE* stream) {
    if (count != 1 || feof_unlocked(stream)) return wrote_longer(bytes, count, stream);
    return putc_unlocked(*static_cast<const unsigned char*>(bytes), stream) != EOF;
}

// A pipe whose reader has left refuses every write with EPIPE; the signal
// that would come with it is blocked from the start. A failure has failed
// in write(2), which left its errno; reading it is kept out of line, so
// that a piece that went in returns at once.
[[gnu::cold, gnu::noinline]] WriteResult failed_write() {
    return {errno == EPIPE ? WriteOutcome::ReaderGone : WriteOutcome::Failed, reason_of_errno()};
}

WriteResult write_stream(const void* bytes, std::size_t count, FILE* stream) {
    if (wrote_all(bytes, count, stream)) return {WriteOutcome::Written, {}};
    return failed_write();
}

// The C library's fclose may report success over a flush that failed, so
// a close is only trusted after this has said every byte went out. A flush
// that succeeds over an earlier failed write has no reason of its own to
// give: the write that failed gave it.
WriteResult flush(FILE* stream) {
    errno = 0;
    if (fflush(stream) != 0) return failed_write();
    return {ferror(stream) ? WriteOutcome::Failed : WriteOutcome::Written, {}};
}

std::size_t describe_reason(Reason reason, char* text, std::size_t capacity) {
    const char* description = "";
    if (reason.source == ReasonSource::CLibrary) description = strerror(reason.code);
    if (reason.source == ReasonSource::Signal) description = strsignal(reason.code);
    return c_library::copy_description(description, text, capacity);
}

int compare_ignoring_case(const char* a, const char* b) { return strcasecmp(a, b); }
int compare_prefix_ignoring_case(const char* a, const char* b, std::size_t count) {
    return strncasecmp(a, b, count);
}

// The mirror image of the Windows rule, so both separators work on both.
void use_native_separators(char* name) { turn_separators(name, '\\', '/'); }

}  // namespace

Platform platform = {
    .command_line = posix_command_line,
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
    .set_buffer = set_buffer,
    .seek = seek,
    .read_stream = read_stream,
    .write_stream = write_stream,
    .flush = flush,
    .close_file = close_file,
    .open_pipe = posix_open_pipe,
    .close_pipe = posix_close_pipe,
    .standard_output_stream = c_library::standard_output_stream,
    .standard_error_stream = c_library::standard_error_stream,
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
