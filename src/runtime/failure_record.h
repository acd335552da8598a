// What the last failure of a channel operation was about. Beside
// last_error, which holds its code, the record holds what failed, on which
// name, and the platform's reason, so that a failed run can say why in one
// line.
#pragma once

#include <cstdint>
#include <string_view>

#include "runtime/errors.h"
#include "runtime/platform.h"
#include "runtime/text.h"

// What failed.
enum class FailedAct : std::int32_t {
    None,
    EmptyName,          // an open without a name
    NoSuchChannel,      // a channel number outside 1 to 255
    ChannelInUse,       // an open on an open channel
    ChannelNotOpen,     // a read or write on a closed channel
    UnknownMode,        // an open in a mode that is neither Binary nor Output
    DeviceToRead,       // a device name opened to be read
    Open,               // opening a file that is there
    OpenToWrite,        // opening an existing output to write it
    LinkToNowhere,      // an output name that is a symbolic link leading to no file
    Create,             // creating a missing output
    WildcardName,       // an output name whose last part holds * or ?
    NotAPlainFile,      // an input that is no longer a regular file
    Unidentified,       // a file the platform cannot tell apart from others
    IsOpenOnAChannel,   // an output that is a file an open channel holds
    IsStandardOutput,   // an output that is standard output's file
    IsStandardError,    // an output that is standard error's file
    IsStandardOutputsFile,  // a file to read that is standard output's file
    GoesToAChannelsFile,  // a standard stream that leads into a channel's file
    CreateBeside,       // making the new file that is to replace an output
    TakeRights,         // giving that new file the old one's rights
    Replace,            // putting that new file in the output's place
    StartCommand,       // starting a PIPE: command
    NoCommand,          // a PIPE: name with no command
    ReadIntoNothing,    // a read into no bytes
    Read,
    Write,
    Close,
    CommandStatus,      // a command that ended with a status other than 0
    CommandSignalled,   // a command that a signal ended
    CommandLost,        // a command whose end could not be had
    Count,              // no act: the number of those above
};

// What the failed act was about, and how the record's name reads.
enum class FailedOn : std::int32_t { File, Command, StandardOutput, StandardError };

struct FailureRecord {
    FailedAct act = FailedAct::None;
    FailedOn on = FailedOn::File;
    Text name;             // the file's name as given, or the command
    Reason reason;         // the platform's, where it gave one
    std::int32_t number = 0;  // the channel, the mode or the command's exit status
};

// Records a failure in place of the one before.
void record_failure(FailedAct act, FailedOn on, std::string_view name, Reason reason = {},
                    std::int32_t number = 0);
// Records the failure and returns `code`, for the failed operation to
// return and record in its turn. Cold: the paths that lead here are the
// rare ones, and the operations' common paths stay free of the recording.
[[gnu::cold]] RuntimeErrorCode failed(RuntimeErrorCode code, FailedAct act, FailedOn on, std::string_view name,
                        Reason reason = {}, std::int32_t number = 0);
const FailureRecord& last_failure();
// Forgets the record; part of runtime_start.
void clear_failure_record();

// How a caller of the channels names the file of a channel in a line, such
// as "the input file"; empty for a channel it gives no name, which the line
// calls "the file of channel N".
using ChannelNaming = std::string_view (*)(std::int32_t channel);

// The record in words, such as `cannot create "gen/a.asm": No such file or
// directory`; empty when nothing has failed.
Text describe_failure(const FailureRecord& failure, ChannelNaming naming = nullptr);

// Appends the platform's text for `reason`; a code it has no text for is
// shown as the number.
void append_reason(Text& line, Reason reason);

