// File lookup by name pattern and attribute mask over the platform's
// directory search, which may stay open between lookups.
#pragma once

#include <cstdint>
#include <string_view>

#include "runtime/found_entry.h"  // the attribute bits of a mask
#include "runtime/text.h"

// The name of the first entry matching `pattern` whose attribute bits are all
// allowed by `attribute_mask`, or the empty text. An empty pattern goes on
// with the search a previous lookup left open.
Text find_first_file(std::string_view pattern, std::int32_t attribute_mask);
// The same for a pattern that is a text: it is zero-terminated already, and
// reaches the platform without a copy.
Text find_first_file(const Text& pattern, std::int32_t attribute_mask);

// Why the last lookup of a pattern found nothing: an entry of a kind that
// the mask did not allow, for a name without a wildcard (with its
// attributes), or the platform's reason for finding no entry at all (the
// C library's ENOENT for no match).
struct LookupMiss {
    bool entry_found = false;
    std::uint32_t attributes = 0;
    Reason reason;
};
const LookupMiss& last_lookup_miss();
