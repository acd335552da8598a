// Files on Windows: opening them through msvcrt.dll below the stream, what
// a stream or a name stands on and where a link leads, through Win32 and
// ntdll.dll, and making, moving and removing the new files that replace
// outputs.
#include "runtime/windows/files.h"

#include <windows.h>
#include <winternl.h>

#include <fcntl.h>
#include <io.h>
#include <sys/stat.h>

#include <cstring>

#include "runtime/windows/reasons.h"
#include "runtime/windows/streams.h"

namespace {

HANDLE handle_of(Stream* stream) { return reinterpret_cast<HANDLE>(_get_osfhandle(_fileno(file_of(stream)))); }

// Every file is opened here, below the stream, so that it is kept from the
// commands _popen starts (_O_NOINHERIT) and so that creating never empties.
Opened open_descriptor(const char* name, FileAccess access, FileForm form, int creation) {
    int flags = _O_WRONLY;
    const char* stream_mode = form == FileForm::Text ? "wt" : "wb";  // _fdopen's "w" keeps the bytes
    if (access == FileAccess::Read) {
        flags = _O_RDONLY;
        stream_mode = form == FileForm::Text ? "rt" : "rb";
    } else if (access == FileAccess::ReadWrite) {
        flags = _O_RDWR;
        stream_mode = form == FileForm::Text ? "r+t" : "r+b";
    }
    flags |= form == FileForm::Text ? _O_TEXT : _O_BINARY;
    forget_reason();
    const int descriptor = _open(name, flags | creation | _O_NOINHERIT, _S_IREAD | _S_IWRITE);
    if (descriptor < 0) return {nullptr, reason_of_c_library()};
    FILE* stream = _fdopen(descriptor, stream_mode);
    if (stream != nullptr) return {stream_of(stream), {}};
    const Reason reason = reason_of_c_library();
    _close(descriptor);
    return {nullptr, reason};
}

// One file has one volume and one file index, whatever its name's spelling.
// Every disk handle is identified by the same calls, so that two handles on
// one file agree. Its volume comes from GetFileInformationByHandle, where it
// answers; on a handle wine made of a Unix descriptor no call gives it.
bool identify_disk_file(HANDLE file, FileIdentity* identity) {
    FILE_STANDARD_INFO standard;
    if (GetFileInformationByHandleEx(file, FileStandardInfo, &standard, sizeof standard) == 0) return false;
    if (!platform.file_index(reinterpret_cast<std::intptr_t>(file), &identity->index)) return false;
    identity->kind = standard.Directory ? FileKind::Directory : FileKind::Regular;
    BY_HANDLE_FILE_INFORMATION information;
    identity->volume_known = GetFileInformationByHandle(file, &information) != 0;
    identity->volume = identity->volume_known ? information.dwVolumeSerialNumber : 0;
    return true;
}

// The name opened as msvcrt.dll's _open opens it, through the narrow call
// in the code page, but for its attributes alone and sharing everything,
// so that it disturbs no stream open on the file.
HANDLE open_for_attributes(const char* name, DWORD flags) {
    return CreateFileA(name, FILE_READ_ATTRIBUTES, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                       OPEN_EXISTING, flags | FILE_FLAG_BACKUP_SEMANTICS, nullptr);
}

// A name that leads to no file gives the contract's ENOENT, in place of the
// system's ERROR_FILE_NOT_FOUND or ERROR_PATH_NOT_FOUND.
Reason reason_of_a_missing_name() {
    const DWORD error = GetLastError();
    if (error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND) return {ReasonSource::CLibrary, ENOENT};
    return reason_of_system(error);
}

}  // namespace

