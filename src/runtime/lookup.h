// File lookup by name pattern and attribute mask over the platform's
// directory search, which may stay open between lookups.
#pragma once

#include <cstdint>
#include <string_view>

#include "runtime/text.h"

// Attribute bits of a directory entry.
enum : std::uint32_t {
    ReadOnlyAttribute = 0x01,
    HiddenAttribute = 0x02,
    SystemAttribute = 0x04,
    VolumeLabelAttribute = 0x08,
    DirectoryAttribute = 0x10,
    ArchiveAttribute = 0x20,
};

// The name of the first entry matching `pattern` whose attribute bits are all
// allowed by `attribute_mask`, or the empty text. An empty pattern goes on
// with the search a previous lookup left open.
Text find_first_file(std::string_view pattern, std::int32_t attribute_mask);
