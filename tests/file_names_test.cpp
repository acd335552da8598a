// Whole runs on file names in many scripts: each name converts into its own
// file, and no file with a look-alike name is ever read or written.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "support/child_process.h"
#include "support/program_texts.h"
#include "support/utf8_paths.h"

namespace fs = std::filesystem;

namespace {

using Files = std::map<std::string, std::string>;

const std::string Sprite = "\x3c\x7e\xff\x18\x00\x81";
const std::string OtherSprite = "\x01\x02\x03";

// Every file of `folder` by its UTF-8 name, with its bytes.
Files files_in(const ScratchDirectory& folder) {
    Files files;
    for (const auto& entry : fs::directory_iterator(folder.path())) {
        files[utf8_text(entry.path().filename())] = read_file(entry.path());
    }
    return files;
}

void put_files(const ScratchDirectory& folder, const Files& files) {
    for (const auto& [name, bytes] : files) write_file(folder / utf8_path(name), bytes);
}

std::string typed(const std::vector<std::string>& arguments) {
    std::string line;
    for (const std::string& word : arguments) line += "[" + word + "]";
    return line;
}

struct NamedRun {
    std::vector<std::string> arguments;
    std::string input;   // the file the run must read
    std::string output;  // the file it must write
};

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
    };
    for (const NamedRun& r : runs) {
        SCOPED_TRACE("arguments " + typed(r.arguments));
        ScratchDirectory folder;
        put_files(folder, {{r.input, Sprite}});
        const ProcessResult run = run_program(GLYPHFORM_PROGRAM, r.arguments, folder.path());
        EXPECT_EQ(run.output, Banner + converting_line(r.arguments[0]) + "Done!\n");
        EXPECT_EQ(run.error, "");
        EXPECT_EQ(run.exit_code, 0);
        EXPECT_EQ(files_in(folder), (Files{{r.input, Sprite}, {r.output, sprite_source(Sprite)}}));
    }
}

// Ł, ź and ｂ have look-alikes in the ANSI code pages (L, z, b); a name
// swapped for its look-alike would read or write the other file.
TEST(FileNames, ALookAlikeBesideTheNameIsNeitherReadNorWritten) {
    const NamedRun runs[] = {
        {{"Łódź.raw"}, "Łódź.raw", "Łódź.raw.out"},
        {{"Łódź.raw", "-o", "Łódź.txt"}, "Łódź.raw", "Łódź.txt"},
        {{"ａｂｃ.raw", "-o", "ａｂｃ.txt"}, "ａｂｃ.raw", "ａｂｃ.txt"},
    };
    const Files look_alikes = {{"Lódz.raw", OtherSprite}, {"Lódz.txt", "keep"},
                               {"abc.raw", OtherSprite}, {"abc.txt", "keep"}};
    for (const NamedRun& r : runs) {
        SCOPED_TRACE("arguments " + typed(r.arguments));
        ScratchDirectory folder;
        put_files(folder, look_alikes);
        put_files(folder, {{r.input, Sprite}});
        const ProcessResult run = run_program(GLYPHFORM_PROGRAM, r.arguments, folder.path());
        EXPECT_EQ(run.output, Banner + converting_line(r.arguments[0]) + "Done!\n");
        EXPECT_EQ(run.exit_code, 0);
        Files expected = look_alikes;
        expected[r.input] = Sprite;
        expected[r.output] = sprite_source(Sprite);
        EXPECT_EQ(files_in(folder), expected);
    }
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
        EXPECT_EQ(files_in(folder), present);
    }
}

}  // namespace
