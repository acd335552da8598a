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

// What is known of the file under a stream.
struct FileLook {
    bool identified = false;  // false: the platform could not tell
    FileIdentity identity = {};
};

struct ChannelEntry {
    std::FILE* stream = nullptr;  // set exactly while the channel is open
    OpenMode mode = Binary;
    Device device = FileDevice;
    bool written = false;         // bytes were handed to the stream
    bool bytes_lost = false;      // a write or flush of the stream failed; its close reports it
    bool reader_left = false;     // a pipe's command no longer reads: its status alone decides
    // The file, once looked at; an Output open asks who it is.
    bool looked_at = false;
    FileLook look;
    // Where the stream stands, when known: a read there needs no seek. A
    // fresh stream's place is not taken on trust, so its first read seeks.
    // Wide enough for any place a 32-bit position can lead to.
    std::int64_t position = 0;
    bool position_known = false;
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

FileLook look_at(std::FILE* stream) {
    FileLook look;
    look.identified = platform.identify_file(stream, &look.identity);
    return look;
}

const FileLook& look_of(ChannelEntry& entry) {
    if (!entry.looked_at) {
        entry.look = look_at(entry.stream);
        entry.looked_at = true;
    }
    return entry.look;
}

// Emptying or writing harms only a regular file. A file the platform cannot
// identify may be any file; a device, a pipe or the null device is nobody's.
bool may_be_one_file(const FileLook& a, const FileLook& b) {
    for (const FileLook* look : {&a, &b}) {
        if (look->identified && look->identity.kind != FileKind::Regular) return false;
    }
    if (!a.identified || !b.identified) return true;
    return a.identity.volume == b.identity.volume && a.identity.index == b.identity.index;
}

// True when `look` may be the file that an open file channel holds.
bool held_by_a_channel(const FileLook& look) {
    for (ChannelEntry& entry : table.entries) {
        if (entry.stream != nullptr && entry.device == FileDevice && may_be_one_file(look_of(entry), look)) {
            return true;
        }
    }
    return false;
}

// A standard stream that the platform cannot identify is taken for nobody's
// file. wine, for one, cannot identify the standard handles it makes of Unix
// descriptors, and a check that refused them would refuse every such run.
FileLook look_at_standard_stream(std::FILE* standard_stream) {
    FileLook look = look_at(standard_stream);
    if (!look.identified) look = FileLook{true, {FileKind::Other, 0, 0}};
    return look;
}

bool any_file_channel_open() {
    for (const ChannelEntry& entry : table.entries) {
        if (entry.stream != nullptr && entry.device == FileDevice) return true;
    }
    return false;
}

// Lines to a standard stream that stands on a file an open channel holds
// would write into that file: the input itself, under `2<>input`.
bool writes_into_a_channel_file(std::FILE* standard_stream) {
    return any_file_channel_open() && held_by_a_channel(look_at_standard_stream(standard_stream));
}

// An Output file that is the program's own standard output or error would
// be emptied under the messages already written there and mixed with them.
bool is_a_standard_stream_file(const FileLook& look) {
    for (std::FILE* standard_stream : {platform.standard_output_stream(), platform.standard_error_stream()}) {
        if (may_be_one_file(look_at_standard_stream(standard_stream), look)) return true;
    }
    return false;
}

// How a Binary channel may come by its file.
enum Creation { MayCreate, MustExist };

// A stream whose file has been looked at already; an Output open that asks
// about it later makes no second call.
RuntimeErrorCode keep_looked_at(ChannelEntry& opened, std::FILE* stream, const FileLook& look) {
    opened.stream = stream;
    opened.look = look;
    opened.looked_at = true;
    return NoError;
}

// Binary reads and writes, creates a missing file where it may, and settles
// for reading alone, in this order. Creating is exclusive, so a file that is
// there (one that refused reading and writing, or one that appeared a
// moment ago) is never emptied: its creation fails and it is read.
//
// A file that must exist, such as the conversion's input, which must be what
// the lookup found, is taken only as a regular file that is there. A FIFO or
// a device swapped in since would hold the run or feed it anything; a file
// that vanished is not made anew.
RuntimeErrorCode open_binary_file(const char* name, Creation creation, ChannelEntry& opened) {
    std::FILE* stream = platform.open_existing_file(name, FileAccess::ReadWrite, FileForm::Bytes);
    if (stream == nullptr && creation == MayCreate) {
        stream = platform.create_missing_file(name, FileAccess::ReadWrite, FileForm::Bytes);
    }
    if (stream == nullptr) stream = platform.open_existing_file(name, FileAccess::Read, FileForm::Bytes);
    if (stream == nullptr) return FileNotFound;
    if (creation == MayCreate) {
        opened.stream = stream;
        return NoError;
    }
    const FileLook look = look_at(stream);
    if (!look.identified || look.identity.kind != FileKind::Regular) {
        platform.close_file(stream);
        return FileNotFound;
    }
    return keep_looked_at(opened, stream, look);
}

// A file that no open channel holds and that is no standard stream's file.
// One the platform cannot identify may be any of them.
bool nobody_elses(const FileLook& look) {
    return look.identified && !held_by_a_channel(look) && !is_a_standard_stream_file(look);
}

// Output empties its file, so an existing file is first opened as it is and
// looked at: one that an open channel holds (the input itself, under any
// name) or that is a standard stream's file is left untouched and refused.
// A missing file is created exclusively; a brand-new file is nobody's.
RuntimeErrorCode open_output_file(const char* name, ChannelEntry& opened) {
    std::FILE* stream = platform.open_existing_file(name, FileAccess::Write, FileForm::Text);
    if (stream == nullptr) {
        opened.stream = platform.create_missing_file(name, FileAccess::Write, FileForm::Text);
        return opened.stream != nullptr ? NoError : FileNotFound;
    }
    const FileLook look = look_at(stream);
    // The null device, a terminal or a FIFO has nothing to empty.
    const bool nothing_to_empty = look.identified && look.identity.kind != FileKind::Regular;
    if (!nothing_to_empty && !(nobody_elses(look) && platform.empty_regular_file(stream))) {
        platform.close_file(stream);
        return FileIoError;
    }
    return keep_looked_at(opened, stream, look);
}

RuntimeErrorCode open_named(ChannelEntry& entry, Text& name, OpenMode mode, Creation creation) {
    const Device device = device_of(name.c_str());
    ChannelEntry opened;
    if (device != FileDevice) {
        if (mode == Binary) return IllegalFunctionCall;
        opened.stream = open_device(device, name.c_str());
        if (opened.stream == nullptr) return FileNotFound;
        if (device != PipeDevice && writes_into_a_channel_file(opened.stream)) return FileIoError;
        // Their lines leave at the end of the run; end_run sees whether they could.
        if (device != PipeDevice) flush_at_end_run(opened.stream);
    } else {
        platform.use_native_separators(name.data());
        const RuntimeErrorCode result = mode == Output ? open_output_file(name.c_str(), opened)
                                                       : open_binary_file(name.c_str(), creation, opened);
        if (result != NoError) return result;
        platform.set_buffer(opened.stream, ChannelBufferSize);
    }
    opened.mode = mode;
    opened.device = device;
    entry = opened;
    return NoError;
}

// The checks before any open shared by open_channel and open_existing_channel.
RuntimeErrorCode open_checked(ChannelNumber channel, std::string_view name, OpenMode mode, Creation creation) {
    if (!table.exit_hook_registered) {
        platform.register_exit_hook(close_all_channels);
        table.exit_hook_registered = true;
    }
    Text copy(name);  // any length; the platform decides whether it opens
    if (name.empty() || !in_range(channel) || open_entry(channel) != nullptr) return IllegalFunctionCall;
    // No other mode is in use; none is guessed at.
    if (mode != Binary && mode != Output) return IllegalFunctionCall;
    // No storage for the copy: nothing can be opened under the name.
    if (copy.empty()) return FileNotFound;
    return open_named(entry_of(channel), copy, mode, creation);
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
    return set_last_error(open_checked(channel, name, mode, MayCreate));
}

RuntimeErrorCode open_existing_channel(ChannelNumber channel, std::string_view name) {
    return set_last_error(open_checked(channel, name, Binary, MustExist));
}

RuntimeErrorCode read_at(ChannelNumber channel, std::int32_t position, Text& buffer) {
    ChannelEntry* entry = open_entry(channel);
    if (entry == nullptr) return set_last_error(IllegalFunctionCall);
    if (position > 0) {
        // A seek to where the stream is known to stand would only cost a
        // call (and on some C libraries the stream's buffer).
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
    entry->position += static_cast<std::int64_t>(delivered);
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
