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
    bool write_failed = false;    // a write to the stream was refused; its close reports it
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

// Binary wants reading and writing, settles for reading alone when the file
// allows nothing more, and creates the file when it is missing. Reading alone
// is tried before creating: "w+b" empties a file that exists, and an input
// that merely refused "r+b" must keep its bytes.
std::FILE* open_file(const char* name, OpenMode mode) {
    if (mode == Output) return platform.open_file(name, "wt");
    for (const char* attempt : {"r+b", "rb", "w+b"}) {
        if (std::FILE* stream = platform.open_file(name, attempt)) return stream;
    }
    return nullptr;
}

RuntimeErrorCode open_named(ChannelEntry& entry, Text& name, OpenMode mode) {
    const Device device = device_of(name.c_str());
    std::FILE* stream = nullptr;
    if (device != FileDevice) {
        if (mode == Binary) return IllegalFunctionCall;
        stream = open_device(device, name.c_str());
    } else {
        platform.use_native_separators(name.data());
        stream = open_file(name.c_str(), mode);
        if (stream != nullptr) platform.set_buffer(stream, ChannelBufferSize);
    }
    if (stream == nullptr) return FileNotFound;
    entry = ChannelEntry{stream, mode, device, false};
    return NoError;
}

// Closes one open channel and marks it closed. Only a file's close is
// examined: a close that could not write the buffered bytes, or a stream
// that refused a write earlier, means the file lacks data.
RuntimeErrorCode close_entry(ChannelEntry& entry, bool wait_for_pipe) {
    RuntimeErrorCode result = NoError;
    if (entry.device == FileDevice) {
        const bool closed = platform.close_file(entry.stream) == 0;
        if (!closed || entry.write_failed) result = FileIoError;
    } else if (entry.device == PipeDevice && wait_for_pipe) {
        platform.close_pipe(entry.stream);
    }
    // The standard streams stay open and unflushed; they belong to the process.
    entry = ChannelEntry{};
    return result;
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
    if (position > 0 && platform.seek(entry->stream, static_cast<long>(position) - 1) != 0) {
        return set_last_error(FileIoError);
    }
    const std::size_t length = buffer.size();
    if (length == 0) return set_last_error(IllegalFunctionCall);
    const std::ptrdiff_t read = platform.read(buffer.data(), length, entry->stream);
    // A stream that fails to read is no end of the file: zeros would pass
    // for the sprite's bytes.
    if (read < 0) return set_last_error(FileIoError);
    const std::size_t delivered = std::min(static_cast<std::size_t>(read), length);
    // The bytes not delivered read as 0, and so does the terminating byte.
    std::memset(buffer.data() + delivered, 0, length - delivered + 1);
    return set_last_error(NoError);
}

RuntimeErrorCode write_channel(ChannelNumber channel, std::string_view bytes) {
    ChannelEntry* entry = open_entry(channel);
    if (entry == nullptr) return set_last_error(IllegalFunctionCall);
    // Nothing to hand on; a write of no bytes would count as a refused one.
    if (bytes.empty()) return set_last_error(NoError);
    if (platform.write(bytes.data(), bytes.size(), entry->stream) != 1) {
        entry->write_failed = true;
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

bool channel_holds_file(ChannelNumber channel, std::string_view name) {
    const ChannelEntry* entry = open_entry(channel);
    if (entry == nullptr || entry->device != FileDevice || name.empty()) return false;
    Text copy(name);
    // Without a copy to look at, the name cannot be ruled out.
    if (copy.empty()) return true;
    if (device_of(copy.c_str()) != FileDevice) return false;
    platform.use_native_separators(copy.data());
    return platform.is_same_file(entry->stream, copy.c_str());
}

void print_to_channel(ChannelNumber channel, std::string_view text, bool line_end) {
    if (!text.empty()) write_channel(channel, text);
    if (line_end) write_channel(channel, "\n");
}

void clear_channel_table() {
    for (ChannelEntry& entry : table.entries) entry = ChannelEntry{};
}
