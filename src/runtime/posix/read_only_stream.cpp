// The read-only streams, as streams of the C library's own cookie kind:
// fdopen asks the descriptor's flags (fcntl) only to learn whether they
// allow reading, which an open for reading alone has just settled. Such a
// stream has no descriptor of its own for fileno, so each one's is kept
// here, beside the stream.
#include "runtime/posix/read_only_stream.h"

#include <errno.h>
#include <unistd.h>

#include "runtime/channel_count.h"

namespace {

struct ReadOnlyStream {
    FILE* stream;
    int descriptor;
    bool in_use;
};

// One for each channel at the most; only the file channels read files.
ReadOnlyStream read_only_streams[ChannelCount];

ssize_t read_bytes(void* cookie, char* bytes, size_t count) {
    const int descriptor = static_cast<ReadOnlyStream*>(cookie)->descriptor;
    ssize_t got;
    do {
        got = read(descriptor, bytes, count);
    } while (got < 0 && errno == EINTR);
    return got;
}

int seek_descriptor(void* cookie, off64_t* offset, int whence) {
    const off_t place = lseek(static_cast<ReadOnlyStream*>(cookie)->descriptor, *offset, whence);
    if (place < 0) return -1;
    *offset = place;
    return 0;
}

int close_descriptor(void* cookie) {
    ReadOnlyStream& own = *static_cast<ReadOnlyStream*>(cookie);
    const int descriptor = own.descriptor;
    own = ReadOnlyStream{};
    return close(descriptor);
}

}  // namespace

FILE* posix_read_only_stream(int descriptor) {
    for (ReadOnlyStream& own : read_only_streams) {
        if (own.in_use) continue;
        // Writes to a stream opened "r" fail, as they do on the descriptor.
        FILE* stream = fopencookie(&own, "r", {read_bytes, nullptr, seek_descriptor, close_descriptor});
        if (stream == nullptr) return nullptr;
        own = {stream, descriptor, true};
        return stream;
    }
    errno = EMFILE;
    return nullptr;
}

int posix_descriptor_of(FILE* stream) {
    const int descriptor = fileno(stream);
    if (descriptor >= 0) return descriptor;
    for (const ReadOnlyStream& own : read_only_streams) {
        if (own.in_use && own.stream == stream) return own.descriptor;
    }
    return -1;
}
