// The name of a found entry, put from UTF-16 or from bytes into its record of
// 260 bytes: a name that does not fit is cut after its last whole character
// that does. The conversion is faked, so that the limit shows on both builds.
#include <gtest/gtest.h>

#include <algorithm>
#include <initializer_list>
#include <string>
#include <vector>

#include "runtime/found_name.h"
#include "support/platform_override.h"

namespace {

std::vector<std::u16string> conversions;  // what from_wide was asked to convert

// The fake code page: a unit below 0x80 is its own byte, any other unit two
// bytes from 0x80 up; a surrogate pair takes four bytes.
std::string bytes_of(std::u16string_view units) {
    std::string bytes;
    for (const char16_t unit : units) {
        if (unit < 0x80) {
            bytes += static_cast<char>(unit);
        } else {
            bytes += static_cast<char>(0x80 | unit >> 9);
            bytes += static_cast<char>(0x80 | (unit & 0x7f));
        }
    }
    return bytes;
}

// Converts as WideCharToMultiByte does: nothing at all when the bytes do
// not fit.
std::size_t fake_from_wide(const char16_t* units, std::size_t count, char* bytes, std::size_t capacity) {
    conversions.emplace_back(units, count);
    const std::string converted = bytes_of(std::u16string_view(units, count));
    if (converted.size() > capacity) return 0;
    converted.copy(bytes, converted.size());
    return converted.size();
}

std::u16string repeated(std::u16string_view part, int times) {
    std::u16string whole;
    for (int time = 0; time < times; ++time) whole += part;
    return whole;
}

std::u16string joined(std::initializer_list<std::u16string_view> parts) {
    std::u16string whole;
    for (std::u16string_view part : parts) whole += part;
    return whole;
}

const std::u16string Gamepad = u"\U0001F3AE";  // a surrogate pair

TEST(FoundName, KeepsWhatFitsAndCutsAfterTheLastWholeCharacter) {
    struct Case {
        const char* what;
        std::u16string name;
        std::u16string kept;
    };
    const Case cases[] = {
        {"no name", u"", u""},
        {"a short name", u"ball.raw", u"ball.raw"},
        {"259 bytes, the most the record holds", repeated(u"a", 259), repeated(u"a", 259)},
        {"260 bytes", repeated(u"a", 260), repeated(u"a", 259)},
        {"two-byte letters past the limit", repeated(u"\u00e9", 130), repeated(u"\u00e9", 129)},
        {"pairs that end on the limit", joined({u"ab", repeated(Gamepad, 64), u"c"}),
         joined({u"ab", repeated(Gamepad, 64), u"c"})},
        // Cut inside the last pair, its high surrogate alone would fit: half
        // a character, which is never kept.
        {"a pair past the limit", joined({u"a", repeated(Gamepad, 65)}), joined({u"a", repeated(Gamepad, 64)})},
        {"a pair after 257 bytes", joined({repeated(u"a", 257), Gamepad}), repeated(u"a", 257)},
    };
    PlatformOverride from_wide(&Platform::from_wide, fake_from_wide);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        conversions.clear();
        FoundEntry entry;
        std::fill(std::begin(entry.name), std::end(entry.name), 'x');
        copy_found_name(c.name, entry.name);
        const std::string expected = bytes_of(c.kept);
        ASSERT_LE(expected.size(), sizeof entry.name - 1);
        EXPECT_EQ(std::string(entry.name), expected);
        for (const std::u16string& asked : conversions) {
            EXPECT_FALSE(asked.back() >= 0xd800 && asked.back() < 0xdc00) << asked.size() << " units";
        }
    }
}

std::string repeated_bytes(std::string_view part, int times) {
    std::string whole;
    for (int time = 0; time < times; ++time) whole += part;
    return whole;
}

// Names in bytes, as the POSIX search reads them: longer ones than the record
// holds exist on file systems such as NTFS (255 UTF-16 units).
TEST(FoundName, KeepsWhatFitsOfAByteNameAndCutsBeforeAHalfCharacter) {
    struct Case {
        const char* what;
        std::string name;
        std::string kept;
    };
    const std::string a259 = repeated_bytes("a", 259);
    const Case cases[] = {
        {"no name", "", ""},
        {"259 bytes, the most the record holds", a259, a259},
        {"260 bytes", a259 + "b", a259},
        {"two-byte letters past the limit", repeated_bytes("\xc3\xa9", 150), repeated_bytes("\xc3\xa9", 129)},
        {"a four-byte character across the limit", repeated_bytes("a", 257) + "\xf0\x9f\x8e\xae",
         repeated_bytes("a", 257)},
        {"a three-byte character that ends on the limit", repeated_bytes("a", 256) + "\xe3\x82\xb9z",
         repeated_bytes("a", 256) + "\xe3\x82\xb9"},
        {"bytes of no encoding", repeated_bytes("\xff", 300), repeated_bytes("\xff", 259)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        FoundEntry entry;
        std::fill(std::begin(entry.name), std::end(entry.name), 'x');
        copy_found_bytes(c.name, entry.name);
        EXPECT_EQ(std::string(entry.name), c.kept);
    }
}

}  // namespace
