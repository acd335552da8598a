// The channel table itself, shared by the channel operations, the opening
// of a channel and its guard; nothing outside the channel code sees it.
#pragma once

#include <cstdint>
#include <cstdio>
#include <optional>

#include "runtime/channel_guard.h"
#include "runtime/channels.h"
#include "runtime/platform.h"
#include "runtime/text.h"

// What a channel's stream is; it decides how the stream is closed.
enum Device : std::int32_t {
    FileDevice = 0,
    StandardOutputDevice = 1,
    StandardErrorDevice = 2,
    PipeDevice = 3,
};

struct ChannelEntry {
    std::FILE* stream = nullptr;  // set exactly while the channel is open
    OpenMode mode = Binary;
    Device device = FileDevice;
    bool written = false;         // bytes were handed to the stream
    bool bytes_lost = false;      // a write or flush of the stream failed; its close reports it
    bool reader_left = false;     // a pipe's command no longer reads: its status alone decides
    // The file, once looked at; an Output open asks who it is.
    std::optional<FileLook> look;
    // The name of an Output file that this run created or emptied, as it
    // was opened, while `look` is that file: a failed run removes it.
    // Empty for every other stream.
    Text output_name;
    // Where the stream stands, when known: a read there needs no seek. A
    // fresh stream's place is not taken on trust, so its first read seeks.
    // Wide enough for any place a 32-bit position can lead to.
    std::int64_t position = 0;
    bool position_known = false;
};

// An Output file that this run created or emptied and left unfinished:
// closed after a loss, or still open when the run failed.
struct UnfinishedOutput {
    Text name;  // as it was opened; empty: no such file
    FileIdentity identity;
};

struct ChannelTable {
    ChannelEntry entries[ChannelCount];
    UnfinishedOutput unfinished[ChannelCount];  // one run seldom leaves more; beyond that, as written
    bool exit_hook_registered = false;  // not reset by clear_channel_table: one hook per process
};

extern ChannelTable channel_table;
