// An Output file channel: the look at the name, the guard's refusal of a
// file somebody holds, and the new file that is to replace the output, or
// the open in place of an output that is no regular file.
#include "runtime/output_opening.h"

#include <cerrno>

#include "runtime/channel_guard.h"
#include "runtime/failure_record.h"
#include "runtime/new_files.h"
#include "runtime/platform.h"

namespace {

// Why an Output open may not replace the file it looked at.
FailedAct refusal_for(Holder holder) {
    switch (holder) {
        case Holder::Unknown: return FailedAct::Unidentified;
        case Holder::AChannel: return FailedAct::IsOpenOnAChannel;
        case Holder::StandardOutput: return FailedAct::IsStandardOutput;
        case Holder::StandardError: return FailedAct::IsStandardError;
        case Holder::Nobody: break;
    }
    return FailedAct::None;
}

// The lines go into a new file beside `target`, which the close puts in
// its place; an existing target hands its rights on to it.
RuntimeErrorCode replace_with_new_file(std::string_view target, const FileRights* rights, ChannelEntry& opened) {
    const MadeFile made = make_new_file(target, rights);
    if (made.stream == nullptr) {
        const FailedAct act = made.act == FailedAct::Create && rights != nullptr ? FailedAct::CreateBeside : made.act;
        const RuntimeErrorCode code = act == FailedAct::TakeRights ? FileIoError : FileNotFound;
        return failed(code, act, FailedOn::File, opened.name.view(), made.reason);
    }
    opened.stream = made.stream;
    opened.new_file = made.file;
    return NoError;
}

// How many times an Output open looks again at a name that led to no
// regular file at the look and to one at the open: a name that keeps
// changing is given up.
constexpr int OutputOpenAttempts = 4;

// An output that is no regular file (the null device, a terminal, a FIFO)
// has nothing to replace, and is written in place. Opening never empties:
// should the name have come to lead to a regular file since the look, that
// file is left as it was, and the open looks again. False when it did. A
// name that leads to no file fails with `missing`.
bool open_in_place(const char* name, ChannelEntry& opened, RuntimeErrorCode& result,
                   FailedAct missing = FailedAct::OpenToWrite) {
    const Opened existing = platform.open_existing_file(name, FileAccess::Write, FileForm::Text);
    const std::string_view given = opened.name.view();
    if (existing.stream == nullptr) {
        const bool nowhere = existing.reason == Reason{ReasonSource::CLibrary, ENOENT};
        const FailedAct act = nowhere ? missing : FailedAct::OpenToWrite;
        result = failed(FileNotFound, act, FailedOn::File, given, act == FailedAct::OpenToWrite ? existing.reason : Reason{});
        return true;
    }
    const FileLook look = platform.identify_file(existing.stream);
    if (look.identified && look.identity.kind != FileKind::Regular) {
        result = hold_looked_at_stream(opened, existing.stream, look);
        return true;
    }
    (void)platform.close_file(existing.stream);  // nothing was written to it
    if (!look.identified) {
        result = failed(FileIoError, FailedAct::Unidentified, FailedOn::File, given, look.reason);
        return true;
    }
    return false;
}

}  // namespace

// An Output file is replaced whole. The name is looked at, not opened: the
// file it leads to, through a symbolic link too, is refused when an open
// channel holds it (the input, under any name) or a standard stream does,
// before anything has opened it to write; otherwise a new file beside it
// takes the lines. A link keeps leading to its target, which the new file
// replaces; a link that leads nowhere is refused.
RuntimeErrorCode open_output_file(const Text& name, ChannelEntry& opened) {
    const std::string_view given = opened.name.view();
    for (int attempt = 1;; ++attempt) {
        char target[LongestTargetName];
        const FollowedLook followed = look_through_link(name, target);
        if (!followed.resolution.succeeded) {
            // A link that leads to no named file: nowhere, or to a pipe or a
            // socket, as /dev/stdout may. The open in place refuses the one
            // and opens the other; a regular file that only such a link
            // still reaches is refused too.
            RuntimeErrorCode result = NoError;
            if (open_in_place(name.c_str(), opened, result, FailedAct::LinkToNowhere)) return result;
            return failed(FileNotFound, FailedAct::OpenToWrite, FailedOn::File, given, followed.resolution.reason);
        }
        const NameLook& look = followed.look;
        const std::string_view replaced = followed.file;
        if (!look.identified) {
            if (look.reason == Reason{ReasonSource::CLibrary, ENOENT}) return replace_with_new_file(replaced, nullptr, opened);
            return failed(FileNotFound, FailedAct::Create, FailedOn::File, given, look.reason);
        }
        if (look.identity.kind == FileKind::Regular) {
            ChannelNumber holding = 0;
            const Holder holder = holder_of(FileLook{true, look.identity, {}}, holding);
            if (holder != Holder::Nobody) return failed(FileIoError, refusal_for(holder), FailedOn::File, given, {}, holding);
            return replace_with_new_file(replaced, &look.identity.rights, opened);
        }
        RuntimeErrorCode result = NoError;
        if (open_in_place(name.c_str(), opened, result)) return result;
        if (attempt == OutputOpenAttempts) {
            return failed(FileNotFound, FailedAct::OpenToWrite, FailedOn::File, given, {ReasonSource::CLibrary, EAGAIN});
        }
    }
}

