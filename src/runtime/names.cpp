#include "runtime/names.h"

std::string_view last_name_part(std::string_view name) {
    const std::size_t separator = name.find_last_of("/\\");
    return separator == std::string_view::npos ? name : name.substr(separator + 1);
}

bool holds_wildcard(std::string_view part) { return part.find_first_of("*?") != std::string_view::npos; }

void turn_separators(char* name, char from, char to) {
    for (char* at = name; *at != '\0'; ++at) {
        if (*at == from) *at = to;
    }
}
