// Whole runs on file names in many scripts: each name converts into its own
// file, and no file with a look-alike name is ever read or written.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/child_process.h"
#include "support/files.h"
#include "support/program_texts.h"
#include "support/utf8_paths.h"

namespace fs = std::filesystem;

namespace {

const std::string Sprite = "\x3c\x7e\xff\x18\x00\x81";
const std::string OtherSprite = "\x01\x02\x03";

void put_files(const ScratchDirectory& folder, const Files& files) {
    for (const auto& [name, bytes] : files) write_file(folder / utf8_path(name), bytes);
}

struct NamedRun {
    std::vector<std::string> arguments;
    std::string input;   // the file the run must read
    std::string output;  // the file it must write
    Files beside = {};   // other files in the folder, which keep their bytes
};

// Ł, ź and ｂ have look-alikes in the ANSI code pages (L, z, b); a name
// swapped for its look-alike would read or write the other file.
const Files LookAlikes = {{"Lódz.raw", OtherSprite}, {"Lódz.txt", "keep"},
                          {"abc.raw", OtherSprite}, {"abc.txt", "keep"}};

// Each name converts into its own file, also beside a look-alike that is
// neither read nor written.
TEST(FileNames, EveryScriptConvertsIntoItsOwnFile) {
    const NamedRun runs[] = {
        {{"спрайт.raw"}, "спрайт.raw", "спрайт.raw.out"},
        {{"ball.raw", "-o", "выход.txt"}, "ball.raw", "выход.txt"},
        {{"スプライト.raw", "-o", "出力.asm"}, "スプライト.raw", "出力.asm"},
        {{"🎮.raw"}, "🎮.raw", "🎮.raw.out"},
        {{"ball.raw", "-o", "🎮.asm"}, "ball.raw", "🎮.asm"},
        {{"my файл.raw", "-o", "my выход.txt"}, "my файл.raw", "my выход.txt"},
        {{"ball.raw", "-o", "ａｂｃ.txt"}, "ball.raw", "ａｂｃ.txt"},
        {{"Łódź.raw", "-o", "Łódź.txt"}, "Łódź.raw", "Łódź.txt"},
        {{"café.raw"}, "café.raw", "café.raw.out"},
        {{"Łódź.raw"}, "Łódź.raw", "Łódź.raw.out", LookAlikes},
        {{"Łódź.raw", "-o", "Łódź.txt"}, "Łódź.raw", "Łódź.txt", LookAlikes},
        {{"ａｂｃ.raw", "-o", "ａｂｃ.txt"}, "ａｂｃ.raw", "ａｂｃ.txt", LookAlikes},
    };
    for (const NamedRun& r : runs) {
        SCOPED_TRACE("arguments " + typed(r.arguments) + (r.beside.empty() ? "" : " beside look-alikes"));
        ScratchDirectory folder;
        put_files(folder, r.beside);
        put_files(folder, {{r.input, Sprite}});
        const ProcessResult run = run_program(GLYPHFORM_PROGRAM, r.arguments, folder.path());
        EXPECT_EQ(run.output, Banner + converting_line(r.arguments[0]) + Done);
        EXPECT_EQ(run.error, "");
        EXPECT_EQ(run.exit_code, 0);
        Files expected = r.beside;
        expected[r.input] = Sprite;
        expected[r.output] = sprite_source(Sprite);
        EXPECT_EQ(files_below(folder.path()), expected);
    }
}

// The longest name the file system takes: 255 bytes of UTF-8 in 85
// Japanese letters (NTFS would take 255 of them, 765 bytes).
TEST(FileNames, TheLongestNameIsFoundAndRead) {
    std::string longest;
    for (int i = 0; i < 17; ++i) longest += "スプライト";
    ASSERT_EQ(longest.size(), 255u);
    ScratchDirectory folder;
    put_files(folder, {{longest, Sprite}});
    const ProcessResult run = run_program(GLYPHFORM_PROGRAM, {longest, "-o", "out.asm"}, folder.path());
    EXPECT_EQ(run.output, Banner + converting_line(longest) + Done);
    EXPECT_EQ(run.exit_code, 0);
    EXPECT_EQ(files_below(folder.path()), (Files{{longest, Sprite}, {"out.asm", sprite_source(Sprite)}}));
}

// A missing name is "Bad filename!", also when a look-alike exists or a
// file whose name has as many characters, which a name whose letters became
// wildcards would match.
TEST(FileNames, AMissingNameIsBadBesideALookAlikeOrASameLengthName) {
    const char* const missing[] = {"абвгде.raw", "Łódź.raw", "ａｂｃ.raw", "スプライト.raw", "🎮.raw"};
    const Files present = {{"xxxxxx.raw", Sprite}, {"Lódz.raw", Sprite}, {"abc.raw", Sprite},
                           {"yyyyy.raw", Sprite}, {"zz.raw", Sprite}, {"q.raw", Sprite}};
    for (const char* name : missing) {
        SCOPED_TRACE(name);
        ScratchDirectory folder;
        put_files(folder, present);
        const ProcessResult run = run_program(GLYPHFORM_PROGRAM, {name}, folder.path());
        EXPECT_EQ(run.output, Banner + BadFilename);
        EXPECT_EQ(run.exit_code, 1);
        EXPECT_EQ(files_below(folder.path()), present);
    }
}

#ifdef _WIN32
struct RefusedRun {
    std::wstring command_line;
    std::string error;  // the one line on standard error
};

// Standard error is a text stream: its line end is CR LF.
const std::string Utf8Reason = "\": code page 65001 cannot carry all of its characters\r\n";
const std::string AnsiReason = "\": code page 1252 cannot carry all of its characters\r\n";

// Runs each line in a folder holding `files` and expects the refusal: no
// output, status 1, and every file as it was.
void expect_refusals(const std::filesystem::path& program, const std::vector<RefusedRun>& runs,
                     const Files& files) {
    for (const RefusedRun& r : runs) {
        SCOPED_TRACE(r.error);
        ScratchDirectory folder;
        put_files(folder, files);
        const ProcessResult run = run_wide_command_line(program, r.command_line, folder.path());
        EXPECT_EQ(run.output, "");
        EXPECT_EQ(run.error, r.error);
        EXPECT_EQ(run.exit_code, 1);
        EXPECT_EQ(files_below(folder.path()), files);
    }
}

// NTFS takes names that are no UTF-16 text: a lone surrogate, which UTF-8
// turns into the replacement character. No narrow command line carries one,
// so these start with CreateProcessW. The folder holds the file that the
// replacement character names and one that a question mark would match.
TEST(FileNames, ALoneSurrogateIsRefused) {
    const Files files = {{"ball.raw", Sprite}, {"\xef\xbf\xbd.raw", OtherSprite}, {"x.raw", OtherSprite},
                         {"\xef\xbf\xbd.txt", "keep"}};
    expect_refusals(GLYPHFORM_PROGRAM,
                    {{L"glyphform \xd800.raw", "glyphform: cannot take argument 1, \"\\ud800.raw" + Utf8Reason},
                     {L"glyphform \"my \xdfff.raw\" -o out.txt",
                      "glyphform: cannot take argument 1, \"my \\udfff.raw" + Utf8Reason},
                     {L"glyphform ball.raw -o \xdc00.txt",
                      "glyphform: cannot take argument 3, \"\\udc00.txt" + Utf8Reason},
                     // The quote parts the two halves in the line, where each is
                     // a lone surrogate, and the argument joins them again.
                     {L"glyphform \xd83c\"\xdfae.raw\"",
                      "glyphform: cannot take argument 1, \"\\U0001f3ae.raw" + Utf8Reason},
                     {L"glyphform \xdc00\xdc00.raw",
                      "glyphform: cannot take argument 1, \"\\udc00\\udc00.raw" + Utf8Reason},
                     {L"glyphform \x0080\xd800.raw",
                      "glyphform: cannot take argument 1, \"\\u0080\\ud800.raw" + Utf8Reason}},
                    files);
}

// A line whose UTF-8 form is longer than 64 KiB, made long by a word after
// the third. The system's narrow line may come cut: wine's keeps only its
// length beyond the 64 KiB, which may end it inside argument 1 or 3.
TEST(FileNames, ALongLineConvertsWhateverItsLength) {
    const std::wstring arguments = L"glyphform ball.raw -o out.asm ";  // 30 bytes
    for (const std::size_t beyond : {12u, 25u, 500u}) {
        SCOPED_TRACE(beyond);
        const std::size_t word_bytes = 65536 + beyond - arguments.size();
        // Three bytes each in UTF-8, and one byte for each letter x.
        const std::wstring far_word = std::wstring(word_bytes % 3, L'x') + std::wstring(word_bytes / 3, L'\x3042');
        ScratchDirectory folder;
        put_files(folder, {{"ball.raw", Sprite}});
        const ProcessResult run = run_wide_command_line(GLYPHFORM_PROGRAM, arguments + far_word, folder.path());
        EXPECT_EQ(run.output, Banner + converting_line("ball.raw") + "Done!\n");
        EXPECT_EQ(run.error, "");
        EXPECT_EQ(run.exit_code, 0);
        EXPECT_EQ(files_below(folder.path()), (Files{{"ball.raw", Sprite}, {"out.asm", sprite_source(Sprite)}}));
    }
}

TEST(FileNames, WordsAfterTheThirdAreNeverRefused) {
    ScratchDirectory folder;
    put_files(folder, {{"ball.raw", Sprite}});
    const ProcessResult run =
        run_wide_command_line(GLYPHFORM_PROGRAM, L"glyphform ball.raw -o out.asm \xd800", folder.path());
    EXPECT_EQ(run.output, Banner + converting_line("ball.raw") + Done);
    EXPECT_EQ(run.exit_code, 0);
    EXPECT_EQ(files_below(folder.path()), (Files{{"ball.raw", Sprite}, {"out.asm", sprite_source(Sprite)}}));
}

// A Windows older than 10 version 1903 ignores the UTF-8 setting and keeps
// its ANSI code page, 1252 under wine: what it carries converts, every other
// name is refused and its look-alike is left alone.
TEST(FileNamesOnAnOlderWindows, ConvertWhatTheAnsiCodePageCarries) {
    const NamedRun runs[] = {
        {{"café.raw"}, "café.raw", "café.raw.out"},
        {{"ball.raw", "-o", "naïve façade.txt"}, "ball.raw", "naïve façade.txt"},
    };
    for (const NamedRun& r : runs) {
        SCOPED_TRACE("arguments " + typed(r.arguments));
        ScratchDirectory folder;
        put_files(folder, {{r.input, Sprite}});
        const ProcessResult run = run_program(SYSTEM_CODE_PAGE_PROGRAM, r.arguments, folder.path());
        // The console lines are bytes in that code page.
        EXPECT_EQ(run.output, Banner + converting_line(r.arguments[0] == "café.raw" ? "caf\xe9.raw" : "ball.raw") +
                                  Done);
        EXPECT_EQ(run.exit_code, 0);
        EXPECT_EQ(files_below(folder.path()), (Files{{r.input, Sprite}, {r.output, sprite_source(Sprite)}}));
    }
}

TEST(FileNamesOnAnOlderWindows, RefuseWhatItCannotCarry) {
    const Files files = {{"спрайт.raw", Sprite}, {"Łódź.raw", Sprite}, {"Lódz.raw", OtherSprite},
                         {"Lódz.txt", "keep"}, {"ball.raw", Sprite}, {"abc.txt", "keep"},
                         {"xxxxxx.raw", OtherSprite}};
    expect_refusals(
        SYSTEM_CODE_PAGE_PROGRAM,
        {{L"glyphform спрайт.raw",
          "glyphform: cannot take argument 1, \"\\u0441\\u043f\\u0440\\u0430\\u0439\\u0442.raw" + AnsiReason},
         {L"glyphform Łódź.raw", "glyphform: cannot take argument 1, \"\\u0141\\u00f3d\\u017a.raw" + AnsiReason},
         {L"glyphform ball.raw -o Łódź.txt",
          "glyphform: cannot take argument 3, \"\\u0141\\u00f3d\\u017a.txt" + AnsiReason},
         {L"glyphform ball.raw -o 出力.asm", "glyphform: cannot take argument 3, \"\\u51fa\\u529b.asm" + AnsiReason},
         {L"glyphform ball.raw -o ａｂｃ.txt",
          "glyphform: cannot take argument 3, \"\\uff41\\uff42\\uff43.txt" + AnsiReason},
         {L"glyphform абвгде.raw",
          "glyphform: cannot take argument 1, \"\\u0430\\u0431\\u0432\\u0433\\u0434\\u0435.raw" + AnsiReason}},
        files);
}

// A program installed under a name the code page lacks still runs there,
// started by its whole path.
TEST(FileNamesOnAnOlderWindows, TheProgramsOwnPathIsNeverRefused) {
    ScratchDirectory folder, programs;
    const std::filesystem::path installed = programs / utf8_path("Łukasz") / "glyphform.exe";
    std::filesystem::create_directory(installed.parent_path());
    std::filesystem::copy_file(SYSTEM_CODE_PAGE_PROGRAM, installed);
    put_files(folder, {{"ball.raw", Sprite}});
    const ProcessResult run =
        run_wide_command_line(installed, L"\"" + installed.wstring() + L"\" ball.raw -o out.asm", folder.path());
    EXPECT_EQ(run.output, Banner + converting_line("ball.raw") + Done);
    EXPECT_EQ(run.exit_code, 0);
    EXPECT_EQ(files_below(folder.path()), (Files{{"ball.raw", Sprite}, {"out.asm", sprite_source(Sprite)}}));
}

// Code page 1252 has no full-width quote (U+FF02), no modifier double prime
// (U+02BA) and no ideographic space (U+3000); the look-alikes of the
// system's narrow line are a double quote and a blank. A program in such a
// folder, started by its path in quotes or without, reads its arguments as
// typed. wine gives the test programs code page 1252 under the C.UTF-8
// locale that the tests run in.
TEST(FileNamesOnAnOlderWindows, AFolderWithAQuoteOrABlankLookAlikeShiftsNoArgument) {
    struct Start {
        const char* what;
        std::wstring arguments;
        std::string output;
        Files files_after;
    };
    const Start starts[] = {
        {"a conversion", L" ball.raw -o out.asm", Banner + converting_line("ball.raw") + "Done!\n",
         {{"ball.raw", Sprite}, {"out.asm", sprite_source(Sprite)}}},
        {"the usage text", L" -h", Banner + Usage, {{"ball.raw", Sprite}}},
    };
    for (const char* folder_name : {"q\xef\xbc\x82", "ab\xca\xba" "cd", "tools\xe3\x80\x80x"}) {
        for (const bool quoted : {true, false}) {
            for (const Start& start : starts) {
                SCOPED_TRACE(std::string(folder_name) + (quoted ? ", quoted, " : ", bare, ") + start.what);
                ScratchDirectory folder;
                const std::filesystem::path program = utf8_path(folder_name) / "glyphform.exe";
                std::filesystem::create_directory(folder / program.parent_path());
                std::filesystem::copy_file(SYSTEM_CODE_PAGE_PROGRAM, folder / program);
                put_files(folder, {{"ball.raw", Sprite}});
                // Relative to the folder the program runs in, whose own name
                // may hold blanks.
                const std::wstring path = program.wstring();
                const std::wstring line = (quoted ? L"\"" + path + L"\"" : path) + start.arguments;
                const ProcessResult run = run_wide_command_line(folder / program, line, folder.path());
                EXPECT_EQ(run.output, start.output);
                EXPECT_EQ(run.error, "");
                EXPECT_EQ(run.exit_code, 0);
                std::filesystem::remove(folder / program);
                std::filesystem::remove(folder / program.parent_path());
                EXPECT_EQ(files_below(folder.path()), start.files_after);
            }
        }
    }
}
#endif

}  // namespace
