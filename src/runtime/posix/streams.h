// The stream entries of the POSIX platform table: buffers, seeks, reads,
// writes, flushes and closes.
#pragma once

#include <cstddef>
#include <cstdio>

#include "runtime/platform.h"

int posix_set_buffer(std::FILE* stream, std::size_t size);
Outcome posix_seek(std::FILE* stream, long offset);
Outcome posix_seek_in_place(std::FILE* stream);
ReadResult posix_read_stream(void* bytes, std::size_t count, std::FILE* stream);
WriteResult posix_write_stream(const void* bytes, std::size_t count, std::FILE* stream);
WriteResult posix_flush(std::FILE* stream);
Outcome posix_close_file(std::FILE* stream);
