// How a channel comes by its stream: a device name's stream, a Binary file
// through its order of attempts, or an Output file through
// output_opening.cpp; and the names that are refused before any of them.
#include "runtime/channel_opening.h"

#include <cstring>
#include <string_view>
#include <utility>

#include "runtime/channel_guard.h"
#include "runtime/console.h"
#include "runtime/failure_record.h"
#include "runtime/names.h"
#include "runtime/output_opening.h"
#include "runtime/platform.h"

namespace {

// The device names, matched ignoring case in this order: a whole name, or
// its first bytes for a prefix.
struct DeviceName {
    std::string_view name;
    Device device;
    bool prefix;
};
constexpr DeviceName DeviceNames[] = {
    {"CONS:", StandardOutputDevice, false},
    {"CON:", StandardOutputDevice, false},
    {"\\DEV\\CON", StandardOutputDevice, false},
    {"ERR:", StandardErrorDevice, false},
    {"PIPE:", PipeDevice, true},
};
constexpr std::size_t PipePrefixLength = DeviceNames[4].name.size();
static_assert(DeviceNames[4].device == PipeDevice);

// A file name seldom holds a colon among its first bytes or starts with a
// backslash, as every device name does: the comparisons are for the names
// that may be one, and a long name is not searched to its end.
constexpr std::size_t DeviceFilterBytes = 5;
constexpr bool may_be_a_device(std::string_view start) {
    return (!start.empty() && start[0] == '\\') || start.find(':') != std::string_view::npos;
}
static_assert([] {
    for (const DeviceName& device : DeviceNames) {
        if (!may_be_a_device(device.name.substr(0, DeviceFilterBytes))) return false;
    }
    return true;
}(), "the filter lets every device name through");

// Device names are matched as the caller wrote them, before any separator
// is turned round, so "/DEV/CON" is a file name and "\DEV\CON" is not.
Device device_of(const char* name) {
    if (!may_be_a_device(std::string_view(name, strnlen(name, DeviceFilterBytes)))) return FileDevice;
    for (const DeviceName& device : DeviceNames) {
        // Each name is a literal, so its bytes end in a zero.
        const bool matched = device.prefix
                                 ? platform.compare_prefix_ignoring_case(name, device.name.data(), device.name.size()) == 0
                                 : platform.compare_ignoring_case(name, device.name.data()) == 0;
        if (matched) return device.device;
    }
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
        (void)platform.close_file(file.stream);  // opened to read, and nothing read: nothing to lose
        const FailedAct act = look.identified ? FailedAct::NotAPlainFile : FailedAct::Unidentified;
        return failed(FileNotFound, act, FailedOn::File, opened.name.view(), look.reason);
    }
    // Console text written into the input would be read back as sprite
    // bytes; once the input is known to be another file, the text held
    // back for standard output's file may go there.
    if (standard_output_stands_on(look)) {
        silence_console();
        (void)platform.close_file(file.stream);  // nothing read
        return failed(FileIoError, FailedAct::IsStandardOutputsFile, FailedOn::File, opened.name.view());
    }
    release_console_text();
    opened.position_known = true;  // at 0, its start
    return hold_looked_at_stream(opened, file.stream, look);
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
        const ChannelNumber written_into = device != PipeDevice ? channel_written_into(opened.stream) : 0;
        if (written_into != 0) {
            return failed(FileIoError, FailedAct::GoesToAChannelsFile, failed_on(device), name.view(), {}, written_into);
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
        // already, and then the copy, which nothing turned, is that name.
        const bool spelt_natively = !platform.use_native_separators(name.data(), name.size());
        if (spelt_natively) {
            opened.name = std::move(name);
        } else {
            opened.name = Text(given);
        }
        const Text& native = spelt_natively ? opened.name : name;
        const RuntimeErrorCode result = mode == Output         ? open_output_file(native, opened)
                                        : creation == MustExist ? open_found_file(native.c_str(), opened)
                                                                : open_binary_file(native.c_str(), opened);
        if (result != NoError) return result;
        // A stream that refuses the buffer keeps the C library's own: only
        // the number of calls differs.
        platform.set_buffer(opened.stream, ChannelBufferSize);
    }
    opened.mode = mode;
    opened.device = device;
    entry = std::move(opened);
    return NoError;
}
