// Files on Windows: opening them through msvcrt.dll below the stream, and
// what a stream or a name stands on, through Win32 and ntdll.dll.
#include "runtime/windows/files.h"

#include <windows.h>
#include <winternl.h>

#include <fcntl.h>
#include <io.h>
#include <sys/stat.h>

#include "runtime/windows/reasons.h"

namespace {

HANDLE handle_of(FILE* stream) { return reinterpret_cast<HANDLE>(_get_osfhandle(_fileno(stream))); }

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
    if (stream != nullptr) return {stream, {}};
    const Reason reason = reason_of_c_library();
    _close(descriptor);
    return {nullptr, reason};
}

// The file index, from the call that answers for every disk handle: wine
// cannot give GetFileInformationByHandle the handles it makes of the
// descriptors a Unix process hands it. ntdll.dll is in every process, and
// reaching it by name keeps the program's imports as they are. The call is
// looked up once: every open file and both standard streams ask for it.
bool file_index(HANDLE file, std::uint64_t* index) {
    using QueryInformationFile = decltype(&NtQueryInformationFile);
    static const auto query = reinterpret_cast<QueryInformationFile>(
        reinterpret_cast<void*>(GetProcAddress(GetModuleHandleW(L"ntdll.dll"), "NtQueryInformationFile")));
    if (query == nullptr) return false;
    IO_STATUS_BLOCK status;
    FILE_INTERNAL_INFORMATION internal;
    if (query(file, &status, &internal, sizeof internal, FileInternalInformation) < 0) return false;
    *index = static_cast<std::uint64_t>(internal.IndexNumber.QuadPart);
    return true;
}

// One file has one volume and one file index, whatever its name's spelling.
// Every disk handle is identified by the same calls, so that two handles on
// one file agree. Its volume comes from GetFileInformationByHandle, where it
// answers; on a handle wine made of a Unix descriptor no call gives it.
bool identify_disk_file(HANDLE file, FileIdentity* identity) {
    FILE_STANDARD_INFO standard;
    if (GetFileInformationByHandleEx(file, FileStandardInfo, &standard, sizeof standard) == 0) return false;
    if (!file_index(file, &identity->index)) return false;
    identity->kind = standard.Directory ? FileKind::Directory : FileKind::Regular;
    BY_HANDLE_FILE_INFORMATION information;
    identity->volume_known = GetFileInformationByHandle(file, &information) != 0;
    identity->volume = identity->volume_known ? information.dwVolumeSerialNumber : 0;
    return true;
}

}  // namespace

// A name that is missing gives the contract's ENOENT, in place of the
// system's ERROR_FILE_NOT_FOUND or ERROR_PATH_NOT_FOUND.
Opened windows_open_existing_file(const char* name, FileAccess access, FileForm form) {
    Opened existing = open_descriptor(name, access, form, 0);
    if (existing.stream == nullptr && errno == ENOENT) existing.reason = {ReasonSource::CLibrary, ENOENT};
    return existing;
}

// A name that is there gives the contract's EEXIST, in place of the
// system's ERROR_FILE_EXISTS.
Opened windows_create_missing_file(const char* name, FileAccess access, FileForm form) {
    Opened created = open_descriptor(name, access, form, _O_CREAT | _O_EXCL);
    if (created.stream == nullptr && errno == EEXIST) created.reason = {ReasonSource::CLibrary, EEXIST};
    return created;
}

// NUL, COM1, the console and pipes are no disk files and carry no identity.
FileLook windows_identify_file(FILE* stream) {
    const HANDLE file = handle_of(stream);
    if (GetFileType(file) != FILE_TYPE_DISK) return {true, {FileKind::Other, 0, 0}, {}};
    FileIdentity identity;
    if (!identify_disk_file(file, &identity)) return {false, {}, reason_of_system()};
    return {true, identity, {}};
}

// The name is opened as msvcrt.dll's _open opens it, through the narrow
// call in the code page, but for its attributes alone and sharing
// everything, so that it disturbs no stream open on the file; a final
// reparse point, a symbolic link or a junction, is opened itself.
NameLook windows_identify_name(const char* name) {
    const HANDLE file = CreateFileA(name, FILE_READ_ATTRIBUTES, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                    nullptr, OPEN_EXISTING, FILE_FLAG_OPEN_REPARSE_POINT | FILE_FLAG_BACKUP_SEMANTICS,
                                    nullptr);
    if (file == INVALID_HANDLE_VALUE) return {false, false, {}, 0, reason_of_system()};
    NameLook look{true, false, {}, 0, {}};
    FILE_ATTRIBUTE_TAG_INFO tag;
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

// The narrow call, as the name was opened.
Outcome windows_remove_name(const char* name) {
    forget_reason();
    if (_unlink(name) == 0) return {true, {}};
    return {false, reason_of_c_library()};
}

// A file just opened stands at its start, where SetEndOfFile cuts it.
Outcome windows_empty_regular_file(FILE* stream) {
    if (SetEndOfFile(handle_of(stream)) != 0) return {true, {}};
    return {false, reason_of_system()};
}
