// What the POSIX layer keeps of each stream beside the C library, in one
// table: the descriptor of a descriptor stream, which fileno cannot give;
// the command of a pipe; the buffer and the noted place of a channel's
// stream. One entry for each channel at the most, found by its stream.
#pragma once

#include <stdio.h>
#include <sys/types.h>

struct StreamEntry {
    FILE* stream;         // null: a free entry
    int descriptor;       // a descriptor stream's, else -1
    pid_t command;        // a pipe's command, else 0
    bool buffered;        // the stream uses the entry's buffer
    bool place_noted;     // see posix_seek: a place at or past the end of the file
    bool ended_at_place;  // a read there has met the end of the file
    off_t place;
    bool closing;         // a descriptor stream's close has begun
};

// The entry of `stream`, or null when it has none.
StreamEntry* stream_entry(FILE* stream);

// A free entry, made empty, or null when every one is taken. It stays free
// until its stream is set.
StreamEntry* free_stream_entry();

// The entry's buffer, of the channels' buffer size (ChannelBufferSize).
char* stream_entry_buffer(const StreamEntry& entry);

// Frees the entry of a stream that is closed.
void forget_stream_entry(StreamEntry& entry);

// Notes `place` for the entry's stream, which stands at the end of its file
// (see posix_seek), or forgets the note.
void note_place(StreamEntry& entry, off_t place);
void forget_place(StreamEntry& entry);

// Whether any stream has a noted place.
bool any_place_noted();
