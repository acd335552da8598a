// The one table of the POSIX layer's streams: one for each channel, each
// with a buffer of the channels' size, and standard output and standard
// error.
#pragma once

#include "runtime/platform_types.h"
#include "runtime/posix/streams.h"

// A fully buffered stream on `descriptor`, standing at the start of its
// file, or null when none is free, and then errno says EMFILE. One is free
// for each channel.
Stream* posix_stream_on(int descriptor, FileAccess access);

// Frees a stream of the table whose descriptor is closed.
void free_stream(Stream& stream);

// Standard output, on descriptor 1, and standard error, on descriptor 2,
// which is unbuffered. Neither is ever closed.
Stream* posix_standard_output_stream();
Stream* posix_standard_error_stream();

// Has standard output's stream flushed when the process ends through its
// exit, as a C library flushes its own; the first call registers the hook.
void flush_standard_output_at_exit();
