#include "runtime/failure_record.h"

#include <cstdio>

namespace {

FailureRecord failure;

// How the record's name reads in a line.
std::string subject(const FailureRecord& record) {
    switch (record.on) {
        case FailedOn::File: return quoted(record.name.view());
        case FailedOn::Command: return "the command " + quoted(record.name.view());
        case FailedOn::StandardOutput: return "standard output";
        case FailedOn::StandardError: return "standard error";
    }
    return {};
}

// What failed, before the platform's reason.
std::string what_failed(const FailureRecord& record) {
    const std::string on = subject(record);
    const std::string number = std::to_string(record.number);
    switch (record.act) {
        case FailedAct::None: return {};
        case FailedAct::EmptyName: return "cannot open a file without a name";
        case FailedAct::NoSuchChannel: return "there is no channel " + number;
        case FailedAct::ChannelInUse: return "channel " + number + " is open already";
        case FailedAct::ChannelNotOpen: return "channel " + number + " is not open";
        case FailedAct::UnknownMode: return "cannot open " + on + " in mode " + number;
        case FailedAct::DeviceToRead: return on + " names a device, which only an output may";
        case FailedAct::Open: return "cannot open " + on;
        case FailedAct::OpenToWrite: return "cannot open " + on + " to write it";
        case FailedAct::Create: return "cannot create " + on;
        case FailedAct::WildcardName: return "the output name " + on + " holds a wildcard, * or ?, which no output name may";
        case FailedAct::NotAPlainFile: return on + " is not a plain file any more";
        case FailedAct::Unidentified: return "cannot tell which file " + on + " is";
        case FailedAct::IsTheInput: return on + " is the input file; it cannot be the output too";
        case FailedAct::IsStandardOutput: return on + " is where standard output goes; it cannot be the output too";
        case FailedAct::IsStandardError: return on + " is where standard error goes; it cannot be the output too";
        case FailedAct::GoesToTheInput: return on + " goes to the input file; nothing is written there";
        case FailedAct::Empty: return "cannot empty " + on;
        case FailedAct::StartCommand: return "cannot start " + on;
        case FailedAct::NoCommand: return on + " names no command";
        case FailedAct::ReadIntoNothing: return "cannot read no bytes from " + on;
        case FailedAct::Read: return "cannot read " + on;
        case FailedAct::Write: return "cannot write the lines to " + on;
        case FailedAct::Close: return "cannot close " + on;
        case FailedAct::CommandStatus: return on + " ended with status " + number;
        case FailedAct::CommandSignalled: return on + " was ended by a signal";
        case FailedAct::CommandLost: return "cannot tell how " + on + " ended";
    }
    return {};
}

// The platform's text for the reason; a code it has no text for is shown
// as the number.
std::string reason_text(Reason reason) {
    char text[256];
    const std::size_t length = platform.describe_reason(reason, text, sizeof text);
    if (length > 0) return std::string(text, length);
    return (reason.source == ReasonSource::Signal ? "signal " : "error ") + std::to_string(reason.code);
}

}  // namespace

void record_failure(FailedAct act, FailedOn on, std::string_view name, Reason reason, std::int32_t number) {
    failure.act = act;
    failure.on = on;
    failure.name = Text(name);
    failure.reason = reason;
    failure.number = number;
}

RuntimeErrorCode failed(RuntimeErrorCode code, FailedAct act, FailedOn on, std::string_view name, Reason reason,
                        std::int32_t number) {
    record_failure(act, on, name, reason, number);
    return code;
}

const FailureRecord& last_failure() { return failure; }

void clear_failure_record() { record_failure(FailedAct::None, FailedOn::File, {}); }

std::string describe_failure(const FailureRecord& record) {
    std::string line = what_failed(record);
    if (!line.empty() && record.reason.source != ReasonSource::None) line += ": " + reason_text(record.reason);
    return line;
}

std::string quoted(std::string_view name) {
    std::string text = "\"";
    for (const char byte : name) {
        const auto value = static_cast<unsigned char>(byte);
        if (value >= 0x20 && value != 0x7f) {
            text += byte;
            continue;
        }
        char escape[5];
        std::snprintf(escape, sizeof escape, "\\x%02x", value);
        text += escape;
    }
    return text + "\"";
}
