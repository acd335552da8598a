// What the calls of the platform table take and give: handles, the kinds
// and identities of files, and results that carry the platform's reason.
#pragma once

#include <cerrno>
#include <cstddef>
#include <cstdint>

// A buffered stream of the platform's, which only the platform files look
// into: a FILE of msvcrt.dll on Windows, the POSIX layer's own on POSIX
// (posix/streams.h).
struct Stream;

// A handle for console writes: a Win32 HANDLE on Windows, a file descriptor
// on POSIX.
using ConsoleHandle = std::intptr_t;

// What the wrap guard needs of the console's screen buffer.
struct ScreenBufferInfo {
    int width;     // columns
    int cursor_x;  // counted from 0 at the left
    int cursor_y;  // counted from 0 at the top of the buffer
};

// How a file is opened: for reading, for reading and writing, or for
// writing alone.
enum class FileAccess { Read, ReadWrite, Write };

// Bytes pass a Bytes stream unchanged; a Text stream stores each LF as the
// platform's line end (CR LF on Windows).
enum class FileForm { Bytes, Text };

// What a stream stands on. Other is a device, a FIFO, a pipe or a socket,
// which no new file can replace.
enum class FileKind { Regular, Directory, Other };

// Who may do what with a file, as far as a file made to replace it takes
// them over: on POSIX its permission bits, owner and group; on Windows
// nothing (a new file gets the rights its folder hands down, as any file
// made there does), so every file's rights there are alike.
struct FileRights {
    std::uint32_t mode = 0;
    std::uint32_t owner = 0;
    std::uint32_t group = 0;
    bool operator==(const FileRights&) const = default;
};

// One volume and one index name one file, whatever the names that lead to
// it; only a Regular or Directory file carries them. A platform that can
// tell a file's index but not its volume says so: wine, for the handles it
// makes of the descriptors a Unix process hands it.
struct FileIdentity {
    FileKind kind;
    std::uint64_t volume;  // device number, volume serial number
    std::uint64_t index;   // inode number, file index
    bool volume_known = true;
    FileRights rights = {};
};

// Whether two identities are one file when a volume is unknown: each
// caller names the answer that errs on its safe side.
enum class UnknownVolume { SameFile, OtherFile };

inline bool same_file(const FileIdentity& a, const FileIdentity& b, UnknownVolume unknown) {
    if (a.kind != b.kind || a.index != b.index) return false;
    if (!a.volume_known || !b.volume_known) return unknown == UnknownVolume::SameFile;
    return a.volume == b.volume;
}

// Where a reason's code comes from, and so how it reads.
enum class ReasonSource : std::int32_t {
    None,      // the call succeeded, or the platform gave no reason
    CLibrary,  // an errno value of the C library
    System,    // a Windows system error code
    Signal,    // the number of the signal that ended a command
};

// The platform's own reason for a call that failed, carried with the call's
// result; describe_reason turns it into the platform's text. Every result
// below must be looked at: a caller that may drop one says why.
struct Reason {
    ReasonSource source = ReasonSource::None;
    std::int32_t code = 0;
    bool operator==(const Reason&) const = default;
};

// A stream that was opened, or none and why.
struct [[nodiscard]] Opened {
    Stream* stream;
    Reason reason;
};

// A call that did its job, or did not and why.
struct [[nodiscard]] Outcome {
    bool succeeded;
    Reason reason;
};

// What the file under a stream is, or why the platform cannot tell.
struct [[nodiscard]] FileLook {
    bool identified;
    FileIdentity identity;  // when identified
    Reason reason;          // when not
};

// What a name itself leads to, a final symbolic link not followed: the file
// and how many names it has, or a link, or why the platform cannot tell.
struct [[nodiscard]] NameLook {
    bool identified;
    bool link;              // the name is a symbolic link (on Windows, any reparse point)
    FileIdentity identity;  // when identified and no link
    std::uint32_t names;    // the file's hard links, when identified and no link
    Reason reason;          // when not identified
};

// The bytes delivered, up to the count asked for, or a failure of the
// stream, which is no end of the file. A failure always has a reason, whose
// source tells it from a read that delivered; the result fits in two
// registers, as the conversion reads its bytes one at a time.
struct [[nodiscard]] ReadResult {
    std::size_t delivered;
    Reason reason;  // ReasonSource::None when the read did not fail
    bool failed() const { return reason.source != ReasonSource::None; }
};

// What became of bytes handed to a stream: all taken, lost, or turned away
// by a pipe whose reader has left.
enum class WriteOutcome { Written, Failed, ReaderGone };

struct [[nodiscard]] WriteResult {
    WriteOutcome outcome;
    Reason reason;
};

// The system codes with which Windows turns a write away from a pipe whose
// reader has gone (ERROR_BROKEN_PIPE) or is closing it (ERROR_NO_DATA),
// which msvcrt.dll maps to EPIPE only for the first.
inline constexpr std::uint32_t SystemBrokenPipe = 109;
inline constexpr std::uint32_t SystemNoData = 232;

// What a failed write means, by the C library's errno value and the
// system's code (0 where there is none, as on POSIX): a reader that has
// left, or lost bytes.
constexpr WriteOutcome failed_write_outcome(int c_library_error, std::uint32_t system_error) {
    const bool reader_gone = c_library_error == EPIPE || system_error == SystemBrokenPipe || system_error == SystemNoData;
    return reader_gone ? WriteOutcome::ReaderGone : WriteOutcome::Failed;
}

// How a command ended: with the exit status it gave, or otherwise (ended
// by a signal, or its end could not be had), and then why.
struct [[nodiscard]] CommandEnd {
    bool exited;
    int status;  // when exited
    Reason reason;
};
