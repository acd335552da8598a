#include "runtime/channel_opening.h"

#include <cerrno>
#include <cstring>
#include <utility>

#include "runtime/failure_record.h"
#include "runtime/names.h"
#include "runtime/platform.h"

namespace {

constexpr std::size_t PipePrefixLength = 5;  // "PIPE:"

// Device names are matched as the caller wrote them, before any separator
// is turned round, so "/DEV/CON" is a file name and "\DEV\CON" is not.
Device device_of(const char* name) {
    // Every device name but "\\DEV\\CON" has a colon among its first five
    // bytes, which a file name seldom has: the comparisons are for the names
    // that may be one, and a long name is not searched to its end.
    const bool may_be_a_device =
        std::memchr(name, ':', strnlen(name, PipePrefixLength)) != nullptr || name[0] == '\\';
    if (!may_be_a_device) return FileDevice;
    for (const char* console_name : {"CONS:", "CON:", "\\DEV\\CON"}) {
        if (platform.compare_ignoring_case(name, console_name) == 0) return StandardOutputDevice;
    }
    if (platform.compare_ignoring_case(name, "ERR:") == 0) return StandardErrorDevice;
    if (platform.compare_prefix_ignoring_case(name, "PIPE:", PipePrefixLength) == 0) return PipeDevice;
    return FileDevice;
}

// The stream a device name stands for. A pipe starts its command; on POSIX
// that also sets SIGCHLD back to its default, for the whole process.
Opened open_device(Device device, const char* name) {
    switch (device) {
        case StandardOutputDevice: return {platform.standard_output_stream(), {}};
        case StandardErrorDevice: return {platform.standard_error_stream(), {}};
        case PipeDevice: return platform.open_pipe(name + PipePrefixLength);
        case FileDevice: break;
    }
    return {nullptr, {}};
}

// No file is written under a name whose last part holds a wildcard, * or
// ?: Windows can hold no such name, and on Linux it is almost always a
// shell pattern that matched nothing. An Output on one is refused before
// anything is opened, whether or not such a file exists; Binary reads one
// that is there but never creates one. Both builds behave alike.
bool is_a_wildcard_name(std::string_view name) { return holds_wildcard(last_name_part(name)); }

// A PIPE: name whose command is empty or blanks only names no command.
bool names_a_command(std::string_view command) { return command.find_first_not_of(" \t") != std::string_view::npos; }

// A stream whose file has been looked at already; the guard that asks about
// it later makes no second call.
RuntimeErrorCode hold_looked_at_stream(ChannelEntry& opened, std::FILE* stream, const FileLook& look) {
    opened.stream = stream;
    opened.look = look;
    return NoError;
}

// Binary reads and writes, creates a missing file where it may, and settles
// for reading alone, in this order. Creating is exclusive, so a file that is
// there (one that refused reading and writing, or one that appeared a
// moment ago) is never emptied: its creation fails and it is read.
//
// A failure tells the reason of the last attempt, reading alone.
RuntimeErrorCode open_binary_file(const char* name, ChannelEntry& opened) {
    Opened file = platform.open_existing_file(name, FileAccess::ReadWrite, FileForm::Bytes);
    if (file.stream == nullptr && !is_a_wildcard_name(name)) {
        file = platform.create_missing_file(name, FileAccess::ReadWrite, FileForm::Bytes);
    }
    if (file.stream == nullptr) file = platform.open_existing_file(name, FileAccess::Read, FileForm::Bytes);
    if (file.stream == nullptr) return failed(FileNotFound, FailedAct::Open, FailedOn::File, opened.name.view(), file.reason);
    opened.stream = file.stream;
    return NoError;
}

// A file that must exist, such as the conversion's input, which must be what
// the lookup found, is only read: opened for reading alone, so that nobody
// watching it sees it written, and taken only as a regular file that is
// there. A FIFO or a device swapped in since would hold the run or feed it
// anything; a file that vanished is not made anew.
RuntimeErrorCode open_found_file(const char* name, ChannelEntry& opened) {
    const Opened file = platform.open_existing_file(name, FileAccess::Read, FileForm::Bytes);
    if (file.stream == nullptr) return failed(FileNotFound, FailedAct::Open, FailedOn::File, opened.name.view(), file.reason);
    const FileLook look = platform.identify_file(file.stream);
    if (!look.identified || look.identity.kind != FileKind::Regular) {
        platform.close_file(file.stream);
        const FailedAct act = look.identified ? FailedAct::NotAPlainFile : FailedAct::Unidentified;
        return failed(FileNotFound, act, FailedOn::File, opened.name.view(), look.reason);
    }
    opened.position_known = true;  // at 0, its start
    return hold_looked_at_stream(opened, file.stream, look);
}

// Why an Output open may not empty the file it looked at.
FailedAct refusal_for(Holder holder) {
    switch (holder) {
        case Holder::Unknown: return FailedAct::Unidentified;
        case Holder::AChannel: return FailedAct::IsTheInput;
        case Holder::StandardOutput: return FailedAct::IsStandardOutput;
        case Holder::StandardError: return FailedAct::IsStandardError;
        case Holder::Nobody: break;
    }
    return FailedAct::None;
}

// An existing Output file is looked at before it is emptied: one that the
// guard finds held by an open channel (the input itself, under any name) or
// by a standard stream is left untouched and refused.
RuntimeErrorCode take_existing_output(std::FILE* stream, ChannelEntry& opened) {
    const std::string_view given = opened.name.view();
    const FileLook look = platform.identify_file(stream);
    // The null device, a terminal or a FIFO has nothing to empty.
    if (look.identified && look.identity.kind != FileKind::Regular) return hold_looked_at_stream(opened, stream, look);
    const Holder holder = holder_of(look);
    const Outcome emptied = holder == Holder::Nobody ? platform.empty_regular_file(stream) : Outcome{};
    if (!emptied.succeeded) {
        platform.close_file(stream);
        if (holder != Holder::Nobody) return failed(FileIoError, refusal_for(holder), FailedOn::File, given, look.reason);
        return failed(FileIoError, FailedAct::Empty, FailedOn::File, given, emptied.reason);
    }
    return hold_looked_at_stream(opened, stream, look);
}

// True when a file appeared under the name between the two calls: the open
// found no such name and the exclusive creation found it taken. A missing
// folder fails both calls with ENOENT, and is no such case.
bool appeared_in_between(const Opened& existing, const Opened& created) {
    return existing.reason == Reason{ReasonSource::CLibrary, ENOENT} &&
           created.reason == Reason{ReasonSource::CLibrary, EEXIST};
}

// How many times an Output open tries "the file that is there", then "a
// missing file": runs started together on one missing output each find
// the file another has just created, and take it as an existing file on
// their next attempt. A name that keeps appearing and vanishing is given up.
constexpr int OutputOpenAttempts = 4;

// Output empties its file, so an existing file is first opened as it is and
// looked at. A missing file is created exclusively; a brand-new file is
// nobody's.
//
// A missing output's failure is its creation's; a name that is there
// (EEXIST) but would not open for writing tells why it would not.
RuntimeErrorCode open_output_file(const char* name, ChannelEntry& opened) {
    for (int attempt = 1;; ++attempt) {
        const Opened existing = platform.open_existing_file(name, FileAccess::Write, FileForm::Text);
        if (existing.stream != nullptr) return take_existing_output(existing.stream, opened);
        const Opened created = platform.create_missing_file(name, FileAccess::Write, FileForm::Text);
        if (created.stream != nullptr) {
            // Known from the start, so that a failed run can tell it from a
            // file put under its name since.
            const FileLook look = platform.identify_file(created.stream);
            opened.stream = created.stream;
            if (look.identified) opened.look = look;
            return NoError;
        }
        if (attempt < OutputOpenAttempts && appeared_in_between(existing, created)) continue;
        const std::string_view given = opened.name.view();
        if (created.reason == Reason{ReasonSource::CLibrary, EEXIST}) {
            return failed(FileNotFound, FailedAct::OpenToWrite, FailedOn::File, given, existing.reason);
        }
        return failed(FileNotFound, FailedAct::Create, FailedOn::File, given, created.reason);
    }
}

// An Output open that has looked at a regular file has emptied it or
// created it: the file's bytes are this run's alone. The null device or a
// FIFO is nothing the run made.
bool wrote_its_file(const ChannelEntry& opened) {
    return opened.look && opened.look->identified && opened.look->identity.kind == FileKind::Regular;
}

}  // namespace

