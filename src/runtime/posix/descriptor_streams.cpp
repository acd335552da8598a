// The descriptor streams, of the C library's own cookie kind: fdopen asks
// the descriptor's flags (fcntl) only to learn whether they allow reading
// or writing, which the open has just settled. Such a stream has no
// descriptor of its own for fileno, so each one's is kept here, beside the
// stream.
#include "runtime/posix/descriptor_streams.h"

#include <errno.h>
#include <unistd.h>

#include "runtime/channel_count.h"

namespace {

struct DescriptorStream {
    FILE* stream;
    int descriptor;
    bool in_use;
};

// One for each channel at the most; only the file channels stand on files.
DescriptorStream descriptor_streams[ChannelCount];

ssize_t read_bytes(void* cookie, char* bytes, size_t count) {
    const int descriptor = static_cast<DescriptorStream*>(cookie)->descriptor;
    ssize_t got;
    do {
        got = read(descriptor, bytes, count);
    } while (got < 0 && errno == EINTR);
    return got;
}

// All of the bytes, or -1: the C library takes a short count for a failure.
ssize_t write_bytes(void* cookie, const char* bytes, size_t count) {
    const int descriptor = static_cast<DescriptorStream*>(cookie)->descriptor;
    size_t written = 0;
    while (written < count) {
        const ssize_t put = write(descriptor, bytes + written, count - written);
        if (put < 0 && errno == EINTR) continue;
        if (put <= 0) return -1;
        written += static_cast<size_t>(put);
    }
    return static_cast<ssize_t>(written);
}

int seek_descriptor(void* cookie, off64_t* offset, int whence) {
    const off_t place = lseek(static_cast<DescriptorStream*>(cookie)->descriptor, *offset, whence);
    if (place < 0) return -1;
    *offset = place;
    return 0;
}

int close_descriptor(void* cookie) {
    DescriptorStream& own = *static_cast<DescriptorStream*>(cookie);
    const int descriptor = own.descriptor;
    own = DescriptorStream{};
    return close(descriptor);
}

}  // namespace

namespace {

FILE* descriptor_stream(int descriptor, const char* mode, cookie_io_functions_t functions) {
    for (DescriptorStream& own : descriptor_streams) {
        if (own.in_use) continue;
        FILE* stream = fopencookie(&own, mode, functions);
        if (stream == nullptr) return nullptr;
        own = {stream, descriptor, true};
        return stream;
    }
    errno = EMFILE;
    return nullptr;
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
    for (const DescriptorStream& own : descriptor_streams) {
        if (own.in_use && own.stream == stream) return own.descriptor;
    }
    return -1;
}
