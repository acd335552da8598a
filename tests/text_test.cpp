// The runtime's own byte strings: a short one needs no storage, a long one
// grows whole or, without storage, becomes empty and stays so, never a cut
// of what was appended.
#include <gtest/gtest.h>

#include <climits>
#include <cstdint>
#include <string>

#include "runtime/text.h"
#include "support/platform_override.h"

namespace {

// Counts what it hands out and fails from a given call on.
struct Storage {
    int given = 0;
    int fail_from = INT_MAX;  // the first call that gets none, counted from 1
};
Storage storage;

void* counted_storage(std::size_t size) {
    if (++storage.given >= storage.fail_from) return nullptr;
    return ::operator new(size);
}
void release_counted(void* block) { ::operator delete(block); }

class TextStorage : public ::testing::Test {
protected:
    void SetUp() override { storage = Storage{}; }
    PlatformOverride<decltype(Platform::allocate)> allocate{&Platform::allocate, counted_storage};
    PlatformOverride<decltype(Platform::release)> release{&Platform::release, release_counted};
};

TEST_F(TextStorage, AShortTextTakesNoStorage) {
    storage.fail_from = 1;
    const std::string longest(Text::InlineCapacity, 's');
    Text text(longest.substr(0, 10), longest.substr(10));
    EXPECT_EQ(text.view(), longest);
    EXPECT_EQ(text.c_str()[text.size()], '\0');
    EXPECT_EQ(storage.given, 0);

    text.append('x');
    EXPECT_TRUE(text.empty()) << "one byte more needs storage, and there is none";
    EXPECT_TRUE(Text(longest + "x").empty());
}

TEST_F(TextStorage, ATextGrownPieceByPieceKeepsEveryByte) {
    std::string expected;
    Text text;
    for (int piece = 0; piece < 1000; ++piece) {
        const std::string bytes(piece % 7 + 1, static_cast<char>('a' + piece % 26));
        text.append(bytes);
        expected += bytes;
    }
    EXPECT_EQ(text.view(), expected);
    EXPECT_EQ(text.c_str()[text.size()], '\0');
    EXPECT_LT(storage.given, 12) << "the room grows by doubling, not for every piece";
}

// A line that lost a piece in its middle would tell the user something else.
TEST_F(TextStorage, WithoutStorageATextBecomesEmptyAndStaysEmpty) {
    storage.fail_from = 2;
    Text text(std::string(Text::InlineCapacity + 1, 'a'));  // the first storage
    ASSERT_EQ(text.size(), Text::InlineCapacity + 1);
    text.append(std::string(Text::InlineCapacity + 1, 'b'));  // the second fails
    EXPECT_TRUE(text.empty());
    text.append("tail");
    EXPECT_TRUE(text.empty());
    EXPECT_FALSE(text.resize(1));
    EXPECT_STREQ(text.c_str(), "");

    // The loss goes with the text when it moves; what it leaves is a fresh one.
    Text moved(std::move(text));
    moved.append("tail");
    EXPECT_TRUE(moved.empty());
    text.append("fresh");
    EXPECT_EQ(text.view(), "fresh");
}

TEST_F(TextStorage, MovesTakeTheBytesAndLeaveTheSourceEmpty) {
    for (const std::string& bytes : {std::string("short"), std::string(300, 'l')}) {
        Text source(bytes);
        Text moved(std::move(source));
        EXPECT_EQ(moved.view(), bytes);
        EXPECT_TRUE(source.empty());
        EXPECT_STREQ(source.c_str(), "");

        Text assigned("old contents");
        assigned = std::move(moved);
        EXPECT_EQ(assigned.view(), bytes);
        EXPECT_TRUE(moved.empty());
    }
}

TEST_F(TextStorage, ResizeFillsWithZerosAndCuts) {
    Text text("abc");
    ASSERT_TRUE(text.resize(200));
    EXPECT_EQ(text.view(), std::string("abc") + std::string(197, '\0'));
    ASSERT_TRUE(text.resize(2));
    EXPECT_EQ(text.view(), "ab");
    EXPECT_EQ(text.c_str()[2], '\0');
}

TEST(TextNumbers, AreWrittenInFull) {
    struct DecimalCase {
        std::int64_t value;
        const char* text;
    };
    for (const DecimalCase& c : {DecimalCase{0, "0"}, {7, "7"}, {-1, "-1"}, {65001, "65001"},
                                 {INT64_MAX, "9223372036854775807"}, {INT64_MIN, "-9223372036854775808"}}) {
        Text text("n=");
        append_decimal(text, c.value);
        EXPECT_EQ(text.view(), std::string("n=") + c.text);
    }
    struct HexCase {
        std::uint32_t value;
        int digits;
        const char* text;
    };
    for (const HexCase& c : {HexCase{0x7, 2, "07"}, {0x3c, 2, "3c"}, {0xdc00, 4, "dc00"}, {0x1f600, 8, "0001f600"},
                             {0xffffffff, 8, "ffffffff"}}) {
        Text text;
        append_hex(text, c.value, c.digits);
        EXPECT_EQ(text.view(), c.text);
    }
}

// A quoted name stays one line and cannot steer a terminal: every control,
// C0, DEL or C1, in UTF-8 or as a byte of its own, is escaped; the bytes of
// every other character, valid UTF-8 or not, stay as they are.
TEST(QuotedName, EscapesEveryControlAndKeepsEveryCharacter) {
    struct Case {
        const char* what;
        std::string name;
        std::string quoted;
    };
    const Case cases[] = {
        {"quote, backslash, CR, LF, tab", "a\"b\\c\rd\ne\tf", "\"a\\\"b\\\\c\\rd\\ne\\tf\""},
        {"other C0 controls and DEL", std::string("\x00\x1b[2J\x7f", 6), "\"\\x00\\x1b[2J\\x7f\""},
        {"C1 controls in UTF-8", "sprite\xc2\x9b" "2J\xc2\x80\xc2\x9f", "\"sprite\\xc2\\x9b2J\\xc2\\x80\\xc2\\x9f\""},
        {"C1 controls as bytes of their own", "a\x9b" "b\x80\x9f", "\"a\\x9bb\\x80\\x9f\""},
        {"a C1 byte after a lead that calls for more", "\xe2\x9b", "\"\xe2\\x9b\""},
        {"characters next to C1 controls", "\xc2\xa0\xc3\xa9\xe2\x82\xac\xf0\x9f\x98\x80", "\"\xc2\xa0\xc3\xa9\xe2\x82\xac\xf0\x9f\x98\x80\""},
        {"continuation bytes of a character", "\xe2\x80\x9c\xed\x9f\xbf", "\"\xe2\x80\x9c\xed\x9f\xbf\""},
        {"bytes no character takes in", "\xa0\xff\xc0\xaf", "\"\xa0\xff\xc0\xaf\""},
        {"a surrogate's encoding", "\xed\xa0\x80", "\"\xed\xa0\\x80\""},
        {"a lead at the end", "x\xc2", "\"x\xc2\""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Text line;
        append_quoted(line, c.name);
        EXPECT_EQ(line.view(), c.quoted);
    }
}

}  // namespace