RuntimeErrorCode open_by_name(ChannelEntry& entry, std::string_view given, Text& name, OpenMode mode,
                              Creation creation) {
    const Device device = device_of(name.c_str());
    ChannelEntry opened;
    if (device != FileDevice) {
        // As the caller gave it, for the line of a failure; a pipe's is its command.
        std::string_view as_given = given;
        if (device == PipeDevice) as_given.remove_prefix(PipePrefixLength);
        opened.name = Text(as_given);
        if (mode == Binary) return failed(IllegalFunctionCall, FailedAct::DeviceToRead, FailedOn::File, name.view());
        if (device == PipeDevice && !names_a_command(opened.name.view())) {
            return failed(FileNotFound, FailedAct::NoCommand, FailedOn::File, name.view());
        }
        const Opened device_stream = open_device(device, name.c_str());
        opened.stream = device_stream.stream;
        if (opened.stream == nullptr) {
            return failed(FileNotFound, FailedAct::StartCommand, FailedOn::Command, opened.name.view(), device_stream.reason);
        }
        if (device != PipeDevice && writes_into_a_channel_file(opened.stream)) {
            return failed(FileIoError, FailedAct::GoesToTheInput, failed_on(device), name.view());
        }
        // Their close sees whether their lines left; end_run does for a
        // channel still open at the end of the run.
        if (device != PipeDevice) flush_at_end_run(opened.stream);
    } else {
        if (mode == Output && is_a_wildcard_name(name.view())) {
            return failed(FileNotFound, FailedAct::WildcardName, FailedOn::File, name.view());
        }
        // The name as given stays with the channel, for the line of a
        // failure. Most names are spelt in the platform's separators
        // already, and then the turned copy is that name.
        platform.use_native_separators(name.data());
        const bool spelt_natively = name.view() == given;
        if (spelt_natively) {
            opened.name = std::move(name);
        } else {
            opened.name = Text(given);
        }
        const char* const native = spelt_natively ? opened.name.c_str() : name.c_str();
        const RuntimeErrorCode result = mode == Output         ? open_output_file(native, opened)
                                        : creation == MustExist ? open_found_file(native, opened)
                                                                : open_binary_file(native, opened);
        if (result != NoError) return result;
        platform.set_buffer(opened.stream, ChannelBufferSize);
        opened.run_wrote_its_file = mode == Output && wrote_its_file(opened);
    }
    opened.mode = mode;
    opened.device = device;
    entry = std::move(opened);
    return NoError;
}
