// The channel table: 255 numbered channels, each a buffered stream on a file,
// on standard output or standard error, or on a command's input pipe.
#include "runtime/channels.h"

#include <algorithm>
#include <cstring>

#include "runtime/platform.h"

namespace {

// What a channel's stream is; it decides how the stream is closed.
enum Device : std::int32_t {
    FileDevice = 0,
    StandardOutputDevice = 1,
    StandardErrorDevice = 2,
    PipeDevice = 3,
};

constexpr std::size_t PipePrefixLength = 5;  // "PIPE:"

struct ChannelEntry {
    std::FILE* stream = nullptr;  // set exactly while the channel is open
    OpenMode mode = Binary;
    Device device = FileDevice;
    bool written = false;         // bytes were handed to the stream
    bool bytes_lost = false;      // a write or flush of the stream failed; its close reports it
    bool reader_left = false;     // a pipe's command no longer reads: its status alone decides
    // Where the stream stands, when known: a read there needs no seek.
    long position = 0;
    bool position_known = true;
};

struct ChannelTable {
    ChannelEntry entries[ChannelCount];
    bool exit_hook_registered = false;  // not reset by clear_channel_table: one hook per process
};

ChannelTable table;

bool in_range(ChannelNumber channel) { return channel >= 1 && channel <= ChannelCount; }

ChannelEntry& entry_of(ChannelNumber channel) { return table.entries[channel - 1]; }

// The entry of an open channel, or null for a closed channel or a bad number.
ChannelEntry* open_entry(ChannelNumber channel) {
    if (!in_range(channel) || entry_of(channel).stream == nullptr) return nullptr;
    return &entry_of(channel);
}

// Device names are matched as the caller wrote them, before any separator
// is turned round, so "/DEV/CON" is a file name and "\DEV\CON" is not.
Device device_of(const char* name) {
    for (const char* console_name : {"CONS:", "CON:", "\\DEV\\CON"}) {
        if (platform.compare_ignoring_case(name, console_name) == 0) return StandardOutputDevice;
    }
    if (platform.compare_ignoring_case(name, "ERR:") == 0) return StandardErrorDevice;
    if (platform.compare_prefix_ignoring_case(name, "PIPE:", PipePrefixLength) == 0) return PipeDevice;
    return FileDevice;
}

// The stream a device name stands for; a pipe starts its command.
std::FILE* open_device(Device device, const char* name) {
    switch (device) {
        case StandardOutputDevice: return platform.standard_output_stream();
        case StandardErrorDevice: return platform.standard_error_stream();
        case PipeDevice: return platform.open_pipe(name + PipePrefixLength);
        case FileDevice: break;
    }
    return nullptr;
}

// How often Binary tries to create a missing file. Each failed attempt means
// the file has appeared since the reading attempts, which are then made again.
constexpr int BinaryCreateAttempts = 2;

// Binary wants reading and writing, settles for reading alone when the file
// allows nothing more, and creates the file when it is missing. Creating
// never empties: a file that is there by then is read after all.
std::FILE* open_binary(const char* name) {
    for (int creations = 0;; ++creations) {
        for (const char* attempt : {"r+b", "rb"}) {
            if (std::FILE* stream = platform.open_file(name, attempt)) return stream;
        }
        if (creations == BinaryCreateAttempts) return nullptr;
        if (std::FILE* stream = platform.open_file(name, "w+bx")) return stream;
    }
}

// True when `stream` may be the file that another open file channel holds.
bool held_by_a_channel(std::FILE* stream) {
    for (const ChannelEntry& entry : table.entries) {
        if (entry.stream != nullptr && entry.device == FileDevice &&
            platform.is_same_file(entry.stream, stream)) {
            return true;
        }
    }
    return false;
}

// Output empties its file, so the file is first opened as it is and looked
// at: one that an open channel holds (the input itself, under any name) is
// left untouched and refused.
RuntimeErrorCode open_output_file(const char* name, std::FILE** opened) {
    std::FILE* stream = platform.open_output(name);
    if (stream == nullptr) return FileNotFound;
    if (held_by_a_channel(stream) || !platform.empty_file(stream)) {
        platform.close_file(stream);
        return FileIoError;
    }
    *opened = stream;
    return NoError;
}

RuntimeErrorCode open_named(ChannelEntry& entry, Text& name, OpenMode mode) {
    const Device device = device_of(name.c_str());
    std::FILE* stream = nullptr;
    if (device != FileDevice) {
        if (mode == Binary) return IllegalFunctionCall;
        stream = open_device(device, name.c_str());
        if (stream == nullptr) return FileNotFound;
        // Their lines leave at the end of the run; end_run sees whether they could.
        if (device != PipeDevice) flush_at_end_run(stream);
    } else {
        platform.use_native_separators(name.data());
        if (mode == Output) {
            const RuntimeErrorCode opened = open_output_file(name.c_str(), &stream);
            if (opened != NoError) return opened;
        } else {
            stream = open_binary(name.c_str());
            if (stream == nullptr) return FileNotFound;
        }
        platform.set_buffer(stream, ChannelBufferSize);
    }
    entry = ChannelEntry{};
    entry.stream = stream;
    entry.mode = mode;
    entry.device = device;
    entry.position_known = device == FileDevice;  // a fresh file stands at its start
    return NoError;
}

// A write or flush that failed lost its bytes, except on a pipe whose
// command no longer reads: how much of the lines a command takes is its own
// choice, and its status tells whether it did its job. Once the reader has
// left, every later failure of the pipe is that one.
void note_failed_write(ChannelEntry& entry) {
    if (entry.device == PipeDevice && (entry.reader_left || platform.failed_for_lost_reader())) {
        entry.reader_left = true;
    } else {
        entry.bytes_lost = true;
    }
}

// Flushes what waits in the stream; true when no byte handed to the channel
// was lost.
bool flush_channel(ChannelEntry& entry) {
    if (entry.written && platform.flush(entry.stream) != 0) note_failed_write(entry);
    return !entry.bytes_lost;
}

// Closes one open channel and marks it closed. A file's flush and close,
// and a pipe's flush and its command's status when the caller waits for
// it, are examined; the closing pass at exit only forgets a pipe.
RuntimeErrorCode close_entry(ChannelEntry& entry, bool wait_for_pipe) {
    bool lost = false;
    if (entry.device == FileDevice) {
        const bool flushed = flush_channel(entry);
        lost = platform.close_file(entry.stream) != 0 || !flushed;
    } else if (entry.device == PipeDevice && wait_for_pipe) {
        const bool flushed = flush_channel(entry);
        lost = platform.close_pipe(entry.stream) != 0 || !flushed;
    }
    // The standard streams stay open and unflushed; they belong to the process.
    entry = ChannelEntry{};
    return lost ? FileIoError : NoError;
}

// Closes every file channel and forgets every other open channel.
RuntimeErrorCode closing_pass() {
    RuntimeErrorCode result = NoError;
    for (ChannelEntry& entry : table.entries) {
        if (entry.stream != nullptr && close_entry(entry, false) != NoError) result = FileIoError;
    }
    return result;
}

}  // namespace

