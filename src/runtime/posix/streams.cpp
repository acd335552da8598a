// Streams on POSIX: the channels' stream buffers, and seeks, reads and
// writes that cost the conversion as few calls and instructions as the
// C library's streams allow.
#include "runtime/posix/streams.h"

#include <errno.h>
#include <stdio.h>
#include <unistd.h>

#include "runtime/channel_count.h"
#include "runtime/platform_c_library.h"
#include "runtime/posix/descriptor_streams.h"
#include "runtime/posix/stream_table.h"

namespace {

using c_library::reason_of_errno;

// The C library sizes a stream buffer of its own by the file's block size,
// for which it asks fstat, and ignores the size asked for. The channel
// buffer comes from the stream's entry in the stream table instead, whose
// pages are only touched once a stream uses it. Only the file channels set
// a buffer, so an entry for each of them is always free; a stream that asks
// for more than an entry's buffer holds is buffered by the C library its
// own way.
StreamEntry* buffered_entry(FILE* stream) {
    StreamEntry* entry = stream_entry(stream);
    return entry != nullptr && entry->buffered ? entry : nullptr;
}

// Only a stream that stands at the end of its file has a noted place, and
// only while some stream has one: asked first, that spares each write of a
// run that never reads past an end a call on some C libraries (musl's feof,
// which takes the stream's lock too).
bool may_have_a_noted_place(FILE* stream) { return any_place_noted() && feof_unlocked(stream); }

// The descriptor moves to the noted place, and the stream, which holds
// nothing, reads and writes on from there.
bool take_up_noted_place(StreamEntry& slot, FILE* stream) {
    if (lseek(posix_descriptor_of(stream), slot.place, SEEK_SET) < 0) return false;
    clearerr_unlocked(stream);
    forget_place(slot);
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
    StreamEntry* slot = buffered_entry(stream);
    if (slot == nullptr || !slot->place_noted || slot->ended_at_place) return read_several(bytes, count, stream);
    ssize_t got;
    do {
        got = pread(posix_descriptor_of(stream), bytes, count, slot->place);
    } while (got < 0 && errno == EINTR);
    if (got < 0) return {0, reason_of_errno()};
    slot->place += got;
    if (static_cast<std::size_t>(got) < count) {
        slot->ended_at_place = true;
    } else {
        take_up_noted_place(*slot, stream);
    }
    return {static_cast<std::size_t>(got), {}};
}

[[gnu::noinline]] ReadResult read_longer(void* bytes, std::size_t count, FILE* stream) {
    return feof_unlocked(stream) ? read_at_the_end(bytes, count, stream) : read_several(bytes, count, stream);
}

// A write to a stream with a noted place, which stands at the end of its
// file, goes to that place; false when the stream cannot be moved there.
[[gnu::noinline]] bool take_up_any_noted_place(FILE* stream) {
    StreamEntry* slot = buffered_entry(stream);
    return slot == nullptr || !slot->place_noted || take_up_noted_place(*slot, stream);
}

bool wrote_longer(const void* bytes, std::size_t count, FILE* stream) {
    if (may_have_a_noted_place(stream) && !take_up_any_noted_place(stream)) return false;
    const auto put_byte = [](int byte, FILE* into) { return putc_unlocked(byte, into); };
    return c_library::put_piece(bytes, count, stream, put_byte, fwrite_unlocked);
}

// A pipe whose reader has left refuses every write with EPIPE; the signal
// that would come with it is blocked from the start. A failure has failed
// in write(2), which left its errno; reading it is kept out of line, so
// that a piece that went in returns at once.
[[gnu::cold, gnu::noinline]] WriteResult failed_write() {
    return {failed_write_outcome(errno, 0), reason_of_errno()};
}

// Every piece that is not a single byte, and every write while a stream
// has a noted place, which may be this one's: kept out of line and
// reached by a jump, so that a single byte needs no stack frame.
[[gnu::noinline]] WriteResult write_the_long_way(const void* bytes, std::size_t count, FILE* stream) {
    if (wrote_longer(bytes, count, stream)) return WriteResult{};  // written
    return failed_write();
}

}  // namespace

// A descriptor stream has its entry already; any other stream takes one.
int posix_set_buffer(FILE* stream, std::size_t size) {
    StreamEntry* entry = nullptr;
    if (size <= ChannelBufferSize) {
        entry = stream_entry(stream);
        if (entry == nullptr) entry = free_stream_entry();
    }
    if (entry == nullptr) return c_library::set_buffer(stream, size);
    if (setvbuf(stream, stream_entry_buffer(*entry), _IOFBF, size) != 0) return EOF;
    entry->stream = stream;
    entry->buffered = true;
    return 0;
}

Outcome posix_close_file(FILE* stream) {
    StreamEntry* entry = stream_entry(stream);
    if (entry != nullptr) entry->closing = true;
    const Outcome result = c_library::close_file(stream);
    if (entry != nullptr) forget_stream_entry(*entry);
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
Outcome posix_seek(FILE* stream, long offset) {
    StreamEntry* slot = feof_unlocked(stream) && offset >= 0 ? buffered_entry(stream) : nullptr;
    if (slot == nullptr || fflush(stream) != 0) return c_library::seek(stream, offset);
    note_place(*slot, offset);
    slot->ended_at_place = false;
    return {true, {}};
}

// A stream at its end holds nothing to read and writes next where its
// reads stand, or at a noted place: a seek would lose that place, and
// the stream needs none.
Outcome posix_seek_in_place(FILE* stream) {
    if (feof_unlocked(stream)) return {true, {}};
    return c_library::seek_in_place(stream);
}

// Kept out of line, the longer reads leave the one-byte read without the
// registers they save. A stream at its end gives no byte without asking
// the system, having nothing buffered: the end, or a noted place, is for
// read_at_the_end.
ReadResult posix_read_stream(void* bytes, std::size_t count, FILE* stream) {
    if (count != 1) return read_longer(bytes, count, stream);
    const int byte = getc_unlocked(stream);
    if (byte == EOF) return feof_unlocked(stream) ? read_at_the_end(bytes, 1, stream) : c_library::read_result(0, 1, stream);
    *static_cast<unsigned char*>(bytes) = static_cast<unsigned char>(byte);
    return {1, {}};
}

// Most pieces are a single byte, which goes into the stream's buffer with
// putc_unlocked. The result is built as WriteResult{}, all zeros, which
// the compiler returns in two cleared registers.
static_assert(WriteResult{}.outcome == WriteOutcome::Written && WriteResult{}.reason == Reason{});
WriteResult posix_write_stream(const void* bytes, std::size_t count, FILE* stream) {
    if (count != 1 || may_have_a_noted_place(stream)) return write_the_long_way(bytes, count, stream);
    if (putc_unlocked(*static_cast<const unsigned char*>(bytes), stream) == EOF) return failed_write();
    return WriteResult{};
}

// The C library's fclose may report success over a flush that failed, so
// a close is only trusted after this has said every byte went out. A flush
// that succeeds over an earlier failed write has no reason of its own to
// give: the write that failed gave it.
WriteResult posix_flush(FILE* stream) {
    errno = 0;
    if (fflush(stream) != 0) return failed_write();
    return {ferror(stream) ? WriteOutcome::Failed : WriteOutcome::Written, {}};
}
