// The channel table and its operations: 255 numbered channels, each a
// buffered stream on a file, on standard output or standard error, or on a
// command's input pipe. How a channel comes by its stream is
// channel_opening.cpp's, how it gives it up channel_closing.cpp's, and who
// may be written or replaced the guard's.
#include "runtime/channels.h"

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "runtime/channel_opening.h"
#include "runtime/channel_table.h"
#include "runtime/lasting.h"
#include "runtime/new_files.h"
#include "runtime/platform.h"

namespace {

// The exit hook has closed every channel by the end of the process.
Lasting<ChannelTable> lasting_channel_table;

}  // namespace

ChannelTable& channel_table = lasting_channel_table.get();

namespace {

// Registers the exit hook on an open while none is registered, checks the
// channel, the name and the mode, and opens the name on the channel.
RuntimeErrorCode check_and_open(ChannelNumber channel, std::string_view name, OpenMode mode, Creation creation) {
    if (!channel_table.exit_hook_registered) {
        // Without the hook an open channel is not closed at an end of the
        // run that skips its close; the run has nothing better to offer.
        platform.register_exit_hook(close_all_channels);
        channel_table.exit_hook_registered = true;
    }
    Text copy(name);  // any length; the platform decides whether it opens
    if (name.empty()) return failed(IllegalFunctionCall, FailedAct::EmptyName, FailedOn::File, name);
    if (!in_range(channel)) return failed(IllegalFunctionCall, FailedAct::NoSuchChannel, FailedOn::File, name, {}, channel);
    if (open_entry(channel) != nullptr) {
        return failed(IllegalFunctionCall, FailedAct::ChannelInUse, FailedOn::File, name, {}, channel);
    }
    // No other mode is in use; none is guessed at.
    if (mode != Binary && mode != Output) {
        return failed(IllegalFunctionCall, FailedAct::UnknownMode, FailedOn::File, name, {}, mode);
    }
    // No storage for the copy: nothing can be opened under the name.
    if (copy.empty()) return failed(FileNotFound, FailedAct::Open, FailedOn::File, name, {ReasonSource::CLibrary, ENOMEM});
    const RuntimeErrorCode result = open_by_name(entry_of(channel), name, copy, mode, creation);
    if (result == NoError) channel_table.highest_opened = std::max(channel_table.highest_opened, channel);
    return result;
}

// ISO C lets a stream that was read be written, and one that was written
// be read, only after a seek or a flush between the two: musl, say, writes
// after a read where its read-ahead stopped, at the end of a short file,
// and msvcrt.dll refuses the write. A channel that turns from one to the
// other seeks where it stands, and stays unturned while that fails; a seek
// to a place leaves it free to go either way. A conversion only reads its
// input and only writes its output, and comes here for the first transfer
// of each alone.
[[gnu::cold]] Outcome turn_stream(ChannelEntry& entry, Transfer next) {
    if (entry.last_transfer != Transfer::None) {
        const Outcome sought = platform.seek_in_place(entry.stream);
        if (!sought.succeeded) return sought;
    }
    entry.last_transfer = next;
    return {true, {}};
}

RuntimeErrorCode not_open(ChannelNumber channel) {
    return failed(IllegalFunctionCall, FailedAct::ChannelNotOpen, FailedOn::File, {}, {}, channel);
}

}  // namespace

// A write or flush that failed lost its bytes, except on a pipe whose
// command no longer reads: how much of the lines a command takes is its own
// choice, and its status tells whether it did its job. Once the reader has
// left, every later failure of the pipe is that one. Rare, it is kept out
// of line, which leaves write_channel small enough to be inlined.
[[gnu::cold]] void note_failed_write(ChannelEntry& entry, const WriteResult& write) {
    if (entry.device == PipeDevice && (entry.reader_left || write.outcome == WriteOutcome::ReaderGone)) {
        entry.reader_left = true;
        return;
    }
    entry.bytes_lost = true;
    if (entry.loss.source == ReasonSource::None) entry.loss = write.reason;
}

RuntimeErrorCode failed_on_channel(RuntimeErrorCode code, FailedAct act, const ChannelEntry& entry, Reason reason,
                                   std::int32_t number) {
    return failed(code, act, failed_on(entry.device), entry.name.view(), reason, number);
}

