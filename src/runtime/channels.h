// Numbered file channels 1 to 255 over buffered streams: opening by name
// (device names included), reading at a byte position, writing, closing.
#pragma once

#include <cstdint>
#include <string_view>

#include "runtime/channel_types.h"
#include "runtime/errors.h"
#include "runtime/text.h"

// Opens `name` on `channel` in `mode`; CON:, CONS: and \DEV\CON stand for
// standard output, ERR: for standard error, PIPE:command for the command's
// standard input. The code it returns and records:
// - IllegalFunctionCall: a channel outside 1 to 255 or open already, an
//   empty name, a mode other than Binary and Output, or a device name in
//   Binary;
// - FileNotFound: nothing opens under the name (a missing folder, a folder
//   in which no new file can be made, a link that leads nowhere, a name
//   whose last part holds a wildcard, which is never created, a command
//   that cannot be started, no storage for the name);
// - FileIoError: Output on a file that an open file channel holds or that is
//   the program's standard output or error, or whose permissions its new
//   file cannot take, and CON: or ERR: on a stream that stands on a file an
//   open file channel holds; the file is left as it was;
// - NoError: the channel is open.
RuntimeErrorCode open_channel(ChannelNumber channel, std::string_view name, OpenMode mode);

// Binary on a regular file that is there, opened for reading alone: never
// creates one, never asks to write it, and refuses a directory, a FIFO or a
// device with FileNotFound. For a name that a lookup has just found, which
// may have changed since.
RuntimeErrorCode open_existing_channel(ChannelNumber channel, std::string_view name);

// Reads buffer.size() bytes from 1-based `position` (position <= 0: where the
// stream stands) into `buffer`; bytes past the end of the file read as 0.
RuntimeErrorCode read_at(ChannelNumber channel, std::int32_t position, Text& buffer);

// Hands `bytes` to the channel's stream: IllegalFunctionCall on a channel
// that is not open, FileIoError when the stream refuses them (the channel
// stays open, and its close reports the loss), else NoError, also for no
// bytes, which write nothing.
RuntimeErrorCode write_channel(ChannelNumber channel, std::string_view bytes);

// Channel 0 closes every channel. FileIoError when a file channel's data
// did not all reach the file (a refused write, a failed flush or close),
// when an Output file's new file could not be put in its place, or when a
// pipe's command did not end with status 0 or a write to it failed while it
// still read. A command may stop reading whenever it likes: only its status
// tells whether it did its job. An Output file that lost data keeps what it
// held before: its new file is removed.
RuntimeErrorCode close_channel(ChannelNumber channel);

// The exit hook: closes every channel still open. An Output file's new file
// takes its place when the run ends in success, and is removed when it ends
// in failure.
void close_all_channels();

// The run has failed: every Output file still open loses its new file now,
// before the line that says why, which tells of one that stays
// (new_file_left_behind).
void discard_unfinished_outputs();

// The channel branch of print_text.
void print_to_channel(ChannelNumber channel, std::string_view text, bool line_end);

// Marks every channel closed; part of runtime_start.
void clear_channel_table();
