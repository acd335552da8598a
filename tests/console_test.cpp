// Console output through a faked platform: raw bytes, the write loop, and the
// wrap guard on the console's one critical row.
#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

#include "runtime/console.h"
#include "runtime/errors.h"
#include "runtime/platform.h"
#include "runtime/runtime_start.h"
#include "support/fake_code_page.h"
#include "support/platform_override.h"

#ifdef _WIN32
#include <io.h>

#include <cstdio>

#include "support/files.h"
#else
#include <fcntl.h>
#include <poll.h>
#include <stdlib.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include "runtime/channels.h"
#include "runtime/posix/stream_table.h"
#endif

namespace {

constexpr ConsoleHandle FakeHandle = 42;
constexpr std::uint32_t WrapBit = 0x0002;
constexpr std::uint32_t InitialMode = 0x0003;

// What the fake console has seen, in order.
struct FakeConsole {
    std::string bytes;                // everything written, characters as UTF-8
    std::vector<std::string> writes;  // one entry per write call, either kind
    std::vector<std::u16string> character_writes;  // one per write_console_wide call
    std::u16string shown;                          // every unit written
    int byte_writes = 0;                           // write_console calls
    std::vector<std::uint32_t> mode_during_write;
    std::vector<ScreenBufferInfo> screen_at_write;
    std::vector<std::uint32_t> modes_set;
    int mode_reads = 0;
    int largest_size_reads = 0;
    std::uint32_t mode = InitialMode;
    bool is_console = false;
    ScreenBufferInfo screen{80, 0, 0};
    int largest_rows = 50;
    std::uint32_t accept_at_most = 0xffffffff;  // bytes one write takes
    int fail_from_write = -1;                  // index of the first failing write
    bool get_mode_fails = false;
    bool set_mode_fails = false;
    FileKind output_file = FileKind::Other;  // what standard output stands on
};

FakeConsole fake;

FileLook fake_identify(Stream*) { return {true, {fake.output_file, 1, 1}, {}}; }

// UTF-16 as UTF-8, so that what a console window was given compares with
// the texts of the tests.
std::string utf8_of(std::u16string_view units) {
    std::string bytes;
    for (std::size_t at = 0; at < units.size(); ++at) {
        char32_t point = units[at];
        if (point >= 0xd800 && point < 0xdc00 && at + 1 < units.size()) {
            point = 0x10000 + ((point - 0xd800) << 10) + (units[++at] - 0xdc00);
        } else if (point >= 0xd800 && point < 0xe000) {
            bytes += "<lone>";
            continue;
        }
        if (point < 0x80) {
            bytes += static_cast<char>(point);
        } else if (point < 0x800) {
            bytes += static_cast<char>(0xc0 | point >> 6);
            bytes += static_cast<char>(0x80 | (point & 0x3f));
        } else if (point < 0x10000) {
            bytes += static_cast<char>(0xe0 | point >> 12);
            bytes += static_cast<char>(0x80 | (point >> 6 & 0x3f));
            bytes += static_cast<char>(0x80 | (point & 0x3f));
        } else {
            bytes += static_cast<char>(0xf0 | point >> 18);
            bytes += static_cast<char>(0x80 | (point >> 12 & 0x3f));
            bytes += static_cast<char>(0x80 | (point >> 6 & 0x3f));
            bytes += static_cast<char>(0x80 | (point & 0x3f));
        }
    }
    return bytes;
}

// Moves the cursor over written bytes as a console does: a byte takes the
// cursor's cell and moves it one column on; from the last column it moves to
// the first of the next row, or stays there while wrapping is off. LF goes to
// the first column of the next row, CR to the first of this one.
// A character fills one cell for each of its UTF-16 units, as in the screen
// buffer of a console window.
template <typename Unit>
void move_cursor(std::basic_string_view<Unit> written) {
    ScreenBufferInfo& screen = fake.screen;
    for (Unit byte : written) {
        if (byte == '\n') {
            screen.cursor_x = 0;
            ++screen.cursor_y;
        } else if (byte == '\r') {
            screen.cursor_x = 0;
        } else if (screen.cursor_x + 1 < screen.width) {
            ++screen.cursor_x;
        } else if ((fake.mode & WrapBit) != 0) {
            screen.cursor_x = 0;
            ++screen.cursor_y;
        }
    }
}

ConsoleHandle fake_standard_output() { return FakeHandle; }

// What both kinds of console write share: the write is recorded with the
// mode and the screen it met, fails from the index the fake names, and
// takes at most as many units as the fake accepts, moving the cursor over
// them. The number taken, or -1 for a failed write.
template <typename Unit>
long take_units(ConsoleHandle handle, std::basic_string_view<Unit> given, std::string written_as) {
    EXPECT_EQ(handle, FakeHandle);
    const int index = static_cast<int>(fake.writes.size());
    fake.writes.push_back(std::move(written_as));
    fake.mode_during_write.push_back(fake.mode);
    fake.screen_at_write.push_back(fake.screen);
    if (fake.fail_from_write >= 0 && index >= fake.fail_from_write) return -1;
    const std::size_t taken = given.size() < fake.accept_at_most ? given.size() : fake.accept_at_most;
    move_cursor(given.substr(0, taken));
    return static_cast<long>(taken);
}

bool fake_write(ConsoleHandle handle, const void* bytes, std::uint32_t count, std::uint32_t* written) {
    const std::string_view given(static_cast<const char*>(bytes), count);
    ++fake.byte_writes;
    const long taken = take_units(handle, given, std::string(given));
    *written = taken < 0 ? 0 : static_cast<std::uint32_t>(taken);
    fake.bytes.append(given.substr(0, *written));
    return taken >= 0;
}

bool fake_write_wide(ConsoleHandle handle, const char16_t* units, std::uint32_t count, std::uint32_t* written) {
    const std::u16string_view given(units, count);
    fake.character_writes.emplace_back(given);
    const long taken = take_units(handle, given, utf8_of(given));
    *written = taken < 0 ? 0 : static_cast<std::uint32_t>(taken);
    fake.shown += given.substr(0, *written);
    fake.bytes = utf8_of(fake.shown);
    return taken >= 0;
}

bool fake_screen(ConsoleHandle, ScreenBufferInfo* info) {
    if (fake.is_console) *info = fake.screen;
    return fake.is_console;
}

int fake_largest_rows(ConsoleHandle) {
    ++fake.largest_size_reads;
    return fake.largest_rows;
}

bool fake_get_mode(ConsoleHandle, std::uint32_t* mode) {
    ++fake.mode_reads;
    if (fake.get_mode_fails) return false;
    *mode = fake.mode;
    return true;
}

bool fake_set_mode(ConsoleHandle, std::uint32_t mode) {
    fake.modes_set.push_back(mode);
    if (fake.set_mode_fails) return false;
    fake.mode = mode;
    return true;
}

class Console : public ::testing::Test {
protected:
    void SetUp() override {
        fake = FakeConsole{};
        fake_code_page = &Utf8;
        runtime_start();
    }

