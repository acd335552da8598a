// Splitting a raw command line into the whole argument string and single
// arguments, and composing one from an argument vector.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "converter/converter.h"
#include "runtime/command_line.h"
#include "runtime/platform.h"
#include "runtime/argument_refusal.h"
#include "runtime/composed_command_line.h"
#include "support/child_process.h"
#include "support/platform_override.h"

namespace {

// Q is a double quote, _ a blank, T a tab, R a carriage return.
std::string spell(std::string written) {
    for (char& c : written) {
        if (c == 'Q') c = '"';
        else if (c == '_') c = ' ';
        else if (c == 'T') c = '\t';
        else if (c == 'R') c = '\r';
    }
    return written;
}

struct SplitCase {
    const char* line;
    const char* whole;  // index -1
    std::vector<const char*> arguments;  // indices 0, 1, 2, 3
};

const SplitCase SplitCases[] = {
    {"prog.exe_a.raw", "a.raw", {"prog.exe", "a.raw", "", ""}},
    {"prog.exe_a.raw_-o_out.txt", "a.raw_-o_out.txt", {"prog.exe", "a.raw", "-o", "out.txt"}},
    {"prog.exe__a.raw___-o_out.txt_", "_a.raw___-o_out.txt_", {"prog.exe", "a.raw", "-o", "out.txt"}},
    {"prog.exe_-h_", "-h_", {"prog.exe", "-h", "", ""}},
    {"prog.exe", "", {"prog.exe", "", "", ""}},
    {"prog.exe_", "", {"prog.exe", "", "", ""}},
    {"", "", {"", "", "", ""}},
    {"___", "__", {"", "", "", ""}},
    {"QC:\\My_Tools\\prog.exeQ_a.raw_-o_x", "a.raw_-o_x", {"C:\\My_Tools\\prog.exe", "a.raw", "-o", "x"}},
    {"QC:\\Tools\\prog.exeQa.raw_b", "b", {"C:\\Tools\\prog.exe", "a.raw", "b", ""}},
    {"QC:\\My_Tools\\prog.exe_a.raw", "", {"C:\\My_Tools\\prog.exe_a.raw", "", "", ""}},
    {"QaQ_QbQ", "QbQ", {"a", "b", "", ""}},
    {"prog.exeTa.rawTb", "", {"prog.exe", "a.raw", "b", ""}},
    {"prog.exeTa.raw_b", "b", {"prog.exe", "a.raw", "b", ""}},
    {"prog.exe_Qmy_file.rawQ_-o_Qout_file.txtQ", "Qmy_file.rawQ_-o_Qout_file.txtQ",
     {"prog.exe", "my_file.raw", "-o", "out_file.txt"}},
    {"prog.exe_Qa_bQc_d", "Qa_bQc_d", {"prog.exe", "a_b", "c", "d"}},
    {"prog.exe_abQcd_efQgh_z", "abQcd_efQgh_z", {"prog.exe", "abcd_ef", "gh", "z"}},
    {"prog.exe_QQ_b", "QQ_b", {"prog.exe", "", "b", ""}},
    {"prog.exe_Qx_y", "Qx_y", {"prog.exe", "x_y", "", ""}},
    {"prog.exe_aRb_c", "aRb_c", {"prog.exe", "a", "", ""}},
    {"prog.exe_QaRbQ_c", "QaRbQ_c", {"prog.exe", "a", "", ""}},
    // A line feed and a backslash are ordinary bytes; a closing quote ends
    // its argument even with a letter right after it.
    {"p_a\nb_c\\Q_d", "a\nb_c\\Q_d", {"p", "a\nb", "c\\_d", ""}},
    {"p_QabQcd", "QabQcd", {"p", "ab", "cd", ""}},
    // Unclosed quoted program name: runs to the carriage return.
    {"Qmy_progR_x", "", {"my_prog", "", "", ""}},
};

TEST(SplitCommandLine, FollowsTheWorkedExamples) {
    for (const SplitCase& c : SplitCases) {
        const std::string line = spell(c.line);
        SCOPED_TRACE("line: " + std::string(c.line));
        EXPECT_EQ(split_command_line(line.c_str(), -1).view(), spell(c.whole));
        for (int index = 0; index < 4; ++index) {
            EXPECT_EQ(split_command_line(line.c_str(), index).view(), spell(c.arguments[index]))
                << "index " << index;
        }
        EXPECT_TRUE(split_command_line(line.c_str(), 9).empty());
    }
}

TEST(SplitCommandLine, EveryNegativeIndexIsTheWholeArgumentString) {
    const std::string line = spell("prog__-h_x_");
    for (int index : {-1, -2, -1000}) {
        EXPECT_EQ(split_command_line(line.c_str(), index).view(), spell("_-h_x_"));
    }
}

TEST(SplitCommandLine, NoLineGivesEmptyTexts) {
    for (int index : {-1, 0, 1}) EXPECT_TRUE(split_command_line(std::string_view(), index).empty());
}

// A line of `bytes`, held in storage of just its length, so that a read past
// its end is one past the storage, which the sanitizer build catches.
class ExactLine {
public:
    explicit ExactLine(const std::string& bytes) : bytes_(new char[bytes.size()]), size_(bytes.size()) {
        bytes.copy(bytes_.get(), size_);
    }
    std::string_view view() const { return {bytes_.get(), size_}; }

private:
    std::unique_ptr<char[]> bytes_;
    std::size_t size_;
};

// The bytes are searched many at a time: every byte below the double quote
// may have a role and is looked at, and the last ones of a line are read
// apart. Each such byte, at every place in the first blocks, near the end
// and far from it, splits as it does anywhere.
constexpr std::size_t Distances[] = {1, 2, 3, 7, 8, 9, 15, 16, 17, 31, 63, 64, 65, 130};

TEST(SplitCommandLine, ARoleByteAnywhereInALongLineSplitsAlike) {
    struct RoleCase {
        char byte;
        bool quoted;  // inside a stretch opened before the letters
        // What arguments 1 and 2 are, for the letters before and after it.
        std::string (*first)(const std::string& before, const std::string& after);
        std::string (*second)(const std::string& before, const std::string& after);
    };
    const auto before = [](const std::string& b, const std::string&) { return b; };
    const auto after = [](const std::string&, const std::string& a) { return a; };
    const auto none = [](const std::string&, const std::string&) { return std::string(); };
    const auto joined = [](const std::string& b, const std::string& a) { return b + a; };
    const RoleCase cases[] = {
        {' ', false, before, after},  {'\t', false, before, after}, {'\r', false, before, none},
        {'"', false, joined, none},   {'"', true, before, after},   {'\r', true, before, none},
    };
    for (const RoleCase& c : cases) {
        for (std::size_t letters = 1; letters <= 80; ++letters) {
            for (const std::size_t rest : Distances) {
                const std::string first(letters, 'a'), last(rest, 'b');
                const std::string opening = c.quoted ? "\"" : "";
                const std::string written = "p " + opening + first + c.byte + last;
                SCOPED_TRACE(testing::Message() << "byte " << int(c.byte) << (c.quoted ? ", quoted" : "") << ", after "
                                                << letters << ", before " << rest);
                const ExactLine line(written);
                EXPECT_EQ(split_command_line(line.view(), -1).view(), written.substr(2));
                EXPECT_EQ(split_command_line(line.view(), 1).view(), c.first(first, last));
                EXPECT_EQ(split_command_line(line.view(), 2).view(), c.second(first, last));
            }
        }
    }
}

// The bytes below the double quote that have no role, and a separator in a
// quoted stretch, are bytes of the argument wherever they stand.
TEST(SplitCommandLine, AnOrdinaryByteBelowTheQuoteStaysInALongArgument) {
    for (const char byte : {'\x01', '\n', '\x1f', '!', '\t', ' '}) {
        const bool quoted = byte == '\t' || byte == ' ';
        for (std::size_t letters = 0; letters <= 80; ++letters) {
            for (const std::size_t rest : Distances) {
                const std::string argument = std::string(letters, 'a') + byte + std::string(rest, 'b');
                const std::string written = quoted ? "p \"" + argument + "\" z" : "p " + argument + " z";
                SCOPED_TRACE(testing::Message() << "byte " << int(byte) << ", after " << letters << ", before " << rest);
                const ExactLine line(written);
                EXPECT_EQ(split_command_line(line.view(), 1).view(), argument);
                EXPECT_EQ(split_command_line(line.view(), 2).view(), "z");
            }
        }
    }
}

std::string_view fixed_line() { return "prog a.raw -o out"; }
std::string_view no_line() { return {}; }

TEST(ArgumentText, ReadsThePlatformLineOnEveryCall) {
    {
        PlatformOverride line(&Platform::command_line, fixed_line);
        EXPECT_EQ(argument_text(-1).view(), "a.raw -o out");
        EXPECT_EQ(argument_text(3).view(), "out");
        EXPECT_EQ(argument_text(3).view(), "out");
    }
    PlatformOverride line(&Platform::command_line, no_line);
    EXPECT_TRUE(argument_text(-1).empty());
    EXPECT_TRUE(argument_text(0).empty());
}

// This test program never hands its arguments to the platform layer.
TEST(ArgumentText, NoLineBeforeTheArgumentsAreKept) {
    EXPECT_TRUE(platform.command_line().empty());
    EXPECT_TRUE(argument_text(0).empty());
}

// Argument 1 is too long to be held without storage; argument 2 is not.
std::string_view line_with_a_long_argument() {
    static const std::string line = "prog " + std::string(Text::InlineCapacity + 1, 'a') + " -o";
    return line;
}

TEST(ArgumentText, NoStorageGivesTheEmptyTextForALongOne) {
    PlatformOverride line(&Platform::command_line, line_with_a_long_argument);
    PlatformOverride storage(&Platform::allocate, no_storage);
    EXPECT_TRUE(argument_text(-1).empty());
    EXPECT_TRUE(argument_text(1).empty());
    EXPECT_EQ(argument_text(2).view(), "-o");
}

// The argument vector of a POSIX process, composed into one command line.
// Words are written in the spelling of `spell`.
struct VectorCase {
    std::vector<const char*> words;
    const char* line;  // the composed line; null: the vector is refused
    int refused;       // the number of the refused argument, 0 if none
};

const VectorCase VectorCases[] = {
    {{}, "", 0},
    {{"glyphform"}, "QglyphformQ", 0},
    {{""}, "QQ", 0},
    {{"glyphform", "-h"}, "QglyphformQ_-h", 0},
    {{"glyphform", "-h_"}, "QglyphformQ_Q-h_Q", 0},
    {{"glyphform", ""}, "QglyphformQ_QQ", 0},
    {{"glyphform", "aTb", "c"}, "QglyphformQ_QaTbQ_c", 0},
    {{"/opt/my_tools/glyphform", "ball.raw", "-o", "out"}, "Q/opt/my_tools/glyphformQ_ball.raw_-o_out", 0},
    // A backslash and a line feed are ordinary bytes, also at a quote.
    {{"glyphform", "a\\", "b\nc", "d_\\"}, "QglyphformQ_a\\_b\nc_Qd_\\Q", 0},
    // The program's path loses what cannot be carried and keeps the rest.
    {{"./qQdir/glyphform", "ball.raw"}, "Q./qdir/glyphformQ_ball.raw", 0},
    {{"QR_Q", "x"}, "Q_Q_x", 0},
    {{"aQ_-oQ_b", "in.raw"}, "Qa_-o_bQ_in.raw", 0},
    // An argument the program reads with a double quote or a carriage
    // return has no line.
    {{"glyphform", "in.raw", "-o", "aQb"}, nullptr, 3},
    {{"glyphform", "xR.raw", "-o", "yQ"}, nullptr, 1},
    {{"glyphform", "QQ"}, nullptr, 1},
    {{"glyphform", "R"}, nullptr, 1},
    // A word after the third is never read: it goes into the line as it is
    // and cannot reach the three before it.
    {{"glyphform", "in.raw", "-o", "out", "extraQ", "R"}, "QglyphformQ_in.raw_-o_out_extraQ_R", 0},
    {{"glyphform", "", "", "", "Q_"}, "QglyphformQ_QQ_QQ_QQ_QQ_Q", 0},
};

// Which argument's quoted stretch closes inside a word, the word as it was
// typed, and none past the last argument asked about.
TEST(SplitCommandLine, FindsAQuoteThatClosesInsideAWord) {
    struct Case {
        const char16_t* line;
        std::int32_t refused;
        std::u16string typed;  // the refused word
    };
    const Case cases[] = {
        {u"g a.raw -o \"gen\"\\ball.asm", 3, u"\"gen\"\\ball.asm"},
        {u"g a.raw -o out\" \"dir\\x.out", 3, u"out\" \"dir\\x.out"},
        {u"g \"a.raw\"x -o y", 1, u"\"a.raw\"x"},
        {u"g a.raw -o \"out dir\"\\ball.asm z", 3, u"\"out dir\"\\ball.asm"},
        {u"g a.raw -o out\"x y\"", 0, u""},
        {u"g a.raw -o \"out dir\"\t\"x\"", 0, u""},
        {u"g \"a.raw\" -o \"x\"", 0, u""},
        {u"g a.raw b c \"d\"e", 0, u""},
        {u"g \"a.raw", 0, u""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.refused);
        EXPECT_EQ(first_quote_closing_inside_a_word(c.line, 3), c.refused);
        if (c.refused != 0) {
            EXPECT_EQ(typed_word(c.line, c.refused), std::u16string_view(c.typed));
        }
    }
    EXPECT_EQ(first_quote_closing_inside_a_word(nullptr, 3), 0);
}

TEST(ArgumentVectorLine, IsComposedOrRefusedAsTheTableSays) {
    for (const VectorCase& c : VectorCases) {
        std::vector<std::string> spelled;
        for (const char* word : c.words) spelled.push_back(spell(word));
        std::vector<const char*> words;
        for (const std::string& word : spelled) words.push_back(word.c_str());
        const int count = static_cast<int>(words.size());
        SCOPED_TRACE(c.line != nullptr ? std::string("line: ") + c.line : "refused " + std::to_string(c.refused));
        const ComposedLine composed = compose_command_line(count, words.data());
        EXPECT_EQ(first_argument_no_line_carries(composed, LastArgumentRead), c.refused);
        if (c.line != nullptr) {
            const std::string line(composed.line.view());
            EXPECT_EQ(line, spell(c.line));
            // What the program reads comes back whatever follows it.
            for (int number = 1; number < count && number <= 3; ++number) {
                EXPECT_EQ(split_command_line(line.c_str(), number).view(), words[number]) << number;
            }
        }
    }
}

// A word of a vector, and whether a command line can carry it: one without
// a double quote or a carriage return.
struct Word {
    std::string text;
    bool carried;
};

// Every word of up to two bytes, each byte one that matters to the
// splitting rules, with what a line can carry of it known from the bytes it
// is made of.
std::vector<Word> short_words() {
    const std::string carried = spell("a_T\n\\"), uncarried = spell("QR");
    std::vector<Word> words = {{"", true}};
    for (char first : carried) {
        words.push_back({std::string(1, first), true});
        for (char second : carried) words.push_back({std::string{first, second}, true});
        for (char second : uncarried) {
            words.push_back({std::string{first, second}, false});
            words.push_back({std::string{second, first}, false});
        }
    }
    for (char first : uncarried) {
        words.push_back({std::string(1, first), false});
        for (char second : uncarried) words.push_back({std::string{first, second}, false});
    }
    return words;
}

// Every vector of one or two such words after each of a few program paths:
// one the line can carry splits back word for word, and the path comes back
// without the bytes it cannot carry; any other is refused at its first word
// that cannot be carried.
TEST(ArgumentVectorLine, EveryAcceptedVectorSplitsBackUnchanged) {
    struct ProgramPath {
        std::string given;
        std::string comes_back;
    };
    const ProgramPath paths[] = {
        {"glyphform", "glyphform"},
        {"", ""},
        {spell("/my_tools/glyphform"), spell("/my_tools/glyphform")},
        {spell("./qQd_irR/gTf"), spell("./qd_ir/gTf")},
        {spell("QQ_-h"), spell("_-h")},
    };
    const std::vector<Word> words = short_words();
    struct Vector {
        std::vector<std::string> words;
        const ProgramPath* path;
        int refused;
    };
    std::vector<Vector> vectors;
    for (const ProgramPath& path : paths) {
        for (const Word& first : words) {
            vectors.push_back({{path.given, first.text}, &path, first.carried ? 0 : 1});
            for (const Word& second : words) {
                vectors.push_back({{path.given, first.text, second.text}, &path,
                                   !first.carried ? 1 : second.carried ? 0 : 2});
            }
        }
    }
    for (const Vector& vector : vectors) {
        std::vector<const char*> argv;
        for (const std::string& word : vector.words) argv.push_back(word.c_str());
        SCOPED_TRACE("vector " + typed(vector.words));
        const int count = static_cast<int>(argv.size());
        const ComposedLine composed = compose_command_line(count, argv.data());
        ASSERT_EQ(first_argument_no_line_carries(composed, LastArgumentRead), vector.refused);
        if (vector.refused != 0) continue;

        const std::string line(composed.line.view());
        const std::string& path = vector.path->comes_back;
        EXPECT_EQ(split_command_line(line.c_str(), 0).view(), path);
        for (int number = 1; number < count; ++number) {
            EXPECT_EQ(split_command_line(line.c_str(), number).view(), vector.words[number]) << number;
        }
        EXPECT_TRUE(split_command_line(line.c_str(), count).empty());
        // The whole argument string is all that follows the quoted path and a blank.
        EXPECT_EQ(split_command_line(line.c_str(), -1).view(), line.substr(path.size() + 3));
    }
}

TEST(ArgumentVectorLine, TheRefusalNamesTheArgumentOnOneLine) {
    EXPECT_EQ(uncarried_argument_line(3, "a\"b", NoLineCarriesReason).view(),
              "glyphform: cannot take argument 3, \"a\\\"b\": it holds a double quote or a carriage return\n");
    EXPECT_EQ(uncarried_argument_line(12, "x\r\n\t\\\x01\x7f\xc3\xa9\"", NoLineCarriesReason).view(),
              "glyphform: cannot take argument 12, \"x\\r\\n\\t\\\\\\x01\\x7f\xc3\xa9\\\"\": "
              "it holds a double quote or a carriage return\n");
}

}  // namespace
