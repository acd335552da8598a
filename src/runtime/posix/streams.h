// The streams of the POSIX layer, the Stream of its platform table: each a
// descriptor and a buffer, which take bytes from the system and hand them
// to it as a C library's buffered stream does, with no more calls than
// the channels need and none into the C library's streams.
#pragma once

#include <sys/types.h>

#include <cstddef>

#include "runtime/platform.h"

// When a stream hands its bytes on: when its buffer is full; at each line
// end as well; at once; or, for standard output, line by line on a
// terminal and fully buffered elsewhere, which its first write settles.
enum class Buffering : unsigned char { Full, Line, None, ByTerminal };

// What a stream did last: it reads ahead, or bytes wait in its buffer.
enum class Direction : unsigned char { None, Reading, Writing };

// All zeros is a free stream of the table, which needs no initial image.
struct Stream {
    int descriptor = 0;
    bool readable = false;
    bool writable = false;
    Buffering buffering = Buffering::Full;
    Direction direction = Direction::None;
    bool at_end = false;       // a read met the end of the file; a seek clears it
    bool failed = false;       // a read or a write has failed, as ferror tells
    bool place_noted = false;  // see posix_seek
    off_t place = 0;
    char* buffer = nullptr;  // null: a stream of the table that is free
    std::size_t capacity = 0;  // the bytes buffer holds
    std::size_t size = 0;      // the bytes of it in use
    // Bytes read ahead lie from next to end; bytes written wait from buffer
    // to next, with room up to room_end. A stream that does not read has
    // next == end, and one that does not fill its buffer to the last byte
    // room_end == buffer, so that a byte goes in or out in line only in the
    // stream's direction and while nothing else is to be done.
    char* next = nullptr;
    char* end = nullptr;
    char* room_end = nullptr;
    pid_t command = 0;  // a pipe's command, else 0
};

// Flushes the bytes that wait, closes the descriptor and frees the stream:
// failed when either failed, with the reason of the first.
Outcome posix_close_file(Stream* stream);

int posix_set_buffer(Stream* stream, std::size_t size);
Outcome posix_seek(Stream* stream, long offset);
Outcome posix_seek_in_place(Stream* stream);
ReadResult posix_read_stream(void* bytes, std::size_t count, Stream* stream);
WriteResult posix_write_stream(const void* bytes, std::size_t count, Stream* stream);
WriteResult posix_flush(Stream* stream);
// The default report goes to standard output's stream, after what the
// run's CON: channels wrote there.
void posix_print_report(const char* text);
