// One directory entry as the file search reports it, and the attribute bits
// it carries.
#pragma once

#include <cstdint>

#include "runtime/platform_types.h"

// Attribute bits of a directory entry.
enum : std::uint32_t {
    ReadOnlyAttribute = 0x01,
    HiddenAttribute = 0x02,
    SystemAttribute = 0x04,
    VolumeLabelAttribute = 0x08,
    DirectoryAttribute = 0x10,
    ArchiveAttribute = 0x20,
    // Windows's FILE_ATTRIBUTE_DEVICE. Sockets, FIFOs, devices and dangling
    // symbolic links carry it in place of the directory bit on POSIX, and
    // the names Windows keeps for its devices (NUL, COM1, nul.raw) carry it
    // there. It lies outside every mask that asks for files, so a lookup
    // for an input never accepts a device or a FIFO, whose opening would
    // block the run or feed it anything.
    DeviceAttribute = 0x40,
};

struct FoundEntry {
    std::uint32_t attributes;
    char name[260];
    // When a search finds no entry at all: why, as the platform says it; the
    // C library's ENOENT when no file matches.
    Reason reason;
};
