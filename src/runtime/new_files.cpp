// A new file is made exclusively, under a name of its own, in the folder of
// the output it is to replace, so that putting it in place is a rename
// within one volume. Every new file of the run is on one list, which an
// interruption walks to remove them; the list changes only while
// interruptions are held, so that the walk always finds it whole.
#include "runtime/new_files.h"

#include <cerrno>
#include <new>
#include <string_view>

#include "runtime/channel_count.h"
#include "runtime/names.h"

struct NewFile {
    Text name;    // the new file's own
    Text target;  // the output's, in the platform's spelling
    FileIdentity identity;
    NewFile* next;
    std::size_t slot;  // where it lives
};

namespace {

// A new file for each channel at the most; a run that writes one output
// uses the first. Each is made in its place when taken and destroyed when
// forgotten, so that the process has no destructors to run at its end.
alignas(NewFile) unsigned char new_file_room[ChannelCount][sizeof(NewFile)];
bool new_file_taken[ChannelCount];

NewFile* new_files = nullptr;  // made, and neither in place nor removed yet
LeftBehind left_behind;
bool any_left_behind = false;

// Each name is tried once: a name that is taken, by a file left from a
// run that was killed or by a run racing this one, gives way to the next.
constexpr int NamingAttempts = 16;
constexpr std::uint32_t NamingStride = 0x9e3779b9;  // visits every number before one comes back

// The name in the folder of `target`: the prefix, `number` in hexadecimal
// and the suffix. False when no storage can be had.
bool name_new_file(Text& name, std::string_view target, std::uint32_t number) {
    const std::string_view folder = folder_part(target);
    if (!name.resize(0) || !name.reserve(folder.size() + NewFileNameLength)) return false;
    name.append(folder).append(NewFilePrefix);
    append_hex(name, number, NewFileNameDigits);
    name.append(NewFileSuffix);
    return !name.empty();
}

constexpr Reason NoStorage{ReasonSource::CLibrary, ENOMEM};

NewFile* take_new_file(std::string_view target) {
    for (std::size_t slot = 0; slot < ChannelCount; ++slot) {
        if (new_file_taken[slot]) continue;
        new_file_taken[slot] = true;
        return new (new_file_room[slot]) NewFile{Text{}, Text(target), {}, nullptr, slot};
    }
    return nullptr;
}

void forget(NewFile* file) {
    const std::size_t slot = file->slot;
    file->~NewFile();
    new_file_taken[slot] = false;
}

void take_off_the_list(const NewFile* file) {
    for (NewFile** link = &new_files; *link != nullptr; link = &(*link)->next) {
        if (*link == file) {
            *link = file->next;
            return;
        }
    }
}

// Removes the new file, if its name still leads to it: the name is the
// run's own, made exclusively, and a file that somebody put under it since
// is left alone. Only looks and removes, so that an interruption may run it.
Outcome remove_own(const NewFile& file) {
    const NameLook look = platform.identify_name(file.name.c_str());
    if (!look.identified) return {look.reason == Reason{ReasonSource::CLibrary, ENOENT}, look.reason};
    if (look.link || !same_file(look.identity, file.identity, UnknownVolume::SameFile)) return {true, {}};
    return platform.remove_name(file.name.c_str());
}

// The process ends right after: nobody is left to hear of a removal that
// failed.
void remove_every_new_file() {
    for (const NewFile* file = new_files; file != nullptr; file = file->next) (void)remove_own(*file);
}

// The first new file that stays tells the line why.
void note_removal(const NewFile& file, const Outcome& removal) {
    if (removal.succeeded || any_left_behind) return;
    left_behind.name = Text(file.name.view());
    left_behind.reason = removal.reason;
    any_left_behind = true;
}

// Removes a new file just made that cannot be told from others: nobody
// else knows its name yet.
MadeFile unidentified(NewFile* file, Stream* stream, Reason reason) {
    note_removal(*file, platform.remove_name(file->name.c_str()));
    (void)platform.close_file(stream);  // nothing was written to it
    return {nullptr, nullptr, FailedAct::Unidentified, reason};
}

// One attempt under one name; the new file is on the list once it is known.
MadeFile create_under(NewFile* file) {
    platform.hold_interruptions();
    const Opened created = platform.create_new_file(file->name.c_str());
    MadeFile made{created.stream, file, FailedAct::None, created.reason};
    if (created.stream != nullptr) {
        const FileLook look = platform.identify_file(created.stream);
        if (look.identified) {
            file->identity = look.identity;
            file->next = new_files;
            new_files = file;
        } else {
            made = unidentified(file, created.stream, look.reason);
        }
    }
    platform.release_interruptions();
    return made;
}

MadeFile create_new_file(NewFile* file) {
    platform.catch_interruptions(remove_every_new_file);
    const std::uint32_t seed = platform.unique_seed();
    for (int attempt = 0;; ++attempt) {
        if (!name_new_file(file->name, file->target.view(), seed + NamingStride * static_cast<std::uint32_t>(attempt))) {
            return {nullptr, nullptr, FailedAct::Create, NoStorage};
        }
        MadeFile made = create_under(file);
        if (made.stream != nullptr || made.act != FailedAct::None) return made;
        made.act = FailedAct::Create;
        if (attempt + 1 == NamingAttempts || made.reason != Reason{ReasonSource::CLibrary, EEXIST}) return made;
    }
}

}  // namespace

MadeFile make_new_file(std::string_view target, const FileRights* rights) {
    NewFile* file = take_new_file(target);
    if (file == nullptr) return {nullptr, nullptr, FailedAct::Create, {ReasonSource::CLibrary, EMFILE}};
    MadeFile made = file->target.empty() ? MadeFile{nullptr, nullptr, FailedAct::Create, NoStorage}
                                         : create_new_file(file);
    if (made.stream == nullptr) {
        forget(file);
        return made;
    }
    if (rights != nullptr && *rights != file->identity.rights) {
        const Outcome set = platform.set_rights(made.stream, *rights);
        if (!set.succeeded) {
            discard_new_file(file, made.stream);
            return {nullptr, nullptr, FailedAct::TakeRights, set.reason};
        }
    }
    return made;
}

Placing put_new_file_in_place(NewFile* file, Stream* stream) {
    platform.hold_interruptions();
    Placing placing{FailedAct::None, {}};
    const Outcome closed = platform.close_file(stream);
    if (!closed.succeeded) {
        placing = {FailedAct::Close, closed.reason};
    } else {
        const Outcome replaced = platform.replace_name(file->name.c_str(), file->target.c_str());
        if (!replaced.succeeded) placing = {FailedAct::Replace, replaced.reason};
    }
    if (placing.act != FailedAct::None) note_removal(*file, remove_own(*file));
    take_off_the_list(file);
    platform.release_interruptions();
    forget(file);
    return placing;
}

// Removed while the stream still holds it, so that no other file can have
// taken its place on the volume.
void discard_new_file(NewFile* file, Stream* stream) {
    platform.hold_interruptions();
    note_removal(*file, remove_own(*file));
    (void)platform.close_file(stream);  // its bytes are given up
    take_off_the_list(file);
    platform.release_interruptions();
    forget(file);
}

const LeftBehind* new_file_left_behind() { return any_left_behind ? &left_behind : nullptr; }

void forget_new_files() {
    platform.hold_interruptions();
    while (NewFile* file = new_files) {
        new_files = file->next;
        forget(file);
    }
    platform.release_interruptions();
    left_behind = LeftBehind{};
    any_left_behind = false;
}
