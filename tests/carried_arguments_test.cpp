// The refusal of an argument that the active code page could not carry,
// through a faked platform: code pages that wine does not give a program
// (a Cyrillic one, a double-byte one) and lines that no console can type.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "converter/converter.h"
#include "runtime/code_page_check.h"
#include "runtime/command_line.h"
#include "support/fake_code_page.h"
#include "support/platform_override.h"

namespace {

// Stands two command lines, one in code page bytes and one in UTF-16, in for the platform's, and
// checks which argument is refused, how the refusal reads, and how the carried line splits. The
// lines and the code page are globals that the fixture resets before each test and that a test
// sets before each call it checks. Two routes are covered: rows that give both lines by hand, and
// rows that give only the typed line and take the narrow one from carry_command_line.
struct FakeCommandLines {
    std::string narrow;
    std::u16string wide;
    // Tells a null line from an empty one: with this set the fake hands back null whatever wide
    // holds, while an empty wide still gives a pointer to a terminating zero.
    bool wide_missing = false;
};

FakeCommandLines fake;

// The view looks into fake.narrow itself, so one taken before a row assigns its line must not be
// read after it.
std::string_view fake_command_line() { return fake.narrow; }
const char16_t* fake_wide_command_line() { return fake.wide_missing ? nullptr : fake.wide.c_str(); }

// Writes the units by the fake code page's table, never by a look-alike: a
// character it lacks becomes a question mark, as WideCharToMultiByte does
// without best fit.
std::size_t fake_from_wide(const char16_t* units, std::size_t count, char* bytes, std::size_t capacity) {
    std::string text;
    for (std::size_t at = 0; at < count; ++at) {
        // ASCII passes through as it is, so the tables need to list only the characters from
        // U+0080 on.
        if (units[at] < 0x80) {
            text += static_cast<char>(units[at]);
            continue;
        }
        // The question mark stands unless the table has this single unit. A surrogate pair is
        // looked up as two lone units and so comes out as two question marks; in the Western page
        // "Łódź" gives "?", 0xF3, "d", "?".
        std::string character = "?";
        for (const CodePageCharacter& known : fake_code_page->characters) {
            if (known.units == std::u16string_view(units + at, 1)) character = known.bytes;
        }
        text += character;
    }
    // A capacity of 0 asks for the size and leaves bytes untouched. A buffer that is too small
    // gets nothing and the result is 0, with no part of the text written; no terminating zero is
    // added.
    if (capacity == 0) return text.size();
    if (text.size() > capacity) return 0;
    text.copy(bytes, text.size());
    return text.size();
}

struct LineCase {
    const char* what;
    const FakeCodePage& code_page;
    std::string narrow;  // the line as the code page gives it
    std::u16string wide;  // the line as typed
    int refused;          // the argument refused, 0 for none
    // The whole line expected, with its line end; read only where refused is not 0, so the
    // accepted rows leave it out.
    std::string refusal = {};
};

class CarriedArguments : public ::testing::Test {
protected:
    void SetUp() override {
        fake = FakeCommandLines{};
        fake_code_page = &Cyrillic;
    }

