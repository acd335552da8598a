#include "runtime/failure_record.h"

namespace {

// last_failure returns a reference to this object, so whoever keeps that reference sees the next
// failure take the place of the one it asked about.
FailureRecord failure;

// How each act reads: @ stands for what it failed on, # for the number, and
// $ for the file of the channel the number names.
std::string_view wording(FailedAct act) {
    switch (act) {
        case FailedAct::None: return {};
        case FailedAct::EmptyName: return "cannot open a file without a name";
        case FailedAct::NoSuchChannel: return "there is no channel #";
        case FailedAct::ChannelInUse: return "channel # is open already";
        case FailedAct::ChannelNotOpen: return "channel # is not open";
        case FailedAct::UnknownMode: return "cannot open @ in mode #";
        case FailedAct::DeviceToRead: return "@ names a device, which only an output may";
        case FailedAct::Open: return "cannot open @";
        case FailedAct::OpenToWrite: return "cannot open @ to write it";
        case FailedAct::LinkToNowhere: return "@ is a symbolic link that leads nowhere";
        case FailedAct::Create: return "cannot create @";
        case FailedAct::WildcardName: return "the output name @ holds a wildcard, * or ?, which no output name may";
        case FailedAct::NotAPlainFile: return "@ is not a plain file any more";
        case FailedAct::Unidentified: return "cannot tell which file @ is";
        case FailedAct::IsOpenOnAChannel: return "@ is $; it cannot be the output too";
        case FailedAct::IsStandardOutput: return "@ is where standard output goes; it cannot be the output too";
        case FailedAct::IsStandardError: return "@ is where standard error goes; it cannot be the output too";
        case FailedAct::IsStandardOutputsFile: return "@ is where standard output goes; it cannot be the input too";
        case FailedAct::GoesToAChannelsFile: return "@ goes to $; nothing is written there";
        case FailedAct::CreateBeside: return "cannot make a new file beside @ to replace it";
        case FailedAct::TakeRights: return "cannot give the new file for @ the old one's permissions";
        case FailedAct::Replace: return "cannot put the new file in the place of @";
        case FailedAct::StartCommand: return "cannot start @";
        case FailedAct::NoCommand: return "@ names no command";
        case FailedAct::ReadIntoNothing: return "cannot read no bytes from @";
        case FailedAct::Read: return "cannot read @";
        case FailedAct::Write: return "cannot write the lines to @";
        case FailedAct::Close: return "cannot close @";
        case FailedAct::CommandStatus: return "@ ended with status #";
        case FailedAct::CommandSignalled: return "@ was ended by a signal";
        case FailedAct::CommandLost: return "cannot tell how @ ended";
        case FailedAct::Count: break;
    }
    return {};
}

// How the record's name reads in a line.
void append_subject(Text& line, const FailureRecord& record) {
    // A file shows as its quoted name alone, while a command is announced first, as in: the
    // command "sort". The standard streams have fixed words, and the record's name is not used for
    // them.
    switch (record.on) {
        case FailedOn::File: append_quoted(line, record.name.view()); return;
        case FailedOn::Command:
            line.append("the command ");
            append_quoted(line, record.name.view());
            return;
        case FailedOn::StandardOutput: line.append("standard output"); return;
        case FailedOn::StandardError: line.append("standard error"); return;
    }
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
    // Only the record changes here; last_error keeps its old value until the caller records the
    // returned code.
    record_failure(act, on, name, reason, number);
    return code;
}

const FailureRecord& last_failure() { return failure; }

// The act None has no words, so describing the cleared record gives an empty text.
void clear_failure_record() { record_failure(FailedAct::None, FailedOn::File, {}); }

namespace {

// The caller's name for the file of the record's channel, or its number.
void append_channels_file(Text& line, const FailureRecord& record, ChannelNaming naming) {
    const std::string_view named = naming != nullptr ? naming(record.number) : std::string_view();
    if (!named.empty()) {
        line.append(named);
        return;
    }
    line.append("the file of channel ");
    append_decimal(line, record.number);
}

}  // namespace

Text describe_failure(const FailureRecord& record, ChannelNaming naming) {
    Text line;
    std::string_view words = wording(record.act);
    while (!words.empty()) {
        const std::size_t marker = words.find_first_of("@#$");
        if (marker == std::string_view::npos) {
            line.append(words);
            break;
        }
        line.append(std::string_view(words.data(), marker));
        if (words[marker] == '@') append_subject(line, record);
        if (words[marker] == '#') append_decimal(line, record.number);
        if (words[marker] == '$') append_channels_file(line, record, naming);
        words.remove_prefix(marker + 1);
    }
    if (!line.empty() && record.reason.source != ReasonSource::None) {
        line.append(": ");
        append_reason(line, record.reason);
    }
    return line;
}

// The platform's text for the reason; a code it has no text for is shown
// as the number.
void append_reason(Text& line, Reason reason) {
    char text[256];
    const std::size_t length = platform.describe_reason(reason, text, sizeof text);
    if (length > 0) {
        line.append(std::string_view(text, length));
        return;
    }
    // With no text to show, code 9 reads "signal 9" when a signal is the source and "error 9" for
    // the other sources.
    line.append(reason.source == ReasonSource::Signal ? "signal " : "error ");
    append_decimal(line, reason.code);
}
