// Streams on POSIX: reads, writes, seeks, flushes and closes of the
// layer's own buffered streams. The conversion's reads of one byte and
// pieces of one or two go in or out of the buffer in line; everything else
// is kept out of line, where a stream turns from reading to writing, fills
// its buffer or hands it to the system.
#include "runtime/posix/streams.h"

#include <errno.h>
#include <string.h>
#include <unistd.h>

#include <algorithm>
#include <cstddef>

#include "runtime/platform_c_library.h"
#include "runtime/posix/stream_table.h"

namespace {

using c_library::reason_of_errno;

// Every one of `count` bytes, or false with errno set. A pipe whose reader
// has left refuses them with EPIPE; the signal that would come with it is
// blocked from the start.
bool write_all(int descriptor, const char* bytes, std::size_t count) {
    while (count > 0) {
        const ssize_t put = write(descriptor, bytes, count);
        if (put < 0 && errno == EINTR) continue;
        if (put <= 0) {
            if (put == 0) errno = EIO;
            return false;
        }
        bytes += put;
        count -= static_cast<std::size_t>(put);
    }
    return true;
}

// Nothing read ahead, nothing waiting, and no byte goes in or out in line.
void stand_still(Stream& stream) {
    stream.direction = Direction::None;
    stream.next = stream.end = stream.room_end = stream.buffer;
}

// Hands bytes to the system. A write that fails loses them, as a C
// library's stream loses its buffer, and marks the stream failed.
bool write_through(Stream& stream, const char* bytes, std::size_t count) {
    if (write_all(stream.descriptor, bytes, count)) return true;
    stream.failed = true;
    return false;
}

// Hands the bytes that wait in the buffer to the system.
bool empty_buffer(Stream& stream) {
    const std::size_t waiting = static_cast<std::size_t>(stream.next - stream.buffer);
    stream.next = stream.buffer;
    return write_through(stream, stream.buffer, waiting);
}

// Leaves the stream where it stands, in neither direction: bytes that wait
// are written, and the descriptor moves back over bytes read ahead, so
// that it stands where the stream's reading does. A noted place stays
// noted.
bool settle(Stream& stream) {
    if (stream.direction == Direction::Writing && !empty_buffer(stream)) return false;
    const off_t ahead = stream.end - stream.next;
    if (ahead != 0 && lseek(stream.descriptor, -ahead, SEEK_CUR) < 0) return false;
    stream.at_end = false;
    stand_still(stream);
    return true;
}

// A stream that is not open for a transfer fails it, as its descriptor
// would.
bool refuse(Stream& stream) {
    errno = EBADF;
    stream.failed = true;
    return false;
}

// Standard output learns at its first write whether it writes to a
// terminal, and from then on is flushed at the process's exit.
void settle_buffering(Stream& stream) {
    if (stream.buffering != Buffering::ByTerminal) return;
    stream.buffering = isatty(stream.descriptor) ? Buffering::Line : Buffering::Full;
    flush_standard_output_at_exit();
}

// A write at a noted place goes there.
bool begin_writing(Stream& stream) {
    if (!stream.writable) return refuse(stream);
    if (!settle(stream)) return false;
    if (stream.place_noted) {
        if (lseek(stream.descriptor, stream.place, SEEK_SET) < 0) return false;
        stream.place_noted = false;
    }
    settle_buffering(stream);
    stream.direction = Direction::Writing;
    if (stream.buffering == Buffering::Full) stream.room_end = stream.buffer + stream.size;
    return true;
}

bool begin_reading(Stream& stream) {
    if (!stream.readable) return refuse(stream);
    const bool at_end = stream.at_end;
    if (!settle(stream)) return false;
    stream.at_end = at_end;
    stream.direction = Direction::Reading;
    return true;
}

// A stream that writes to the last byte of its buffer hands the buffer on
// once it is full; any other, at the end of each line or at once. A piece
// that is larger than the buffer goes to the system at once.
bool write_slowly(Stream& stream, const char* bytes, std::size_t count) {
    if (stream.direction != Direction::Writing && !begin_writing(stream)) return false;
    if (stream.buffering == Buffering::None) return write_through(stream, bytes, count);
    if (count > static_cast<std::size_t>(stream.buffer + stream.size - stream.next)) {
        if (!empty_buffer(stream)) return false;
        if (count >= stream.size) return write_through(stream, bytes, count);
    }
    memcpy(stream.next, bytes, count);
    stream.next += count;
    if (stream.buffering == Buffering::Line && memchr(bytes, '\n', count) != nullptr) return empty_buffer(stream);
    return true;
}

// Fills the buffer from the system, from a noted place with one pread:
// false when the read failed. A read that meets the end of the file
// leaves it met, and a noted place noted: the reads after it see the end
// until the next seek. A read that finds bytes at a noted place takes the
// place up, and the stream reads on from there.
bool fill(Stream& stream) {
    ssize_t got;
    do {
        got = stream.place_noted ? pread(stream.descriptor, stream.buffer, stream.size, stream.place)
                                 : read(stream.descriptor, stream.buffer, stream.size);
    } while (got < 0 && errno == EINTR);
    if (got < 0) {
        stream.failed = true;
        return false;
    }
    stream.next = stream.buffer;
    stream.end = stream.buffer + got;
    if (got == 0) {
        stream.at_end = true;
        return true;
    }
    if (stream.place_noted) {
        if (lseek(stream.descriptor, stream.place + got, SEEK_SET) < 0) {
            stream.end = stream.buffer;
            stream.failed = true;
            return false;
        }
        stream.place_noted = false;
    }
    return true;
}

// Every read but that of a byte the buffer holds. A short read fails only
// when the stream failed rather than ended.
[[gnu::noinline]] ReadResult read_the_long_way(void* bytes, std::size_t count, Stream* of_table) {
    Stream& stream = *of_table;
    if (stream.direction != Direction::Reading && !begin_reading(stream)) return {0, reason_of_errno()};
    char* into = static_cast<char*>(bytes);
    std::size_t delivered = 0;
    while (delivered < count) {
        if (stream.next == stream.end) {
            if (stream.at_end) break;
            if (!fill(stream)) return {0, reason_of_errno()};
            continue;
        }
        const std::size_t taken = std::min(count - delivered, static_cast<std::size_t>(stream.end - stream.next));
        memcpy(into + delivered, stream.next, taken);
        stream.next += taken;
        delivered += taken;
    }
    return {delivered, {}};
}

// A failure has failed in a system call, which left its errno; reading it
// is kept out of line, so that a piece that went in returns at once.
[[gnu::cold, gnu::noinline]] WriteResult failed_write() {
    return {failed_write_outcome(errno, 0), reason_of_errno()};
}

[[gnu::noinline]] WriteResult write_the_long_way(const void* bytes, std::size_t count, Stream* stream) {
    if (write_slowly(*stream, static_cast<const char*>(bytes), count)) return WriteResult{};  // written
    return failed_write();
}

}  // namespace

