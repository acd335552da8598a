// Closing channels: a file channel's flush and close, judged, and its new
// file put in place or removed; a pipe's command waited for and judged; a
// standard stream flushed and left open; and the pass over all of them at
// the end of the run.

#include "runtime/channel_table.h"
#include "runtime/channels.h"
#include "runtime/errors.h"
#include "runtime/new_files.h"
#include "runtime/platform.h"

namespace {

// Flushes what waits in the stream; true when no byte handed to the channel
// was lost.
bool flush_channel(ChannelEntry& entry) {
    if (entry.written) {
        const WriteResult flushed = platform.flush(entry.stream);
        if (flushed.outcome != WriteOutcome::Written) note_failed_write(entry, flushed);
    }
    return !entry.bytes_lost;
}

// A command that did not end with status 0 did not do its job.
RuntimeErrorCode judge_command(const ChannelEntry& entry, const CommandEnd& end) {
    if (end.exited && end.status == 0) return NoError;
    if (end.exited) return failed_on_channel(FileIoError, FailedAct::CommandStatus, entry, {}, end.status);
    const FailedAct act = end.reason.source == ReasonSource::Signal ? FailedAct::CommandSignalled : FailedAct::CommandLost;
    return failed_on_channel(FileIoError, act, entry, end.reason);
}

bool any_channel_on(Stream* stream) {
    for (const ChannelEntry& entry : channel_table.entries) {
        if (entry.stream == stream) return true;
    }
    return false;
}

// A file channel's flush and close are examined. An Output file's new file
// is put in place when every byte handed to it was written and the run
// has not failed; otherwise it is removed, and the output keeps what it
// held. A loss is told before what the close itself says: it came first.
RuntimeErrorCode close_file_entry(ChannelEntry& entry, bool run_failed) {
    const bool flushed = flush_channel(entry);
    RuntimeErrorCode result = NoError;
    if (entry.new_file != nullptr && (!flushed || run_failed)) {
        discard_new_file(entry.new_file, entry.stream);
    } else if (entry.new_file != nullptr) {
        const Placing placing = put_new_file_in_place(entry.new_file, entry.stream);
        if (placing.act != FailedAct::None) result = failed_on_channel(FileIoError, placing.act, entry, placing.reason);
    } else {
        const Outcome closed = platform.close_file(entry.stream);
        if (!closed.succeeded) result = failed_on_channel(FileIoError, FailedAct::Close, entry, closed.reason);
    }
    if (!flushed) result = failed_on_channel(FileIoError, FailedAct::Write, entry, entry.loss);
    return result;
}

// Closes one open channel and marks it closed. On the channel's own close a
// pipe's flush and its command's status are examined, and so is a standard
// stream's flush. The closing pass only forgets a pipe and a standard
// stream: at the end of the run nobody is left to wait for the command,
// and end_run flushes the standard streams.
RuntimeErrorCode close_entry(ChannelEntry& entry, bool own_close, bool run_failed) {
    RuntimeErrorCode result = NoError;
    if (entry.device == FileDevice) {
        result = close_file_entry(entry, run_failed);
    } else if (entry.device == PipeDevice && own_close) {
        const bool flushed = flush_channel(entry);
        result = judge_command(entry, platform.close_pipe(entry.stream));
        if (!flushed) result = failed_on_channel(FileIoError, FailedAct::Write, entry, entry.loss);
    } else if (entry.device != PipeDevice && own_close) {
        // The standard streams stay open; they belong to the process.
        if (!flush_channel(entry)) result = failed_on_channel(FileIoError, FailedAct::Write, entry, entry.loss);
        Stream* const stream = entry.stream;
        entry.stream = nullptr;
        if (!any_channel_on(stream)) no_flush_at_end_run(stream);
    }
    entry = ChannelEntry{};
    return result;
}

// Closes every file channel and forgets every other open channel, at the
// end of a failed run when `run_failed` says so.
RuntimeErrorCode closing_pass(bool run_failed) {
    RuntimeErrorCode result = NoError;
    for (ChannelEntry& entry : entries_in_use()) {
        if (entry.stream != nullptr && close_entry(entry, false, run_failed) != NoError) result = FileIoError;
    }
    return result;
}

}  // namespace

RuntimeErrorCode close_channel(ChannelNumber channel) {
    if (channel == 0) return set_last_error(closing_pass(false));
    if (!in_range(channel)) {
        return set_last_error(failed(IllegalFunctionCall, FailedAct::NoSuchChannel, FailedOn::File, {}, {}, channel));
    }
    ChannelEntry* entry = open_entry(channel);
    if (entry == nullptr) return set_last_error(NoError);
    return set_last_error(close_entry(*entry, true, false));
}

// At the end of the process nobody is left to hear of a lost byte.
void close_all_channels() {
    if (!channel_table.exit_hook_registered) return;
    closing_pass(run_ends_in_failure());
    channel_table.exit_hook_registered = false;
}

void discard_unfinished_outputs() {
    for (ChannelEntry& entry : entries_in_use()) {
        if (entry.stream == nullptr || entry.new_file == nullptr) continue;
        discard_new_file(entry.new_file, entry.stream);
        entry = ChannelEntry{};
    }
}