namespace {

// The failures of a read and a write, kept out of line with all they
// need, so that a transfer that went well keeps its result in registers.
[[gnu::cold, gnu::noinline]] RuntimeErrorCode read_failed(ChannelEntry& entry, Reason reason) {
    entry.position_known = false;
    return failed_on_channel(FileIoError, FailedAct::Read, entry, reason);
}

[[gnu::cold, gnu::noinline]] RuntimeErrorCode write_failed(ChannelEntry& entry, WriteResult written) {
    note_failed_write(entry, written);
    return failed_on_channel(FileIoError, FailedAct::Write, entry, written.reason);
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
    if (entry == nullptr) return set_last_error(not_open(channel));
    if (position > 0) {
        // A seek to where the stream is known to stand would only cost a
        // call (and on some C libraries the stream's buffer).
        const long offset = static_cast<long>(position) - 1;
        if (!entry->position_known || entry->position != offset) {
            const Outcome sought = platform.seek(entry->stream, offset);
            entry->position_known = sought.succeeded;
            if (!sought.succeeded) return set_last_error(failed_on_channel(FileIoError, FailedAct::Read, *entry, sought.reason));
            entry->position = offset;
            entry->last_transfer = Transfer::None;
        }
    }
    const std::size_t length = buffer.size();
    if (length == 0) return set_last_error(failed_on_channel(IllegalFunctionCall, FailedAct::ReadIntoNothing, *entry));
    if (entry->last_transfer != Transfer::Read) {
        const Outcome turned = turn_stream(*entry, Transfer::Read);
        if (!turned.succeeded) return set_last_error(failed_on_channel(FileIoError, FailedAct::Read, *entry, turned.reason));
    }
    char* const bytes = buffer.data();
    const ReadResult read = platform.read_stream(bytes, length, entry->stream);
    // A stream that fails to read is no end of the file: zeros would pass
    // for the sprite's bytes.
    if (read.failed()) return set_last_error(read_failed(*entry, read.reason));
    const std::size_t delivered = std::min(read.delivered, length);
    // A short read leaves the stream at its end of file, which only a seek
    // clears; the next read seeks, so no read ever meets an end of file
    // that an earlier one found.
    entry->position += static_cast<std::int64_t>(delivered);
    // The bytes not delivered read as 0, and so does the terminating byte.
    bytes[length] = '\0';
    if (delivered < length) {
        entry->position_known = false;
        std::memset(bytes + delivered, 0, length - delivered);
    }
    return set_last_error(NoError);
}

RuntimeErrorCode write_channel(ChannelNumber channel, std::string_view bytes) {
    ChannelEntry* entry = open_entry(channel);
    if (entry == nullptr) return set_last_error(not_open(channel));
    // Nothing to hand on; a write of no bytes would count as a refused one.
    if (bytes.empty()) return set_last_error(NoError);
    // Once a channel writes, it stays written and its place unknown until
    // it reads, which turns it: only a turn to writing need say so.
    if (entry->last_transfer != Transfer::Write) {
        const Outcome turned = turn_stream(*entry, Transfer::Write);
        if (!turned.succeeded) return set_last_error(failed_on_channel(FileIoError, FailedAct::Write, *entry, turned.reason));
        entry->written = true;
        entry->position_known = false;
    }
    const WriteResult written = platform.write_stream(bytes.data(), bytes.size(), entry->stream);
    if (written.outcome != WriteOutcome::Written) return set_last_error(write_failed(*entry, written));
    return set_last_error(NoError);
}

void print_to_channel(ChannelNumber channel, std::string_view text, bool line_end) {
    if (!text.empty()) write_channel(channel, text);
    if (line_end) write_channel(channel, "\n");
}

// A channel is open exactly while its stream is set; opening fills the rest.
void clear_channel_table() {
    for (ChannelEntry& entry : entries_in_use()) {
        entry.stream = nullptr;
        entry.name = Text{};
        entry.new_file = nullptr;
    }
    channel_table.highest_opened = 0;
    forget_new_files();
}