// The file index, from the call that answers for every disk handle: wine
// cannot give GetFileInformationByHandle the handles it makes of the
// descriptors a Unix process hands it. ntdll.dll is in every process, and
// reaching it by name keeps the program's imports as they are. The call is
// looked up once: every open file and both standard streams ask for it.
// The call sets no last error of the thread; a failure sets it from the
// call's own status, as the Win32 calls do, for the caller's reason.
bool windows_file_index(std::intptr_t handle, std::uint64_t* index) {
    const HANDLE file = reinterpret_cast<HANDLE>(handle);
    using QueryInformationFile = decltype(&NtQueryInformationFile);
    using StatusToError = decltype(&RtlNtStatusToDosError);
    static const HMODULE ntdll = GetModuleHandleW(L"ntdll.dll");
    static const auto query = reinterpret_cast<QueryInformationFile>(
        reinterpret_cast<void*>(GetProcAddress(ntdll, "NtQueryInformationFile")));
    static const auto status_to_error = reinterpret_cast<StatusToError>(
        reinterpret_cast<void*>(GetProcAddress(ntdll, "RtlNtStatusToDosError")));
    if (query == nullptr || status_to_error == nullptr) {
        SetLastError(ERROR_PROC_NOT_FOUND);
        return false;
    }
    IO_STATUS_BLOCK status;
    FILE_INTERNAL_INFORMATION internal;
    const NTSTATUS queried = query(file, &status, &internal, sizeof internal, FileInternalInformation);
    if (queried < 0) {
        SetLastError(status_to_error(queried));
        return false;
    }
    *index = static_cast<std::uint64_t>(internal.IndexNumber.QuadPart);  // all 64 bits: NTFS keeps a sequence number above bit 31
    return true;
}

// A name that is missing gives the contract's ENOENT, in place of the
// system's ERROR_FILE_NOT_FOUND or ERROR_PATH_NOT_FOUND.
Opened windows_open_existing_file(const char* name, FileAccess access, FileForm form) {
    Opened existing = open_descriptor(name, access, form, 0);
    if (existing.stream == nullptr && c_library_error() == ENOENT) existing.reason = {ReasonSource::CLibrary, ENOENT};
    return existing;
}

// A name that is there gives the contract's EEXIST, in place of the
// system's ERROR_FILE_EXISTS.
Opened windows_create_missing_file(const char* name, FileAccess access, FileForm form) {
    Opened created = open_descriptor(name, access, form, _O_CREAT | _O_EXCL);
    if (created.stream == nullptr && c_library_error() == EEXIST) created.reason = {ReasonSource::CLibrary, EEXIST};
    return created;
}

// NUL, COM1, the console and pipes are no disk files and carry no identity.
FileLook windows_identify_file(Stream* stream) {
    const HANDLE file = handle_of(stream);
    if (GetFileType(file) != FILE_TYPE_DISK) return {true, {FileKind::Other, 0, 0}, {}};
    FileIdentity identity;
    if (!identify_disk_file(file, &identity)) return {false, {}, reason_of_system()};
    return {true, identity, {}};
}

