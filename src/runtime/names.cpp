#include "runtime/names.h"

#include "runtime/byte_search.h"

namespace {

const char* end_of(std::string_view text) { return text.data() + text.size(); }

}  // namespace

// Searched from the end, so that only the last part is looked at.
std::string_view last_name_part(std::string_view name) {
    const char* const separator = find_last_either(name.data(), end_of(name), '/', '\\');
    const char* const start = separator != nullptr ? separator + 1 : name.data();
    return {start, static_cast<std::size_t>(end_of(name) - start)};
}

std::string_view folder_part(std::string_view name) {
    name.remove_suffix(last_name_part(name).size());
    return name;
}

bool holds_either(std::string_view text, char first, char second) {
    return find_either(text.data(), end_of(text), first, second) != end_of(text);
}

bool holds_wildcard(std::string_view part) { return holds_either(part, '*', '?'); }

bool turn_separators(char* name, std::size_t length, char from, char to) {
    const char* const end = name + length;
    bool turned = false;
    for (const char* found = find_byte(name, end, from); found != end; found = find_byte(found + 1, end, from)) {
        name[found - name] = to;  // the search only reads
        turned = true;
    }
    return turned;
}
