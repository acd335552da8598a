// The channel table itself, shared by the channel operations, the opening
// of a channel and its guard; nothing outside the channel code sees it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>

#include "runtime/channel_types.h"
#include "runtime/failure_record.h"
#include "runtime/new_files.h"
#include "runtime/platform.h"
#include "runtime/text.h"

// What a channel's stream is; it decides how the stream is closed.
enum Device : std::int32_t {
    FileDevice = 0,
    StandardOutputDevice = 1,
    StandardErrorDevice = 2,
    PipeDevice = 3,
};

enum class Transfer : std::uint8_t { None, Read, Write };

struct ChannelEntry {
    Stream* stream = nullptr;  // set exactly while the channel is open
    OpenMode mode = Binary;
    Device device = FileDevice;
    Text name;                    // the file's name as given, or the command, for a failure's line
    bool written = false;         // bytes were handed to the stream
    bool bytes_lost = false;      // a write or flush of the stream failed; its close reports it
    Reason loss;                  // why, as the first failure with a reason gave it
    bool reader_left = false;     // a pipe's command no longer reads: its status alone decides
    // The file, once looked at.
    std::optional<FileLook> look;
    // The new file that an Output file channel writes, to replace its
    // output at the close.
    NewFile* new_file = nullptr;
    // Where the stream stands, when known: a read there needs no seek. A
    // fresh stream's place is not taken on trust, so its first read seeks,
    // unless it was looked at and found to be a regular file: that one was
    // just opened and stands at its start. Wide enough for any place a
    // 32-bit position can lead to.
    std::int64_t position = 0;
    bool position_known = false;
    // The stream's last transfer, for the call that a C library needs
    // between a read and a write (turn_stream in channels.cpp).
    Transfer last_transfer = Transfer::None;
};

// A stream whose file has been looked at already; the guard that asks about
// it later makes no second call.
inline RuntimeErrorCode hold_looked_at_stream(ChannelEntry& opened, Stream* stream, const FileLook& look) {
    opened.stream = stream;
    opened.look = look;
    return NoError;
}

// How a failure's line names what a channel stands on.
inline FailedOn failed_on(Device device) {
    switch (device) {
        case StandardOutputDevice: return FailedOn::StandardOutput;
        case StandardErrorDevice: return FailedOn::StandardError;
        case PipeDevice: return FailedOn::Command;
        case FileDevice: break;
    }
    return FailedOn::File;
}

// The two counts come first, on the page of the first entries: a run that
// uses a few channels touches one page of the table.
struct ChannelTable {
    // No channel above this number has been opened since the table was
    // cleared, so a pass over the open channels stops here: a run that uses
    // channels 1 and 2 looks at two entries, not 255.
    ChannelNumber highest_opened = 0;
    // Set by the open that registers the exit hook; the hook clears it once
    // it has run, so that a later open registers it again. The clearing of
    // the table leaves it: the hook stays registered.
    bool exit_hook_registered = false;
    ChannelEntry entries[ChannelCount];
};

extern ChannelTable& channel_table;

// Every entry that may be open, in ascending order.
inline std::span<ChannelEntry> entries_in_use() {
    return {channel_table.entries, static_cast<std::size_t>(channel_table.highest_opened)};
}

inline bool in_range(ChannelNumber channel) { return channel >= 1 && channel <= ChannelCount; }

inline ChannelEntry& entry_of(ChannelNumber channel) { return channel_table.entries[channel - 1]; }

// The entry of an open channel, or null for a closed channel or a bad number.
inline ChannelEntry* open_entry(ChannelNumber channel) {
    if (!in_range(channel) || entry_of(channel).stream == nullptr) return nullptr;
    return &entry_of(channel);
}

// Notes a write or flush of the entry's stream that failed: the close
// reports it.
void note_failed_write(ChannelEntry& entry, const WriteResult& write);

// Records a failure on what the entry stands on, and returns `code`.
RuntimeErrorCode failed_on_channel(RuntimeErrorCode code, FailedAct act, const ChannelEntry& entry, Reason reason = {},
                                   std::int32_t number = 0);