// A final reparse point, a symbolic link or a junction, is opened itself.
// NUL, a COM port or the console is no disk file, as windows_identify_file
// says.
NameLook windows_identify_name(const char* name) {
    const HANDLE file = open_for_attributes(name, FILE_FLAG_OPEN_REPARSE_POINT);
    if (file == INVALID_HANDLE_VALUE) return {false, false, {}, 0, reason_of_a_missing_name()};
    NameLook look{true, false, {}, 0, {}};
    FILE_ATTRIBUTE_TAG_INFO tag;
    if (GetFileType(file) != FILE_TYPE_DISK) {
        CloseHandle(file);
        look.identity = {FileKind::Other, 0, 0};
        return look;
    }
    FILE_STANDARD_INFO standard;
    if (GetFileInformationByHandleEx(file, FileAttributeTagInfo, &tag, sizeof tag) == 0) {
        look = {false, false, {}, 0, reason_of_system()};
    } else if ((tag.FileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0) {
        look.link = true;
    } else if (GetFileInformationByHandleEx(file, FileStandardInfo, &standard, sizeof standard) == 0 ||
               !identify_disk_file(file, &look.identity)) {
        look = {false, false, {}, 0, reason_of_system()};
    } else {
        look.names = standard.NumberOfLinks;
    }
    CloseHandle(file);
    return look;
}

// The final name of the file the link leads to, as the system spells it;
// the \\?\ before a drive letter is left out, so that the name reads as
// the user's do.
Outcome windows_link_target(const char* name, char* target, std::size_t capacity) {
    const HANDLE file = open_for_attributes(name, 0);
    if (file == INVALID_HANDLE_VALUE) return {false, reason_of_system()};
    char final_name[MAX_PATH * 4];
    const DWORD length = GetFinalPathNameByHandleA(file, final_name, sizeof final_name, FILE_NAME_NORMALIZED | VOLUME_NAME_DOS);
    const Reason reason = reason_of_system();
    CloseHandle(file);
    if (length == 0 || length >= sizeof final_name) return {false, length == 0 ? reason : Reason{ReasonSource::CLibrary, ENAMETOOLONG}};
    const char* shown = final_name;
    if (std::strncmp(shown, "\\\\?\\", 4) == 0 && shown[5] == ':') shown += 4;
    const std::size_t shown_length = std::strlen(shown);
    if (shown_length >= capacity) return {false, {ReasonSource::CLibrary, ENAMETOOLONG}};
    std::memcpy(target, shown, shown_length + 1);
    return {true, {}};
}

// Made through CreateFileA rather than _open, so that it shares deletion:
// a file whose every handle shares it may be removed while open, which an
// interruption, on a thread of its own, does while the run holds it. The
// handle is not inherited, so no command that _popen starts holds it.
Opened windows_create_new_file(const char* name) {
    const HANDLE file = CreateFileA(name, GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_DELETE, nullptr, CREATE_NEW,
                                    FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        const DWORD error = GetLastError();
        if (error == ERROR_FILE_EXISTS || error == ERROR_ALREADY_EXISTS) return {nullptr, {ReasonSource::CLibrary, EEXIST}};
        return {nullptr, reason_of_system(error)};
    }
    forget_reason();
    const int descriptor = _open_osfhandle(reinterpret_cast<intptr_t>(file), _O_WRONLY | _O_TEXT);
    if (descriptor < 0) {
        const Reason reason = reason_of_c_library();
        DeleteFileA(name);
        CloseHandle(file);
        return {nullptr, reason};
    }
    FILE* stream = _fdopen(descriptor, "wt");
    if (stream != nullptr) return {stream_of(stream), {}};
    const Reason reason = reason_of_c_library();
    DeleteFileA(name);
    _close(descriptor);
    return {nullptr, reason};
}

// The new file keeps the rights its folder hands down, as any file made
// there does: ReplaceFile would carry the old file's over, but when it
// fails midway it may leave the name with no file, the one thing a
// replacement must never do.
Outcome windows_set_rights(Stream*, const FileRights&) { return {true, {}}; }

namespace {

// How long a move waits for a file that another process holds for a moment:
// a run racing this one on the same output, which looks at it or puts its
// own file in its place, or a virus scanner.
constexpr int MoveAttempts = 20;
constexpr DWORD MoveWaitMilliseconds = 5;

// A move refused for a file in use may succeed a moment later; a refusal
// for a read-only file, or any other, is final.
bool may_succeed_later(DWORD error, const char* to) {
    if (error == ERROR_SHARING_VIOLATION || error == ERROR_LOCK_VIOLATION) return true;
    if (error != ERROR_ACCESS_DENIED) return false;
    const DWORD attributes = GetFileAttributesA(to);
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_READONLY) == 0;
}

}  // namespace

// One step: the name leads to the old file or to the new one at every
// moment. Written through, so that the move is on the disk when the run
// says "Done!".
Outcome windows_replace_name(const char* from, const char* to) {
    for (int attempt = 1;; ++attempt) {
        if (MoveFileExA(from, to, MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH) != 0) return {true, {}};
        const DWORD error = GetLastError();
        if (attempt == MoveAttempts || !may_succeed_later(error, to)) {
            return {false, reason_of_system(error)};
        }
        Sleep(MoveWaitMilliseconds);
    }
}

// The process's number, which no other process has while it runs, and the
// moment.
std::uint32_t windows_unique_seed() {
    LARGE_INTEGER now{};
    QueryPerformanceCounter(&now);
    return GetCurrentProcessId() * 2654435761u ^ static_cast<std::uint32_t>(now.QuadPart);
}

// The narrow call, as the name was opened. An interruption removes names
// on a thread of its own, so the reason is read where that thread keeps it.
Outcome windows_remove_name(const char* name) {
    const ReasonPlaces own = this_thread_reasons();
    forget_reason(own);
    if (_unlink(name) == 0) return {true, {}};
    return {false, reason_of_c_library(own)};
}
