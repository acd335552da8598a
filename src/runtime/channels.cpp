// The channel table and its operations: 255 numbered channels, each a
// buffered stream on a file, on standard output or standard error, or on a
// command's input pipe. How a channel comes by its stream is
// channel_opening.cpp's, and who may be written or emptied the guard's.
#include "runtime/channels.h"

#include <algorithm>
#include <cstring>

#include "runtime/channel_opening.h"
#include "runtime/channel_table.h"
#include "runtime/platform.h"
#include "runtime/unfinished_outputs.h"

ChannelTable channel_table;

namespace {

bool in_range(ChannelNumber channel) { return channel >= 1 && channel <= ChannelCount; }

ChannelEntry& entry_of(ChannelNumber channel) { return channel_table.entries[channel - 1]; }

// The entry of an open channel, or null for a closed channel or a bad number.
ChannelEntry* open_entry(ChannelNumber channel) {
    if (!in_range(channel) || entry_of(channel).stream == nullptr) return nullptr;
    return &entry_of(channel);
}

// Registers the exit hook on the first open of the process, checks the
// channel, the name and the mode, and opens the name on the channel.
RuntimeErrorCode check_and_open(ChannelNumber channel, std::string_view name, OpenMode mode, Creation creation) {
    if (!channel_table.exit_hook_registered) {
        platform.register_exit_hook(close_all_channels);
        channel_table.exit_hook_registered = true;
    }
    Text copy(name);  // any length; the platform decides whether it opens
    if (name.empty() || !in_range(channel) || open_entry(channel) != nullptr) return IllegalFunctionCall;
    // No other mode is in use; none is guessed at.
    if (mode != Binary && mode != Output) return IllegalFunctionCall;
    // No storage for the copy: nothing can be opened under the name.
    if (copy.empty()) return FileNotFound;
    return open_by_name(entry_of(channel), copy, mode, creation);
}

// A write or flush that failed lost its bytes, except on a pipe whose
// command no longer reads: how much of the lines a command takes is its own
// choice, and its status tells whether it did its job. Once the reader has
// left, every later failure of the pipe is that one.
void note_failed_write(ChannelEntry& entry, const WriteResult& failed) {
    if (entry.device == PipeDevice && (entry.reader_left || failed.outcome == WriteOutcome::ReaderGone)) {
        entry.reader_left = true;
    } else {
        entry.bytes_lost = true;
    }
}

// Flushes what waits in the stream; true when no byte handed to the channel
// was lost.
bool flush_channel(ChannelEntry& entry) {
    if (entry.written) {
        const WriteResult flushed = platform.flush(entry.stream);
        if (flushed.outcome != WriteOutcome::Written) note_failed_write(entry, flushed);
    }
    return !entry.bytes_lost;
}

bool command_succeeded(const CommandEnd& end) { return end.exited && end.status == 0; }

// Closes one open channel and marks it closed. A file's flush and close,
// and a pipe's flush and its command's status when the caller waits for
// it, are examined; the closing pass at exit only forgets a pipe. An
// Output file that lost data, or that a failed run leaves open, is
// unfinished.
RuntimeErrorCode close_entry(ChannelEntry& entry, bool wait_for_pipe, bool run_failed) {
    bool lost = false;
    if (entry.device == FileDevice) {
        const bool flushed = flush_channel(entry);
        lost = !platform.close_file(entry.stream).succeeded || !flushed;
        if (lost || run_failed) note_unfinished_output(entry);
    } else if (entry.device == PipeDevice && wait_for_pipe) {
        const bool flushed = flush_channel(entry);
        lost = !command_succeeded(platform.close_pipe(entry.stream)) || !flushed;
    }
    // The standard streams stay open and unflushed; they belong to the process.
    entry = ChannelEntry{};
    return lost ? FileIoError : NoError;
}

// Closes every file channel and forgets every other open channel, at the
// end of a failed run when `run_failed` says so.
RuntimeErrorCode closing_pass(bool run_failed) {
    RuntimeErrorCode result = NoError;
    for (ChannelEntry& entry : channel_table.entries) {
        if (entry.stream != nullptr && close_entry(entry, false, run_failed) != NoError) result = FileIoError;
    }
    return result;
}

}  // namespace

RuntimeErrorCode open_channel(ChannelNumber channel, std::string_view name, OpenMode mode) {
    return set_last_error(check_and_open(channel, name, mode, MayCreate));
}

RuntimeErrorCode open_existing_channel(ChannelNumber channel, std::string_view name) {
    return set_last_error(check_and_open(channel, name, Binary, MustExist));
}

RuntimeErrorCode read_at(ChannelNumber channel, std::int32_t position, Text& buffer) {
    ChannelEntry* entry = open_entry(channel);
    if (entry == nullptr) return set_last_error(IllegalFunctionCall);
    if (position > 0) {
        // A seek to where the stream is known to stand would only cost a
        // call (and on some C libraries the stream's buffer).
        const long offset = static_cast<long>(position) - 1;
        if (!entry->position_known || entry->position != offset) {
            entry->position_known = platform.seek(entry->stream, offset).succeeded;
            if (!entry->position_known) return set_last_error(FileIoError);
            entry->position = offset;
        }
    }
    const std::size_t length = buffer.size();
    if (length == 0) return set_last_error(IllegalFunctionCall);
    const ReadResult read = platform.read_stream(buffer.data(), length, entry->stream);
    // A stream that fails to read is no end of the file: zeros would pass
    // for the sprite's bytes.
    if (read.failed) {
        entry->position_known = false;
        return set_last_error(FileIoError);
    }
    const std::size_t delivered = std::min(read.delivered, length);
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
    const WriteResult written = platform.write_stream(bytes.data(), bytes.size(), entry->stream);
    if (written.outcome != WriteOutcome::Written) {
        note_failed_write(*entry, written);
        return set_last_error(FileIoError);
    }
    return set_last_error(NoError);
}

RuntimeErrorCode close_channel(ChannelNumber channel) {
    if (channel == 0) return set_last_error(closing_pass(false));
    if (!in_range(channel)) return set_last_error(IllegalFunctionCall);
    ChannelEntry* entry = open_entry(channel);
    if (entry == nullptr) return set_last_error(NoError);
    return set_last_error(close_entry(*entry, true, false));
}

// At the end of the process nobody is left to hear of a lost byte. The
// files are closed before any is removed: Windows removes no open file.
void close_all_channels() {
    if (!channel_table.exit_hook_registered) return;
    const bool failed = run_ends_in_failure();
    closing_pass(failed);
    if (failed) remove_unfinished_outputs();
    channel_table.exit_hook_registered = false;
}

void print_to_channel(ChannelNumber channel, std::string_view text, bool line_end) {
    if (!text.empty()) write_channel(channel, text);
    if (line_end) write_channel(channel, "\n");
}

// A channel is open exactly while its stream is set; opening fills the rest.
void clear_channel_table() {
    for (ChannelEntry& entry : channel_table.entries) {
        entry.stream = nullptr;
        entry.output_name = Text{};
    }
    forget_unfinished_outputs();
}
