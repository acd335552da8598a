/*
 * Finds arguments that the code page changed on their way in. Each argument is split from the byte
 * line, turned back into UTF-16 and compared with the same argument of the wide line; a difference
 * or a failed conversion marks it as uncarried.
 */
#include "runtime/carried_arguments.h"

#include "runtime/command_line.h"
#include "runtime/platform.h"
#include "runtime/argument_vector.h"

namespace {

constexpr int LastArgumentRead = 3;

// The bytes as the code page reads them, or false when they do not convert.
bool read_in_code_page(const Text& bytes, std::u16string& wide) {
    wide.clear();
    // Settled before the conversion, because a count of 0 units is taken as failure below.
    if (bytes.empty()) return true;
    const std::size_t units = platform.to_wide(bytes.c_str(), bytes.size(), nullptr, 0);
    if (units == 0) return false;
    wide.resize(units);
    return platform.to_wide(bytes.c_str(), bytes.size(), wide.data(), units) == units;
}

}  // namespace

int first_uncarried_argument() {
    // Without a wide line there is nothing to compare with, so no argument is reported.
    const char16_t* typed = platform.wide_command_line();
    if (typed == nullptr) return 0;
    const char* line = platform.command_line();
    std::u16string received;
    for (int number = 1; number <= LastArgumentRead; ++number) {
        if (!read_in_code_page(split_command_line(line, number), received) ||
            received != split_wide_command_line(typed, number)) {
            return number;
        }
    }
    return 0;
}

// Call it only with a number that first_uncarried_argument returned, not 0: the wide line is split
// here without a null check.
std::string uncarried_argument_line(int number) {
    const std::string reason =
        "code page " + std::to_string(platform.active_code_page()) + " cannot carry all of its characters";
    return refusal_line(number, split_wide_command_line(platform.wide_command_line(), number), reason);
}
