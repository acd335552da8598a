#include "runtime/names.h"

#include <cstring>

namespace {

// Where the part after the last `separator` of `name` begins, the search
// starting at `from`: memchr finds each separator many bytes at a time,
// where a search from the end would look at every byte of the last part
// for both separators.
const char* after_last(std::string_view name, const char* from, char separator) {
    const char* const end = name.data() + name.size();
    while (from < end) {
        const void* found = std::memchr(from, separator, static_cast<std::size_t>(end - from));
        if (found == nullptr) break;
        from = static_cast<const char*>(found) + 1;
    }
    return from;
}

}  // namespace

// A backslash before the last slash is no last separator, so the second
// search starts after it.
std::string_view last_name_part(std::string_view name) {
    const char* const after_slash = after_last(name, name.data(), '/');
    const char* const start = after_last(name, after_slash, '\\');
    return {start, static_cast<std::size_t>(name.data() + name.size() - start)};
}

std::string_view folder_part(std::string_view name) {
    name.remove_suffix(last_name_part(name).size());
    return name;
}

// One search for each byte, many bytes at a time; find_first_of or strpbrk
// would look for both at every byte.
bool holds_either(std::string_view text, char first, char second) {
    return std::memchr(text.data(), first, text.size()) != nullptr ||
           std::memchr(text.data(), second, text.size()) != nullptr;
}

bool holds_wildcard(std::string_view part) { return holds_either(part, '*', '?'); }

// strchr finds the next separator many bytes at a time.
bool turn_separators(char* name, char from, char to) {
    char* at = std::strchr(name, from);
    const bool turned = at != nullptr;
    for (; at != nullptr; at = std::strchr(at + 1, from)) *at = to;
    return turned;
}