    // These overrides cover reading and checking the lines. The conversion from UTF-16, from_wide,
    // is not among them: a test that calls carry_command_line installs its own.
    PlatformOverride<decltype(Platform::command_line)> narrow_{&Platform::command_line, fake_command_line};
    PlatformOverride<decltype(Platform::wide_command_line)> wide_{&Platform::wide_command_line,
                                                                   fake_wide_command_line};
    PlatformOverride<decltype(Platform::active_code_page)> code_page_{&Platform::active_code_page,
                                                                       fake_active_code_page};
    PlatformOverride<decltype(Platform::to_wide)> to_wide_{&Platform::to_wide, fake_to_wide};
};

TEST_F(CarriedArguments, RefusesTheFirstArgumentTheCodePageChanged) {
    // Begins with the quote that closes the argument, since each text it is added to leaves that
    // quote open.
    const std::string Reason1251 = "\": code page 1251 cannot carry all of its characters\n";
    const LineCase cases[] = {
        {"Cyrillic names in a Cyrillic code page", Cyrillic,
         "\"C:\\Tools\\glyphform.exe\" \xf1\xef\xf0\xe0\xe9\xf2.raw -o \xe2\xfb\xf5\xee\xe4.txt",
         u"\"C:\\Tools\\glyphform.exe\" спрайт.raw -o выход.txt", 0},
        {"a Polish output name there becomes its look-alike", Cyrillic, "glyphform ball.raw -o Lodz.txt",
         u"glyphform ball.raw -o Łódź.txt", 3,
         "glyphform: cannot take argument 3, \"\\u0141\\u00f3d\\u017a.txt" + Reason1251},
        {"letters lost in the input name, with a backslash and a quote", Cyrillic,
         "glyphform \"my sprites\\??.raw\"", u"glyphform \"my sprites\\ĳĲ.raw\"", 1,
         "glyphform: cannot take argument 1, \"my sprites\\\\\\u0133\\u0132.raw" + Reason1251},
        {"a lost letter in the switch", Cyrillic, "glyphform ball.raw -o? out.asm", u"glyphform ball.raw -oǫ out.asm",
         2, "glyphform: cannot take argument 2, \"-o\\u01eb" + Reason1251},
        {"a full-width quote that became a quote and joined two arguments", Cyrillic,
         "glyphform a\" b -o c", u"glyphform a＂ b -o c", 1,
         "glyphform: cannot take argument 1, \"a\\uff02" + Reason1251},
        {"the program's own path is never refused", Cyrillic, "\"C:\\Users\\Lukasz\\glyphform.exe\" ball.raw",
         u"\"C:\\Users\\Łukasz\\glyphform.exe\" ball.raw", 0},
        {"neither is a word after the third", Cyrillic, "glyphform ball.raw -o out.asm Lodz ?",
         u"glyphform ball.raw -o out.asm Łódź 🎮", 0},
        {"a double-byte code page whose second byte may be a backslash", ShiftJis,
         "glyphform \x83\x5c\x81\x5b\x83\x58.raw -o \x95\x5c.asm", u"glyphform ソース.raw -o 表.asm", 0},
        {"an emoji that a double-byte code page lacks", ShiftJis, "glyphform ??.raw", u"glyphform 🎮.raw", 1,
         "glyphform: cannot take argument 1, \"\\U0001f3ae.raw\": code page 932 cannot carry all of its characters\n"},
        {"a lone surrogate, which even UTF-8 cannot carry", Utf8, "glyphform ball.raw -o \xef\xbf\xbd.asm",
         u"glyphform ball.raw -o \xdc00.asm", 3,
         "glyphform: cannot take argument 3, \"\\udc00.asm\": code page 65001 cannot carry all of its characters\n"},
        {"two lone low surrogates, which make no pair", Utf8, "glyphform \xef\xbf\xbd\xef\xbf\xbd.raw",
         u"glyphform \xdc00\xdfff.raw", 1,
         "glyphform: cannot take argument 1, \"\\udc00\\udfff.raw\": code page 65001 cannot carry all of its "
         "characters\n"},
        {"U+0080, the first character outside ASCII", Cyrillic, "glyphform ?.raw", u"glyphform \x0080.raw", 1,
         "glyphform: cannot take argument 1, \"\\u0080.raw" + Reason1251},
        {"the replacement character itself, typed", Utf8, "glyphform \xef\xbf\xbd.raw caf\xc3\xa9",
         u"glyphform \ufffd.raw café", 0},
        {"bytes the code page cannot read at all", Cyrillic, "glyphform \x98.raw", u"glyphform x.raw", 1,
         "glyphform: cannot take argument 1, \"x.raw" + Reason1251},
        {"an argument missing from the code page's line", Cyrillic, "glyphform", u"glyphform -h", 1,
         "glyphform: cannot take argument 1, \"-h" + Reason1251},
    };
    for (const LineCase& c : cases) {
        SCOPED_TRACE(c.what);
        fake_code_page = &c.code_page;
        fake.narrow = c.narrow;
        fake.wide = c.wide;
        // Counting starts at the program's name as 0: in "glyphform ball.raw -o Łódź.txt" the
        // changed word is number 3. The same word in fourth place lies past LastArgumentRead and
        // gives 0.
        EXPECT_EQ(first_argument_the_code_page_cannot_carry(LastArgumentRead), c.refused);
        if (c.refused != 0) {
            EXPECT_EQ(uncarried_argument_line(c.refused).view(), c.refusal);
        }
    }
}

// The line the program splits is the UTF-16 line carried whole into the
// code page, in which no character becomes a quote or a blank: each text
// that the rules split from it is the one split from the line as typed, the
// whole argument string with its blanks included, whatever the program's
// path or a later word holds.
TEST_F(CarriedArguments, TheCarriedLineSplitsAsTheLineTyped) {
    struct SplitCase {
        std::u16string typed;
        std::string whole;  // the whole argument string
        std::string first, second, third;
        // A row can split correctly and still be refused, because a character was lost on the way.
        int refused = 0;
    };
    // The whole string and the words follow different rules: after "prog.exe" and a tab the whole
    // string is empty, yet the words are a.raw and b. The literals break after \xf3 because a hex
    // escape would take the following d as another digit.
    const SplitCase cases[] = {
        {u"\"C:\\q＂\\glyphform.exe\" ball.raw -o out.asm", "ball.raw -o out.asm", "ball.raw", "-o", "out.asm"},
        {u"C:\\abʺcd\\glyphform.exe ball.raw", "ball.raw", "ball.raw", "", ""},
        {u"tools　x\\glyphform.exe -h", "-h", "-h", "", ""},
        {u"tools　x\\glyphform.exe", "", "", "", ""},
        {u"glyphform -h ", "-h ", "-h", "", ""},
        {u"glyphform  -h", " -h", "-h", "", ""},
        {u"glyphform ", "", "", "", ""},
        {u"", "", "", "", ""},
        {u"\"C:\\My Tools\\prog.exe\"a.raw b", "b", "a.raw", "b", ""},
        {u"prog.exe\ta.raw\tb", "", "a.raw", "b", ""},
        {u"ab＂cd ef＂gh z", "ef?gh z", "ef?gh", "z", "", 1},
        {u"glyphform café.raw -o \"my óut.txt\" Łódź", "caf\xe9.raw -o \"my \xf3ut.txt\" ?\xf3" "d?", "caf\xe9.raw", "-o",
         "my \xf3ut.txt"},
        {u"glyphform Łódź.raw", "?\xf3" "d?.raw", "?\xf3" "d?.raw", "", "", 1},
        {u"glyphform ball.raw -o a＂ b", "ball.raw -o a? b", "ball.raw", "-o", "a?", 3},
    };
    PlatformOverride from_wide(&Platform::from_wide, fake_from_wide);
    fake_code_page = &Western;
    for (const SplitCase& c : cases) {
        // Only a label: each unit is cut to its low byte, so U+0141 shows as the letter A.
        SCOPED_TRACE(std::string(c.typed.begin(), c.typed.end()));
        fake.wide = c.typed;
        Text carried;
        // The row with an empty typed line must succeed too, although fake_from_wide gives 0 for
        // no units just as it does for a failure.
        ASSERT_TRUE(carry_command_line(carried));
        // Hands the converted bytes back as the narrow line, as the Windows start does, so that
        // the splits and the check below work on the real conversion's result.
        fake.narrow = carried.view();
        EXPECT_EQ(argument_text(-1).view(), c.whole);
        EXPECT_EQ(argument_text(1).view(), c.first);
        EXPECT_EQ(argument_text(2).view(), c.second);
        EXPECT_EQ(argument_text(3).view(), c.third);
        EXPECT_EQ(first_argument_the_code_page_cannot_carry(LastArgumentRead), c.refused);
    }
}

std::size_t no_conversion(const char16_t*, std::size_t, char*, std::size_t) { return 0; }

TEST_F(CarriedArguments, ALineThatDoesNotConvertIsNoLine) {
    PlatformOverride from_wide(&Platform::from_wide, no_conversion);
    fake.wide = u"glyphform ball.raw";
    // Starts with other text, so that the last check shows the line being emptied and not merely
    // left empty.
    Text line("old");
    EXPECT_FALSE(carry_command_line(line));
    // No UTF-16 line counts as success with an empty result, unlike a line that fails to convert;
    // prepare_process refuses to start only on the latter.
    fake.wide_missing = true;
    EXPECT_TRUE(carry_command_line(line));
    EXPECT_EQ(line.view(), "");
}

// POSIX hands the program bytes and has no UTF-16 line to compare with.
TEST_F(CarriedArguments, WithoutAUtf16LineNothingIsRefused) {
    fake.wide_missing = true;
    // The same narrow line is refused above when U+0080 was typed; a question mark alone proves no
    // loss.
    fake.narrow = "glyphform ?.raw";
    EXPECT_EQ(first_argument_the_code_page_cannot_carry(LastArgumentRead), 0);
}

}  // namespace
