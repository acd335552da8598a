// The streams of the files this layer opens to read alone or to write
// alone: made on the descriptor it opened, without the call for its flags
// that fdopen makes, nor the parsing of a mode that fopen makes.
#pragma once

#include <stdio.h>

// A buffered stream that reads `descriptor`, or one that writes it, and
// closes it with itself; null when no stream can be had, and then the
// descriptor stays open.
FILE* posix_read_only_stream(int descriptor);
FILE* posix_write_only_stream(int descriptor);

// The descriptor under `stream`, a stream of this file's or any other; -1
// for one that has none.
int posix_descriptor_of(FILE* stream);