RuntimeErrorCode open_channel(ChannelNumber channel, std::string_view name, OpenMode mode) {
    if (!table.exit_hook_registered) {
        platform.register_exit_hook(close_all_channels);
        table.exit_hook_registered = true;
    }
    Text copy(name);  // any length; the platform decides whether it opens
    if (name.empty() || !in_range(channel) || open_entry(channel) != nullptr) {
        return set_last_error(IllegalFunctionCall);
    }
    // No other mode is in use; none is guessed at.
    if (mode != Binary && mode != Output) return set_last_error(IllegalFunctionCall);
    // No storage for the copy: nothing can be opened under the name.
    if (copy.empty()) return set_last_error(FileNotFound);
    return set_last_error(open_named(entry_of(channel), copy, mode));
}

RuntimeErrorCode read_at(ChannelNumber channel, std::int32_t position, Text& buffer) {
    ChannelEntry* entry = open_entry(channel);
    if (entry == nullptr) return set_last_error(IllegalFunctionCall);
    if (position > 0) {
        // A seek to where the stream already stands would only cost a call
        // (and on some C libraries the stream's buffer).
        const long offset = static_cast<long>(position) - 1;
        if (!entry->position_known || entry->position != offset) {
            entry->position_known = platform.seek(entry->stream, offset) == 0;
            if (!entry->position_known) return set_last_error(FileIoError);
            entry->position = offset;
        }
    }
    const std::size_t length = buffer.size();
    if (length == 0) return set_last_error(IllegalFunctionCall);
    const std::ptrdiff_t read = platform.read(buffer.data(), length, entry->stream);
    // A stream that fails to read is no end of the file: zeros would pass
    // for the sprite's bytes.
    if (read < 0) {
        entry->position_known = false;
        return set_last_error(FileIoError);
    }
    const std::size_t delivered = std::min(static_cast<std::size_t>(read), length);
    // A short read leaves the stream at its end of file, which only a seek
    // clears; the next read seeks, so no read ever meets an end of file
    // that an earlier one found.
    entry->position += static_cast<long>(delivered);
    if (delivered < length) entry->position_known = false;
    // The bytes not delivered read as 0, and so does the terminating byte.
    std::memset(buffer.data() + delivered, 0, length - delivered + 1);
    return set_last_error(NoError);
}

RuntimeErrorCode write_channel(ChannelNumber channel, std::string_view bytes) {
    ChannelEntry* entry = open_entry(channel);
    if (entry == nullptr) return set_last_error(IllegalFunctionCall);
    // Nothing to hand on; a write of no bytes would count as a refused one.
    if (bytes.empty()) return set_last_error(NoError);
    entry->written = true;
    entry->position_known = false;
    if (platform.write(bytes.data(), bytes.size(), entry->stream) != 1) {
        note_failed_write(*entry);
        return set_last_error(FileIoError);
    }
    return set_last_error(NoError);
}

RuntimeErrorCode close_channel(ChannelNumber channel) {
    if (channel == 0) return set_last_error(closing_pass());
    if (!in_range(channel)) return set_last_error(IllegalFunctionCall);
    ChannelEntry* entry = open_entry(channel);
    if (entry == nullptr) return set_last_error(NoError);
    return set_last_error(close_entry(*entry, true));
}

// At the end of the process nobody is left to hear of a lost byte.
void close_all_channels() {
    if (!table.exit_hook_registered) return;
    closing_pass();
    table.exit_hook_registered = false;
}

void print_to_channel(ChannelNumber channel, std::string_view text, bool line_end) {
    if (!text.empty()) write_channel(channel, text);
    if (line_end) write_channel(channel, "\n");
}

// A channel is open exactly while its stream is set; opening fills the rest.
void clear_channel_table() {
    for (ChannelEntry& entry : table.entries) entry.stream = nullptr;
}
