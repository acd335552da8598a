// A fake of the active code page for the tests of what the program makes of
// bytes in it: code pages that wine does not give a program (a Cyrillic
// one, a double-byte one) as well as UTF-8, and the conversion of their
// bytes to UTF-16 that Platform::to_wide stands for.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

// One character of a code page: its bytes and its UTF-16 units.
struct CodePageCharacter {
    std::string bytes;
    std::u16string units;
};

// A code page: its number and its characters beyond ASCII. UTF-8 (65001)
// lists none: every well-formed sequence is a character.
struct FakeCodePage {
    std::uint32_t number;
    std::vector<CodePageCharacter> characters;
};

// 1251, whose bytes C0 to FF are the Cyrillic letters А to я; it has no
// other characters beyond ASCII here, so bytes 80 to BF convert nothing.
inline const FakeCodePage Cyrillic{1251, [] {
                                       std::vector<CodePageCharacter> letters;
                                       for (int byte = 0xc0; byte <= 0xff; ++byte) {
                                           letters.push_back({std::string(1, static_cast<char>(byte)),
                                                              std::u16string(1, static_cast<char16_t>(0x410 + byte - 0xc0))});
                                       }
                                       return letters;
                                   }()};
// Shift JIS: the second byte of ソ and of 表 is 0x5C, a backslash in ASCII.
inline const FakeCodePage ShiftJis{932, {{"\x83\x5c", u"ソ"}, {"\x81\x5b", u"ー"}, {"\x83\x58", u"ス"},
                                         {"\x95\x5c", u"表"}}};
inline const FakeCodePage Utf8{65001, {}};
// 1252, the Western code page, with two of its letters beyond ASCII.
inline const FakeCodePage Western{1252, {{"\xe9", u"\u00e9"}, {"\xf3", u"\u00f3"}}};

// The code page the fakes below stand for.
inline const FakeCodePage* fake_code_page = &Utf8;

inline std::uint32_t fake_active_code_page() { return fake_code_page->number; }

// UTF-8 read as UTF-16; false on bytes that are no UTF-8.
inline bool decode_utf8(std::string_view bytes, std::u16string& units) {
    for (std::size_t at = 0; at < bytes.size();) {
        const auto lead = static_cast<unsigned char>(bytes[at]);
        const std::size_t length = lead < 0x80 ? 1 : lead >= 0xf0 ? 4 : lead >= 0xe0 ? 3 : lead >= 0xc0 ? 2 : 0;
        if (length == 0 || at + length > bytes.size()) return false;
        char32_t point = length == 1 ? lead : lead & (0x7f >> length);
        for (std::size_t next = 1; next < length; ++next) point = point << 6 | (bytes[at + next] & 0x3f);
        if (point >= 0x10000) {
            units += static_cast<char16_t>(0xd800 + ((point - 0x10000) >> 10));
            units += static_cast<char16_t>(0xdc00 + ((point - 0x10000) & 0x3ff));
        } else {
            units += static_cast<char16_t>(point);
        }
        at += length;
    }
    return true;
}

// The bytes by the fake code page's table, or as UTF-8; a byte it lacks
// converts nothing, as MultiByteToWideChar fails on bytes it cannot read.
inline bool decode_in_code_page(std::string_view text, std::u16string& units) {
    if (fake_code_page->number == Utf8.number) return decode_utf8(text, units);
    for (std::size_t at = 0; at < text.size();) {
        if (static_cast<unsigned char>(text[at]) < 0x80) {
            units += static_cast<char16_t>(text[at++]);
            continue;
        }
        bool known = false;
        for (const CodePageCharacter& character : fake_code_page->characters) {
            if (text.substr(at, character.bytes.size()) != character.bytes) continue;
            units += character.units;
            at += character.bytes.size();
            known = true;
            break;
        }
        if (!known) return false;
    }
    return true;
}

// A stand-in for Platform::to_wide in the fake code page.
inline std::size_t fake_to_wide(const char* bytes, std::size_t count, char16_t* wide, std::size_t capacity) {
    std::u16string units;
    if (!decode_in_code_page(std::string_view(bytes, count), units)) return 0;
    if (capacity == 0) return units.size();
    if (units.size() > capacity) return 0;
    units.copy(wide, units.size());
    return units.size();
}
