// The descriptor streams, of the C library's own cookie kind: fdopen asks
// the descriptor's flags (fcntl) only to learn whether they allow reading
// or writing, which the open has just settled. Such a stream has no
// descriptor of its own for fileno, so each one's is kept in its entry of
// the stream table, which is the cookie.
#include "runtime/posix/descriptor_streams.h"

#include <errno.h>
#include <unistd.h>

#include "runtime/posix/stream_table.h"

namespace {

int descriptor_of(void* cookie) { return static_cast<StreamEntry*>(cookie)->descriptor; }

ssize_t read_bytes(void* cookie, char* bytes, size_t count) {
    ssize_t got;
    do {
        got = read(descriptor_of(cookie), bytes, count);
    } while (got < 0 && errno == EINTR);
    return got;
}

// All of the bytes, or -1: the C library takes a short count for a failure.
ssize_t write_bytes(void* cookie, const char* bytes, size_t count) {
    size_t written = 0;
    while (written < count) {
        const ssize_t put = write(descriptor_of(cookie), bytes + written, count - written);
        if (put < 0 && errno == EINTR) continue;
        if (put <= 0) return -1;
        written += static_cast<size_t>(put);
    }
    return static_cast<ssize_t>(written);
}

// A stream that closes with bytes read ahead moves its descriptor back to
// where the reading stands, which the descriptor, closed next and shared
// with nobody, has no use for: that seek is left out.
int seek_descriptor(void* cookie, off64_t* offset, int whence) {
    if (static_cast<StreamEntry*>(cookie)->closing) return 0;
    const off_t place = lseek(descriptor_of(cookie), *offset, whence);
    if (place < 0) return -1;
    *offset = place;
    return 0;
}

// The entry goes with the stream's close (posix_close_file).
int close_descriptor(void* cookie) {
    StreamEntry& entry = *static_cast<StreamEntry*>(cookie);
    const int descriptor = entry.descriptor;
    entry.descriptor = -1;
    return close(descriptor);
}

FILE* descriptor_stream(int descriptor, const char* mode, cookie_io_functions_t functions) {
    StreamEntry* entry = free_stream_entry();
    if (entry == nullptr) {
        errno = EMFILE;
        return nullptr;
    }
    entry->descriptor = descriptor;
    FILE* stream = fopencookie(entry, mode, functions);
    if (stream == nullptr) {
        forget_stream_entry(*entry);
        return nullptr;
    }
    entry->stream = stream;
    return stream;
}

}  // namespace

// Writes to a stream opened "r" fail, as they do on the descriptor, and so
// do reads from one opened "w".
FILE* posix_read_only_stream(int descriptor) {
    return descriptor_stream(descriptor, "r", {read_bytes, nullptr, seek_descriptor, close_descriptor});
}

FILE* posix_write_only_stream(int descriptor) {
    return descriptor_stream(descriptor, "w", {nullptr, write_bytes, seek_descriptor, close_descriptor});
}

int posix_descriptor_of(FILE* stream) {
    const int descriptor = fileno(stream);
    if (descriptor >= 0) return descriptor;
    const StreamEntry* entry = stream_entry(stream);
    return entry != nullptr ? entry->descriptor : -1;
}