    PlatformOverride<ConsoleHandle (*)()> output_{&Platform::standard_output, fake_standard_output};
    PlatformOverride<decltype(Platform::write_console)> write_{&Platform::write_console, fake_write};
    PlatformOverride<decltype(Platform::screen_buffer_info)> screen_{&Platform::screen_buffer_info, fake_screen};
    PlatformOverride<decltype(Platform::largest_window_rows)> largest_{&Platform::largest_window_rows, fake_largest_rows};
    PlatformOverride<decltype(Platform::get_console_mode)> get_mode_{&Platform::get_console_mode, fake_get_mode};
    PlatformOverride<decltype(Platform::set_console_mode)> set_mode_{&Platform::set_console_mode, fake_set_mode};
    PlatformOverride<decltype(Platform::write_console_wide)> write_wide_{&Platform::write_console_wide,
                                                                         fake_write_wide};
    PlatformOverride<decltype(Platform::to_wide)> to_wide_{&Platform::to_wide, fake_to_wide};
    PlatformOverride<decltype(Platform::identify_file)> identify_{&Platform::identify_file, fake_identify};
};

// Text for a regular file waits until the run knows that the file may take
// it, then leaves whole, in one write; or it is dropped with all that
// follows. A terminal or a pipe gets every piece at once.
TEST_F(Console, HoldsTextForARegularFileUntilItIsReleased) {
    fake.output_file = FileKind::Regular;
    start_console();
    print_text(0, "Banner", true);
    print_text(0, "Converting", true);
    EXPECT_TRUE(fake.writes.empty());
    release_console_text();
    EXPECT_EQ(fake.writes, std::vector<std::string>{"Banner\nConverting\n"});
    print_text(0, "Done!", false);
    EXPECT_EQ(fake.writes, (std::vector<std::string>{"Banner\nConverting\n", "Done!"}));

    fake = FakeConsole{};
    fake.output_file = FileKind::Regular;
    start_console();
    print_text(0, "Banner", true);
    silence_console();
    print_text(0, "Fatal", true);
    release_console_text();
    EXPECT_TRUE(fake.writes.empty());

    fake = FakeConsole{};
    start_console();
    print_text(0, "Banner", false);
    EXPECT_EQ(fake.writes, std::vector<std::string>{"Banner"});
}

TEST_F(Console, WritesTextAndLineEndRawAsTwoWrites) {
    print_text(0, "Done!", true);
    EXPECT_EQ(fake.bytes, "Done!\n");
    EXPECT_EQ(fake.writes, (std::vector<std::string>{"Done!", "\n"}));

    fake = FakeConsole{};
    print_text(0, "", true);
    EXPECT_EQ(fake.writes, (std::vector<std::string>{"\n"}));

    fake = FakeConsole{};
    print_text(0, "", false);
    EXPECT_TRUE(fake.writes.empty());
}

TEST_F(Console, WritesEveryByteOfATextInOneCall) {
    const std::string text("a\0b\r\nc", 6);
    print_text(0, text, false);
    EXPECT_EQ(fake.writes, std::vector<std::string>{text});
    EXPECT_EQ(fake.bytes.find('\r'), 3u);  // only the CR that the text holds
}

TEST_F(Console, GoesOnWritingWhatAPartialWriteLeft) {
    fake.accept_at_most = 2;
    print_text(0, "abcde", true);
    EXPECT_EQ(fake.bytes, "abcde\n");
    EXPECT_EQ(fake.writes, (std::vector<std::string>{"abcde", "cde", "e", "\n"}));
}

// A write that fails, or that takes nothing (which would retry for ever),
// drops the rest of the text, to a file or a pipe as to a console window;
// the run goes on, and console output records nothing, so last_error stays
// as it was.
TEST_F(Console, AFailedWriteDropsTheRestAndLeavesLastErrorAlone) {
    struct Case {
        const char* what;
        bool console_window;
        std::uint32_t accept_at_most;
        int fail_from_write;
        std::string text;
        std::string shown;
        std::size_t writes;  // of the kind the text goes by
    };
    const Case cases[] = {
        {"bytes: a failed write", false, 2, 1, "abcde", "ab", 2},
        {"bytes: a write that takes nothing", false, 0, 3, "abc", "", 1},
        {"characters: a failed write", true, 1, 1, "сп", "с", 2},
        {"characters: a write that takes nothing", true, 0, 3, "сп", "", 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        fake = FakeConsole{};
        fake.is_console = c.console_window;
        fake.accept_at_most = c.accept_at_most;
        fake.fail_from_write = c.fail_from_write;
        set_last_error(FileNotFound);
        print_text(0, c.text, false);
        EXPECT_EQ(fake.bytes, c.shown);
        EXPECT_EQ(c.console_window ? fake.character_writes.size() : static_cast<std::size_t>(fake.byte_writes),
                  c.writes);
        EXPECT_EQ(last_error(), FileNotFound);

        print_text(0, "next", true);  // the run goes on; these writes fail too
        EXPECT_EQ(fake.writes.size(), c.writes + 2);
        EXPECT_EQ(fake.bytes, c.shown);
        EXPECT_EQ(last_error(), FileNotFound);
    }
    set_last_error(NoError);
}

TEST_F(Console, RedirectedOutputTouchesNoConsoleMode) {
    print_text(0, std::string(80, 'x'), true);
    EXPECT_EQ(fake.mode_reads, 0);
    EXPECT_TRUE(fake.modes_set.empty());
    EXPECT_EQ(fake.largest_size_reads, 0);
}

struct GuardCase {
    const char* what;
    int row;        // cursor row, compared with H = 50
    int column;
    std::size_t length;
    bool guarded;
};

TEST_F(Console, WrapGuardTurnsWrappingOffOnlyForAFullWidthWriteOnRowH) {
    const GuardCase cases[] = {
        {"exactly to the last column of row H", 50, 10, 70, true},
        {"from the first column of row H", 50, 0, 80, true},
        {"row H - 1", 49, 10, 70, false},
        {"row H + 1", 51, 10, 70, false},
        {"one byte short", 50, 10, 69, false},
        {"one byte long", 50, 10, 71, false},
    };
    for (const GuardCase& c : cases) {
        SCOPED_TRACE(c.what);
        fake = FakeConsole{};
        fake.is_console = true;
        fake.screen = {80, c.column, c.row};
        print_text(0, std::string(c.length, 'x'), true);

        ASSERT_EQ(fake.writes.size(), 2u);
        if (c.guarded) {
            EXPECT_EQ(fake.mode_during_write[0], InitialMode & ~WrapBit);
            EXPECT_EQ(fake.modes_set, (std::vector<std::uint32_t>{InitialMode & ~WrapBit, InitialMode}));
            // The cursor stayed in the last column, so the line end's write
            // of one byte meets x + L = W on row H as well.
            EXPECT_EQ(fake.screen_at_write[1].cursor_x, 79);
            EXPECT_EQ(fake.screen_at_write[1].cursor_y, 50);
        } else {
            EXPECT_TRUE(fake.modes_set.empty());
        }
        EXPECT_EQ(fake.mode_during_write[1], InitialMode) << "the line end leaves the mode alone";
        EXPECT_EQ(fake.mode, InitialMode);
    }
}

TEST_F(Console, WrapGuardRestoresTheModeAfterAFailedWrite) {
    fake.is_console = true;
    fake.screen = {80, 0, 50};
    fake.fail_from_write = 0;
    print_text(0, std::string(80, 'x'), false);
    EXPECT_EQ(fake.mode_during_write[0], InitialMode & ~WrapBit);
    EXPECT_EQ(fake.mode, InitialMode);
}

TEST_F(Console, WrapGuardStandsAsideWhenTheModeCannotBeReadOrSet) {
    for (bool get_fails : {true, false}) {
        SCOPED_TRACE(get_fails ? "mode not read" : "mode not set");
        fake = FakeConsole{};
        fake.is_console = true;
        fake.screen = {80, 0, 50};
        fake.get_mode_fails = get_fails;
        fake.set_mode_fails = !get_fails;
        print_text(0, std::string(80, 'x'), true);
        EXPECT_EQ(fake.bytes, std::string(80, 'x') + "\n");
        // Nothing was changed, so nothing is restored.
        EXPECT_EQ(fake.modes_set.size(), get_fails ? 0u : 1u);
        EXPECT_EQ(fake.mode, InitialMode);
    }
}

TEST_F(Console, AsksForTheLargestWindowOncePerRun) {
    fake.is_console = true;
    print_text(0, "one", true);
    print_text(0, "two", true);
    EXPECT_EQ(fake.largest_size_reads, 1);
}

// A console window shows characters in a code page of its own; the text is
// handed to it as the characters it is in the active code page instead.
TEST_F(Console, AConsoleWindowIsGivenCharactersInTheActiveCodePage) {
    fake.is_console = true;
    fake_code_page = &Cyrillic;
    print_text(0, "Converting \xf1\xef\xf0\xe0\xe9\xf2.raw to ACME data...", true);
    EXPECT_EQ(fake.character_writes,
              (std::vector<std::u16string>{u"Converting спрайт.raw to ACME data...", u"\n"}));
    EXPECT_EQ(fake.byte_writes, 0);

    fake = FakeConsole{};
    fake.is_console = true;
    fake_code_page = &Utf8;
    print_text(0, "Converting 🎮 スプライト.raw", false);
    EXPECT_EQ(fake.character_writes, std::vector<std::u16string>{u"Converting 🎮 スプライト.raw"});
}

// A file or a pipe keeps the bytes: UTF-8 under the program's manifest.
TEST_F(Console, RedirectedOutputStaysBytes) {
    print_text(0, "спрайт.raw", true);
    EXPECT_EQ(fake.writes, (std::vector<std::string>{"спрайт.raw", "\n"}));
    EXPECT_EQ(fake.byte_writes, 2);
    EXPECT_TRUE(fake.character_writes.empty());
}

// The console takes part of the units: the next write starts at the first
// unit not taken, inside a character too (here between the two halves of
// the emoji), and no unit is written twice or lost.
TEST_F(Console, AConsoleThatTakesPartOfTheCharactersIsGivenTheRest) {
    fake.is_console = true;
    fake.accept_at_most = 2;
    print_text(0, "a🎮бc", true);
    EXPECT_EQ(fake.character_writes,
              (std::vector<std::u16string>{u"a🎮бc", u"\xdfaeбc", u"c", u"\n"}));
    EXPECT_EQ(fake.bytes, "a🎮бc\n");
}

// Bytes that are no text in the code page still reach the console.
TEST_F(Console, TextThatDoesNotConvertIsWrittenAsBytes) {
    fake.is_console = true;
    print_text(0, "\xff\xfe", false);
    EXPECT_EQ(fake.writes, std::vector<std::string>{"\xff\xfe"});
    EXPECT_EQ(fake.byte_writes, 1);
}

// The guard weighs the cells a text fills, one a UTF-16 unit: 40 Cyrillic
// letters are 80 bytes in UTF-8 but fill 40 columns; an emoji is 4 bytes
// and two units.
TEST_F(Console, WrapGuardCountsColumnsNotBytes) {
    std::string forty_letters;
    for (int i = 0; i < 40; ++i) forty_letters += "я";
    struct ColumnCase {
        const char* what;
        int column;
        std::string text;
        bool guarded;
    };
    const ColumnCase cases[] = {
        {"40 letters from column 40", 40, forty_letters, true},
        {"40 letters from column 0, 80 bytes", 0, forty_letters, false},
        {"an emoji into the last two columns", 78, "🎮", true},
        {"an emoji from column 76, 4 bytes", 76, "🎮", false},
    };
    for (const ColumnCase& c : cases) {
        SCOPED_TRACE(c.what);
        fake = FakeConsole{};
        fake.is_console = true;
        fake.screen = {80, c.column, 50};
        print_text(0, c.text, true);
        ASSERT_EQ(fake.writes.size(), 2u);
        EXPECT_EQ(fake.mode_during_write[0], c.guarded ? InitialMode & ~WrapBit : InitialMode);
        EXPECT_EQ(fake.modes_set.size(), c.guarded ? 2u : 0u);
        EXPECT_EQ(fake.mode, InitialMode);
    }
}

#ifndef _WIN32
// The bytes a terminal's other end has received, waiting up to a few
// seconds for `expected` of them to arrive.
std::string received_by(int terminal, std::size_t expected) {
    std::string received;
    char chunk[256];
    while (received.size() < expected) {
        pollfd ready{terminal, POLLIN, 0};
        if (poll(&ready, 1, 5000) != 1) break;
        const ssize_t got = read(terminal, chunk, sizeof chunk);
        if (got <= 0) break;
        received.append(chunk, static_cast<std::size_t>(got));
    }
    return received;
}

// A pseudo-terminal of 80 columns and 50 rows in raw mode, so that LF
// reaches the other end as LF: the program's end (screen) and the end that
// reads what it shows (terminal).
struct RawTerminal {
    int terminal = -1;
    int screen = -1;
    void open_it() {
        terminal = posix_openpt(O_RDWR | O_NOCTTY);
        ASSERT_GE(terminal, 0);
        ASSERT_EQ(grantpt(terminal), 0);
        ASSERT_EQ(unlockpt(terminal), 0);
        screen = open(ptsname(terminal), O_RDWR | O_NOCTTY);
        ASSERT_GE(screen, 0);
        termios settings{};
        ASSERT_EQ(tcgetattr(screen, &settings), 0);
        cfmakeraw(&settings);
        ASSERT_EQ(tcsetattr(screen, TCSANOW, &settings), 0);
        const winsize size{50, 80, 0, 0};
        ASSERT_EQ(ioctl(screen, TIOCSWINSZ, &size), 0);
    }
    ~RawTerminal() {
        if (screen >= 0) close(screen);
        if (terminal >= 0) close(terminal);
    }
};

// The real table on a real terminal: POSIX has no console window, so a
// terminal on standard output gets the bytes of each text and line end as
// they stand, a line as wide as the terminal and a name in any script
// included, and its settings stay as they were.
TEST(PosixConsole, ATerminalGetsTheBytesAsTheyStand) {
    RawTerminal pty;
    ASSERT_NO_FATAL_FAILURE(pty.open_it());
    const int terminal = pty.terminal, screen = pty.screen;
    termios before{};
    ASSERT_EQ(tcgetattr(screen, &before), 0);

    const std::string wide_line(80, 'x');
    const std::string name = "Converting спрайт.raw \xff to ACME data...";
    std::fflush(stdout);
    const int saved_output = dup(STDOUT_FILENO);
    ASSERT_GE(saved_output, 0);
    ASSERT_EQ(dup2(screen, STDOUT_FILENO), STDOUT_FILENO);
    runtime_start();
    print_text(0, wide_line, true);
    print_text(0, name, true);
    dup2(saved_output, STDOUT_FILENO);
    close(saved_output);
    runtime_start();

    const std::string expected = wide_line + "\n" + name + "\n";
    EXPECT_EQ(received_by(terminal, expected.size()), expected);
    termios after{};
    ASSERT_EQ(tcgetattr(screen, &after), 0);
    EXPECT_EQ(after.c_iflag, before.c_iflag);
    EXPECT_EQ(after.c_oflag, before.c_oflag);
    EXPECT_EQ(after.c_lflag, before.c_lflag);
}

// Standard output's stream, which a CON: channel writes, hands a terminal
// each line as it ends, as a C library's does, before anything flushes it:
// the lines show as the run makes them. A text without its line end waits
// for the close. The stream settles how it buffers at its first write, so
// the run is a child of its own, which no earlier test has written from.
TEST(PosixConsole, StandardOutputsStreamHandsATerminalEachLineAsItEnds) {
    ASSERT_EQ(posix_standard_output_stream()->buffering, Buffering::ByTerminal) << "written to before";
    RawTerminal pty;
    ASSERT_NO_FATAL_FAILURE(pty.open_it());
    int go[2];
    ASSERT_EQ(pipe(go), 0);
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        char signal;
        const bool ready = dup2(pty.screen, STDOUT_FILENO) == STDOUT_FILENO && (runtime_start(), true) &&
                           open_channel(2, "CON:", Output) == NoError;
        print_text(2, "first", true);
        print_text(2, "second", false);
        const bool went = read(go[0], &signal, 1) == 1;
        _exit(ready && went && close_channel(2) == NoError ? 0 : 1);
    }
    close(go[0]);
    EXPECT_EQ(received_by(pty.terminal, 6), "first\n");
    EXPECT_EQ(write(go[1], "g", 1), 1);
    close(go[1]);
    EXPECT_EQ(received_by(pty.terminal, 6), "second");
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
}

TEST(PosixConsole, WriteToAClosedDescriptorFailsAndTakesNothing) {
    std::uint32_t written = 99;
    EXPECT_FALSE(platform.write_console(-1, "x", 1, &written));
    EXPECT_EQ(written, 0u);
}
#else
// The console goes on from the units that the real wide write says it took,
// whatever it was handed. A file is no console window: the write fails and
// takes none of the units.
TEST(WindowsConsole, AWideWriteThatFailsTakesNothing) {
    ScratchDirectory folder;
    std::FILE* file = _wfopen((folder / "not a console").c_str(), L"wb");
    ASSERT_NE(file, nullptr);
    std::uint32_t written = 99;
    EXPECT_FALSE(platform.write_console_wide(_get_osfhandle(_fileno(file)), u"abc", 3, &written));
    EXPECT_EQ(written, 0u);
    std::fclose(file);
}
#endif

}  // namespace
