#include "runtime/found_name.h"

#include <cstring>

#include "runtime/platform.h"

namespace {

bool is_high_surrogate(char16_t unit) { return unit >= 0xd800 && unit < 0xdc00; }

// A byte 10xxxxxx goes on a character that began before it.
bool is_continuation_byte(char byte) { return (static_cast<unsigned char>(byte) & 0xc0) == 0x80; }

}  // namespace

void copy_found_name(std::u16string_view name, char (&field)[sizeof FoundEntry::name]) {
    std::size_t units = name.size();
    for (;;) {
        const std::size_t bytes = units == 0 ? 0 : platform.from_wide(name.data(), units, field, sizeof field - 1);
        if (bytes > 0 || units == 0) {
            field[bytes] = '\0';
            return;
        }
        --units;
        if (units > 0 && is_high_surrogate(name[units - 1])) --units;  // never half a character
    }
}

void copy_found_bytes(std::string_view name, char (&field)[sizeof FoundEntry::name]) {
    std::size_t length = name.size();
    if (length >= sizeof field) {
        length = sizeof field - 1;
        // The byte just after the cut must begin a character of its own.
        while (length > 0 && is_continuation_byte(name[length])) --length;
    }
    std::memcpy(field, name.data(), length);
    field[length] = '\0';
}
