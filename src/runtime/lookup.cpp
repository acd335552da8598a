#include "runtime/lookup.h"

#include "runtime/byte_search.h"
#include "runtime/names.h"
#include "runtime/platform.h"

namespace {

// The one directory search of the process. A lookup that finds an entry
// leaves it open, so that a lookup with an empty pattern can go on with it.
struct SearchState {
    std::intptr_t handle = -1;
    bool open = false;
    std::uint32_t effective_mask = 0;  // the attribute bits an entry may carry
    FoundEntry entry = {};             // the entry read last
};

SearchState search;
LookupMiss miss;

// Every platform bit from 0x100 up is allowed, so only the low eight bits of
// a mask count. A mask that does not ask for directories takes archived files
// as well, so that asking for files never depends on the archive bit.
std::uint32_t effective_mask(std::int32_t attribute_mask) {
    std::uint32_t allowed = 0xffffff00u | static_cast<std::uint32_t>(attribute_mask);
    if ((allowed & DirectoryAttribute) == 0) allowed |= ArchiveAttribute;
    return allowed;
}

bool entry_qualifies() { return (search.entry.attributes & ~search.effective_mask) == 0; }

void close_search() {
    platform.find_close(search.handle);
    search.open = false;
}

// Reads the next entry; closes the search when none remains.
bool read_next_entry() {
    if (platform.find_next(search.handle, &search.entry) == 0) return true;
    close_search();
    return false;
}

// Skips entries until the one read last qualifies; false once the search has
// run out and been closed.
bool skip_to_qualifying_entry() {
    while (!entry_qualifies()) {
        if (!read_next_entry()) return false;
    }
    return true;
}

// The entry's name; the record's field is not trusted to hold its zero byte.
Text entry_name() {
    const char* const field = search.entry.name;
    const char* const zero = find_byte(field, field + sizeof search.entry.name, '\0');
    return Text(std::string_view(field, static_cast<std::size_t>(zero - field)));
}

// A name without a wildcard that leads to an entry of the wrong kind says
// which kind it is; a search that found no entry, the platform's reason.
bool start_search(const Text& pattern, std::int32_t attribute_mask) {
    if (search.open) close_search();
    miss = LookupMiss{};
    search.handle = platform.find_first(pattern.view(), &search.entry);
    if (search.handle < 0) {
        miss.reason = search.entry.reason;
        return false;
    }
    search.open = true;
    search.effective_mask = effective_mask(attribute_mask);
    const std::uint32_t first_attributes = search.entry.attributes;
    if (skip_to_qualifying_entry()) return true;
    if (!holds_wildcard(last_name_part(pattern.view()))) {
        miss.entry_found = true;
        miss.attributes = first_attributes;
    }
    return false;
}

bool continue_search() {
    if (!search.open) return false;
    return read_next_entry() && skip_to_qualifying_entry();
}

}  // namespace

Text find_first_file(const Text& pattern, std::int32_t attribute_mask) {
    const bool found =
        pattern.empty() ? continue_search() : start_search(pattern, attribute_mask);
    // Without storage for the name the result is empty, but the search stays
    // open all the same.
    return found ? entry_name() : Text();
}

const LookupMiss& last_lookup_miss() { return miss; }

// The platform wants the pattern zero-terminated.
Text find_first_file(std::string_view pattern, std::int32_t attribute_mask) {
    if (pattern.empty()) return find_first_file(Text(), attribute_mask);
    const Text terminated(pattern);
    // Without storage for it the lookup finds nothing, and is a new one all
    // the same: the search left open before is over.
    if (terminated.empty()) {
        if (search.open) close_search();
        return Text();
    }
    return find_first_file(terminated, attribute_mask);
}
