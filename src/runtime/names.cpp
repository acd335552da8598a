#include "runtime/names.h"

#include <cstring>

std::string_view last_name_part(std::string_view name) {
    const std::size_t separator = name.find_last_of("/\\");
    return separator == std::string_view::npos ? name : name.substr(separator + 1);
}

// One search for each wildcard, many bytes at a time; find_first_of would
// look for both at every byte.
bool holds_wildcard(std::string_view part) {
    return std::memchr(part.data(), '*', part.size()) != nullptr || std::memchr(part.data(), '?', part.size()) != nullptr;
}

// strchr finds the next separator many bytes at a time.
void turn_separators(char* name, char from, char to) {
    for (char* at = std::strchr(name, from); at != nullptr; at = std::strchr(at + 1, from)) *at = to;
}
