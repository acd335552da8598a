/*
 * Checks arguments by a round trip: each is split from the byte line, widened back to UTF-16 and
 * compared with the same argument split from the typed line.
 */
#include "runtime/code_page_check.h"

#include <string_view>

#include "runtime/argument_refusal.h"
#include "runtime/command_line.h"
#include "runtime/platform.h"
#include "runtime/wide_text.h"

bool carry_command_line(Text& line) {
    line = Text();
    const char16_t* typed = platform.wide_command_line();
    if (typed == nullptr) return true;
    const std::u16string_view units(typed);
    if (units.empty()) return true;
    // Without a buffer this call only measures. An empty line has returned already, so 0 here
    // means failure, and the second call must fill exactly the measured size.
    const std::size_t needed = platform.from_wide(units.data(), units.size(), nullptr, 0);
    if (needed == 0) return false;
    if (!line.resize(needed)) return false;
    return platform.from_wide(units.data(), units.size(), line.data(), needed) == needed;
}

int first_argument_the_code_page_cannot_carry(int arguments_read) {
    const char16_t* typed = platform.wide_command_line();
    if (typed == nullptr) return 0;
    const std::string_view line = platform.command_line();
    for (int number = 1; number <= arguments_read; ++number) {
        const Text received_bytes = split_command_line(line, number);
        const WideText received(received_bytes.view());
        const WideText typed_argument = split_wide_command_line(typed, number);
        // A typed U+03A9 that arrived as a question mark widens to U+003F and so differs; an
        // argument that cannot be converted on either side is reported too.
        if (!received.converted() || !typed_argument.converted() || received.units() != typed_argument.units()) {
            return number;
        }
    }
    return 0;
}

Text uncarried_argument_line(int number) {
    Text reason("code page ");
    append_decimal(reason, platform.active_code_page());
    reason.append(" cannot carry all of its characters");
    const WideText typed = split_wide_command_line(platform.wide_command_line(), number);
    // This picks the overload with three parameters, so it is no recursion.
    return uncarried_argument_line(number, typed.units(), reason.view());
}
