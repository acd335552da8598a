// The one table of the POSIX layer's streams.
#include "runtime/posix/stream_table.h"

#include <errno.h>
#include <unistd.h>

#include "runtime/channel_count.h"
#include "runtime/platform_c_library.h"

namespace {

// A slot is taken while its buffer pointer is non-null: posix_stream_on sets that pointer and
// free_stream clears it.
Stream channel_streams[ChannelCount];
// Each stream's buffer; its pages are only touched once a stream uses it.
char channel_buffers[ChannelCount][ChannelBufferSize];

char standard_output_buffer[ChannelBufferSize];
// next, end and room_end coincide, so the first write finds no room in line and takes the long
// way, where ByTerminal is settled to Line or Full.
Stream standard_output{.descriptor = STDOUT_FILENO,
                       .writable = true,
                       .buffering = Buffering::ByTerminal,
                       .buffer = standard_output_buffer,
                       .capacity = sizeof standard_output_buffer,
                       .size = sizeof standard_output_buffer,
                       .next = standard_output_buffer,
                       .end = standard_output_buffer,
                       .room_end = standard_output_buffer};
// With no buffer there is never room in line, and its zero capacity makes posix_set_buffer refuse
// every size.
Stream standard_error{.descriptor = STDERR_FILENO, .writable = true, .buffering = Buffering::None};

// Set when the hook is registered, not when the flush happens.
bool flushed_at_exit = false;

}  // namespace

Stream* posix_stream_on(int descriptor, FileAccess access) {
    for (Stream& stream : channel_streams) {
        if (stream.buffer != nullptr) continue;
        // The slot's index picks its buffer: the third slot, index 2, gets channel_buffers[2].
        char* const buffer = channel_buffers[&stream - channel_streams];
        stream = Stream{.descriptor = descriptor,
                        .readable = access != FileAccess::Write,
                        .writable = access != FileAccess::Read,
                        .buffer = buffer,
                        .capacity = ChannelBufferSize,
                        .size = ChannelBufferSize,
                        .next = buffer,
                        .end = buffer,
                        .room_end = buffer};
        return &stream;
    }
    // The descriptor is still open on this path.
    errno = EMFILE;
    return nullptr;
}

// Neither flushes nor closes, so posix_close_file does both before it calls this.
void free_stream(Stream& stream) { stream = Stream{}; }

Stream* posix_standard_output_stream() { return &standard_output; }
Stream* posix_standard_error_stream() { return &standard_error; }

// Nothing is left to hear of a failure when the process ends.
void flush_standard_output_at_exit() {
    if (flushed_at_exit) return;
    flushed_at_exit = true;
    c_library::register_exit_hook([] { (void)posix_flush(&standard_output); });
}
