// The streams of files opened to be read alone: made on a descriptor that
// this layer opened, without the call for its flags that fdopen makes.
#pragma once

#include <stdio.h>

// A buffered stream that reads `descriptor` and closes it with itself;
// null when no stream can be had, and then the descriptor stays open.
FILE* posix_read_only_stream(int descriptor);

// The descriptor under `stream`, a read-only stream of this file's or any
// other; -1 for one that has none.
int posix_descriptor_of(FILE* stream);
