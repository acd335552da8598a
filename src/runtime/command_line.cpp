#include "runtime/command_line.h"

#include <cstring>
#include <string_view>

#include "runtime/platform.h"

namespace {

// Everything after the first blank that follows the program name; a quoted
// program name is passed over first, and an unclosed one leaves nothing.
Text whole_argument_string(const char* line) {
    const char* search = line;
    if (*search == '"') {
        const char* closing = std::strchr(search + 1, '"');
        if (closing == nullptr) return Text();
        search = closing + 1;
    }
    const char* blank = std::strchr(search, ' ');
    if (blank == nullptr) return Text();
    return Text(std::string_view(blank + 1));
}

bool ends_scan(char byte) { return byte == '\0' || byte == '\r'; }
bool separates(char byte) { return byte == ' ' || byte == '\t'; }

// Arguments are numbered from 0, the program name. A double quote opens a
// stretch in which blanks and tabs belong to the argument, and the next one
// ends the argument at once; no quote ever belongs to an argument.
Text single_argument(const char* line, std::int32_t index) {
    const char* at = line;
    for (std::int32_t number = 0;; ++number) {
        while (separates(*at)) ++at;
        if (ends_scan(*at)) return Text();

        const char* start = at;
        const char* quote = nullptr;  // where the quoted stretch opened
        const char* end = nullptr;    // one past the argument's last byte
        for (;; ++at) {
            if (ends_scan(*at) || (quote == nullptr && separates(*at))) {
                end = at;
                break;
            }
            if (*at == '"') {
                if (quote == nullptr) {
                    quote = at;
                    continue;
                }
                end = at++;
                break;
            }
        }
        if (number != index) continue;
        if (quote == nullptr) return Text(std::string_view(start, end - start));
        return Text(std::string_view(start, quote - start),
                    std::string_view(quote + 1, end - (quote + 1)));
    }
}

}  // namespace

Text split_command_line(const char* line, std::int32_t index) {
    if (line == nullptr) return Text();
    return index < 0 ? whole_argument_string(line) : single_argument(line, index);
}

Text argument_text(std::int32_t index) { return split_command_line(platform.command_line(), index); }
