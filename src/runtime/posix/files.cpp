// Files on POSIX: opening them (closed on exec, never waiting for a FIFO,
// never on a standard descriptor), what a stream or a name stands on and
// where a link leads, and making, renaming and removing the new files that
// replace outputs.
#include "runtime/posix/files.h"

#include <errno.h>
#include <fcntl.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <limits.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include "runtime/platform_c_library.h"
#include "runtime/posix/standard_descriptors.h"
#include "runtime/posix/stream_table.h"

namespace {

using c_library::outcome_of;
using c_library::reason_of_errno;

// An open takes the lowest free descriptor, so a file that gets 0, 1 or 2
// has found that standard descriptor closed, and nothing has been written
// to it yet: it moves above the standard descriptors, which are then held
// by the root folder (posix_hold_closed_standard_descriptors). Moving is
// a copy above them, the caller's close of the one below, and the hold.
int copied_above_standard_descriptors(int descriptor, Reason& reason) {
    const int copy = fcntl(descriptor, F_DUPFD_CLOEXEC, STDERR_FILENO + 1);
    // Under a descriptor limit of three or less there is no descriptor above
    // them, which fcntl calls an invalid argument: to the user it is what
    // an open under that limit meets, too many open files.
    if (copy < 0) reason = errno == EINVAL ? Reason{ReasonSource::CLibrary, EMFILE} : reason_of_errno();
    return copy;
}

// The moved descriptor once the standard ones are held, or -1 and why.
int held_below(int moved, Reason& reason) {
    if (moved < 0) return -1;
    if (posix_hold_closed_standard_descriptors()) return moved;
    reason = reason_of_errno();
    close(moved);
    return -1;
}

int kept_above_standard_descriptors(int descriptor, Reason& reason) {
    if (descriptor > STDERR_FILENO) return descriptor;
    const int moved = copied_above_standard_descriptors(descriptor, reason);
    close(descriptor);
    return held_below(moved, reason);
}

// A descriptor closed on exec. musl's open follows an O_CLOEXEC open with
// an fcntl that sets the flag again, for kernels older than the flag;
// openat takes the flag as it is, as every kernel this runs on keeps it.
int open_closed_on_exec(const char* name, int flags) { return openat(AT_FDCWD, name, flags | O_CLOEXEC, 0666); }

// Every file is opened here. Its descriptor is closed on exec, so no
// command inherits it. Opening to read does not wait: a FIFO without a
// writer would hold the run before anyone could look at what was opened.
// The form makes no difference: the line end is LF either way.
Opened open_stream(const char* name, FileAccess access, int creation) {
    int flags = O_WRONLY;
    if (access == FileAccess::Read) flags = O_RDONLY | O_NONBLOCK;
    if (access == FileAccess::ReadWrite) flags = O_RDWR | O_NONBLOCK;
    Reason reason;
    int descriptor = open_closed_on_exec(name, flags | creation);
    if (descriptor < 0) return {nullptr, reason_of_errno()};
    descriptor = kept_above_standard_descriptors(descriptor, reason);
    if (descriptor < 0) return {nullptr, reason};
    Stream* stream = posix_stream_on(descriptor, access);
    if (stream != nullptr) return {stream, {}};
    reason = reason_of_errno();
    close(descriptor);
    return {nullptr, reason};
}

FileIdentity identity_of(const struct stat& status) {
    const FileKind kind = S_ISREG(status.st_mode)   ? FileKind::Regular
                          : S_ISDIR(status.st_mode) ? FileKind::Directory
                                                    : FileKind::Other;
    const FileRights rights{static_cast<std::uint32_t>(status.st_mode & 07777), static_cast<std::uint32_t>(status.st_uid),
                            static_cast<std::uint32_t>(status.st_gid)};
    return {kind, status.st_dev, status.st_ino, true, rights};
}


}  // namespace

Opened posix_open_existing_file(const char* name, FileAccess access, FileForm) {
    return open_stream(name, access, 0);
}

Opened posix_create_missing_file(const char* name, FileAccess access, FileForm) {
    return open_stream(name, access, O_CREAT | O_EXCL);
}

FileLook posix_identify_file(Stream* stream) {
    struct stat status;
    if (fstat(stream->descriptor, &status) != 0) return {false, {}, reason_of_errno()};
    return {true, identity_of(status), {}};
}

NameLook posix_identify_name(const char* name) {
    struct stat status;
    if (lstat(name, &status) != 0) return {false, false, {}, 0, reason_of_errno()};
    if (S_ISLNK(status.st_mode)) return {true, true, {FileKind::Other, 0, 0}, 0, {}};
    return {true, false, identity_of(status), static_cast<std::uint32_t>(status.st_nlink), {}};
}

// realpath follows every link on the way and fails with ENOENT for one
// that leads nowhere.
Outcome posix_link_target(const char* name, char* target, std::size_t capacity) {
    char resolved[PATH_MAX];
    if (realpath(name, resolved) == nullptr) return {false, reason_of_errno()};
    const std::size_t length = strlen(resolved);
    if (length >= capacity) return {false, {ReasonSource::CLibrary, ENAMETOOLONG}};
    memcpy(target, resolved, length + 1);
    return {true, {}};
}

// An exclusive creation never follows a link, not even a final one.
Opened posix_create_new_file(const char* name) { return open_stream(name, FileAccess::Write, O_CREAT | O_EXCL); }

// The owner first: a change of owner clears the set-user-ID and set-group-ID
// bits, which the permissions then set again. Only root may give a file to
// another user, and only a member of a group may give it that group; an
// owner or group that the run may not give is left as it is. The
// permissions of a file the run made are always its own to set, and must
// be set: the old file's may keep others out.
Outcome posix_set_rights(Stream* stream, const FileRights& rights) {
    const int descriptor = stream->descriptor;
    if (fchown(descriptor, rights.owner, rights.group) != 0) fchown(descriptor, static_cast<uid_t>(-1), rights.group);
    return outcome_of(fchmod(descriptor, rights.mode) == 0);
}

Outcome posix_replace_name(const char* from, const char* to) { return outcome_of(rename(from, to) == 0); }

Outcome posix_remove_name(const char* name) { return outcome_of(unlink(name) == 0); }

// The clock, read without a system call, and where this process's stack
// lies, which address-space randomisation moves from one process to the
// next.
std::uint32_t posix_unique_seed() {
    timespec now{};
    clock_gettime(CLOCK_REALTIME, &now);
    const auto place = reinterpret_cast<std::uintptr_t>(&now);
    return static_cast<std::uint32_t>(now.tv_nsec) ^ static_cast<std::uint32_t>(now.tv_sec * 2654435761u) ^
           static_cast<std::uint32_t>(place >> 4) ^ static_cast<std::uint32_t>(static_cast<std::uint64_t>(place) >> 32);
}
