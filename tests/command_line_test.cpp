// Splitting a raw command line into the whole argument string and single
// arguments, and composing one from an argument vector.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "runtime/command_line.h"
#include "runtime/platform.h"
#include "runtime/posix_command_line.h"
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
    for (int index : {-1, 0, 1}) EXPECT_TRUE(split_command_line(nullptr, index).empty());
}

const char* fixed_line() { return "prog a.raw -o out"; }
const char* no_line() { return nullptr; }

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

#ifndef _WIN32
// This test program never hands its arguments to the platform layer.
TEST(ArgumentText, NoLineBeforeTheArgumentsAreKept) {
    EXPECT_EQ(platform.command_line(), nullptr);
    EXPECT_TRUE(argument_text(0).empty());
}
#endif

void* no_storage(std::size_t) { return nullptr; }

TEST(ArgumentText, NoStorageGivesTheEmptyText) {
    PlatformOverride line(&Platform::command_line, fixed_line);
    PlatformOverride storage(&Platform::allocate, no_storage);
    EXPECT_TRUE(argument_text(-1).empty());
    EXPECT_TRUE(argument_text(1).empty());
}

struct ComposeCase {
    std::vector<const char*> words;
    const char* line;
};

TEST(ComposeCommandLine, QuotesOnlyEmptyWordsAndWordsWithBlanksOrTabs) {
    const ComposeCase cases[] = {
        {{"glyphform"}, "glyphform"},
        {{"glyphform", "-h"}, "glyphform -h"},
        {{"glyphform", "-h "}, "glyphform \"-h \""},
        {{"glyphform", ""}, "glyphform \"\""},
        {{"glyphform", "a\tb", "c"}, "glyphform \"a\tb\" c"},
        {{"/opt/my tools/glyphform", "ball.raw", "-o", "out"}, "\"/opt/my tools/glyphform\" ball.raw -o out"},
    };
    for (const ComposeCase& c : cases) {
        EXPECT_EQ(compose_command_line(static_cast<int>(c.words.size()), c.words.data()), c.line);
    }
}

TEST(ComposeCommandLine, SplitsBackIntoTheSameWords) {
    const std::vector<const char*> words = {"glyphform", "my ball.raw", "", "x\ty", "-o"};
    const std::string line = compose_command_line(static_cast<int>(words.size()), words.data());
    for (std::size_t i = 0; i < words.size(); ++i) {
        EXPECT_EQ(split_command_line(line.c_str(), static_cast<int>(i)).view(), words[i]);
    }
}

}  // namespace