// Full buffering in as much of the stream's buffer as is asked for; a
// stream has no more, and standard error none.
int posix_set_buffer(Stream* stream, std::size_t size) {
    if (size == 0 || size > stream->capacity || stream->direction != Direction::None) return EOF;
    stream->size = size;
    stream->buffering = Buffering::Full;
    return 0;
}

// A stream that has met the end of its file holds nothing to answer from:
// its seek is only noted, and the read after it asks for the bytes at that
// place with one pread, where a seek and a read would cost two calls, all
// to learn that nothing is there. A write after it goes to that place.
Outcome posix_seek(Stream* stream, long offset) {
    if (stream->at_end && offset >= 0) {
        stream->place_noted = true;
        stream->place = offset;
        stream->at_end = false;
        stand_still(*stream);
        return {true, {}};
    }
    if (!settle(*stream) || lseek(stream->descriptor, offset, SEEK_SET) < 0) return {false, reason_of_errno()};
    stream->place_noted = false;
    return {true, {}};
}

Outcome posix_seek_in_place(Stream* stream) {
    return c_library::outcome_of(settle(*stream));
}

// Kept out of line, the longer reads and writes leave the short ones
// without the registers they save.
ReadResult posix_read_stream(void* bytes, std::size_t count, Stream* stream) {
    if (count != 1 || stream->next >= stream->end) return read_the_long_way(bytes, count, stream);
    *static_cast<char*>(bytes) = *stream->next++;
    return {1, {}};
}

// The sprite is written in pieces of one or two bytes: a "$", a value, a
// comma. A piece that short is copied byte by byte, where memcpy would
// cost a call. The room is counted as a signed number, since a stream that
// reads has none (room_end lies before next). The result is built as
// WriteResult{}, all zeros, which the compiler returns in two cleared
// registers.
constexpr std::size_t LongestPieceInLine = 2;
static_assert(WriteResult{}.outcome == WriteOutcome::Written && WriteResult{}.reason == Reason{});
WriteResult posix_write_stream(const void* bytes, std::size_t count, Stream* stream) {
    const std::ptrdiff_t length = static_cast<std::ptrdiff_t>(count);
    if (count == 0 || count > LongestPieceInLine || length > stream->room_end - stream->next) {
        return write_the_long_way(bytes, count, stream);
    }
    const char* const piece = static_cast<const char*>(bytes);
    char* const into = stream->next;
    into[0] = piece[0];
    if (length == 2) into[1] = piece[1];
    stream->next = into + length;
    return WriteResult{};
}

// A flush that succeeds over an earlier failed write has no reason of its
// own to give: the write that failed gave it.
WriteResult posix_flush(Stream* stream) {
    if (stream->direction == Direction::Writing && !empty_buffer(*stream)) return failed_write();
    return {stream->failed ? WriteOutcome::Failed : WriteOutcome::Written, {}};
}

// Bytes read ahead are left: the descriptor, closed next and shared with
// nobody, has no use for its place.
Outcome posix_close_file(Stream* stream) {
    const bool flushed = stream->direction != Direction::Writing || empty_buffer(*stream);
    const Reason flush_reason = flushed ? Reason{} : reason_of_errno();
    const bool closed = close(stream->descriptor) == 0;
    const Reason close_reason = closed ? Reason{} : reason_of_errno();
    free_stream(*stream);
    if (!flushed) return {false, flush_reason};
    return {closed, close_reason};
}

void posix_print_report(const char* text) { (void)posix_write_stream(text, strlen(text), posix_standard_output_stream()); }
