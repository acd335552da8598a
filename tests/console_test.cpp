// Console output through a faked platform: raw bytes, the write loop, and the
// wrap guard on the console's one critical row.
#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

#include "runtime/console.h"
#include "runtime/errors.h"
#include "support/platform_override.h"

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
};

FakeConsole fake;

// The fake's active code page: UTF-8, or 1251, whose bytes C0 to FF are the
// Cyrillic letters А to я.
enum class FakeCodePage { Utf8, Cyrillic };
FakeCodePage code_page = FakeCodePage::Utf8;

// UTF-8 read as UTF-16; false on bytes that are no UTF-8.
bool decode_utf8(std::string_view bytes, std::u16string& units) {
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

std::size_t fake_to_wide(const char* bytes, std::size_t count, char16_t* wide, std::size_t capacity) {
    std::u16string units;
    if (code_page == FakeCodePage::Cyrillic) {
        for (std::size_t at = 0; at < count; ++at) {
            const auto byte = static_cast<unsigned char>(bytes[at]);
            if (byte >= 0x80 && byte < 0xc0) return 0;
            units += static_cast<char16_t>(byte < 0x80 ? byte : byte - 0xc0 + 0x410);
        }
    } else if (!decode_utf8(std::string_view(bytes, count), units)) {
        return 0;
    }
    if (capacity == 0) return units.size();
    if (units.size() > capacity) return 0;
    units.copy(wide, units.size());
    return units.size();
}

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

bool fake_write(ConsoleHandle handle, const void* bytes, std::uint32_t count, std::uint32_t* written) {
    EXPECT_EQ(handle, FakeHandle);
    const int index = static_cast<int>(fake.writes.size());
    fake.writes.emplace_back(static_cast<const char*>(bytes), count);
    ++fake.byte_writes;
    fake.mode_during_write.push_back(fake.mode);
    fake.screen_at_write.push_back(fake.screen);
    if (fake.fail_from_write >= 0 && index >= fake.fail_from_write) {
        *written = 0;
        return false;
    }
    *written = count < fake.accept_at_most ? count : fake.accept_at_most;
    fake.bytes.append(static_cast<const char*>(bytes), *written);
    move_cursor(std::string_view(static_cast<const char*>(bytes), *written));
    return true;
}

bool fake_write_wide(ConsoleHandle handle, const char16_t* units, std::uint32_t count, std::uint32_t* written) {
    EXPECT_EQ(handle, FakeHandle);
    const int index = static_cast<int>(fake.writes.size());
    const std::u16string_view given(units, count);
    fake.character_writes.emplace_back(given);
    fake.writes.push_back(utf8_of(given));
    fake.mode_during_write.push_back(fake.mode);
    fake.screen_at_write.push_back(fake.screen);
    if (fake.fail_from_write >= 0 && index >= fake.fail_from_write) {
        *written = 0;
        return false;
    }
    *written = count < fake.accept_at_most ? count : fake.accept_at_most;
    fake.shown += given.substr(0, *written);
    fake.bytes = utf8_of(fake.shown);
    move_cursor(given.substr(0, *written));
    return true;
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
        code_page = FakeCodePage::Utf8;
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
};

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

TEST_F(Console, AFailedWriteDropsTheRestAndLeavesLastErrorAlone) {
    set_last_error(FileNotFound);
    fake.accept_at_most = 2;
    fake.fail_from_write = 1;
    print_text(0, "abcde", false);
    EXPECT_EQ(fake.bytes, "ab");
    EXPECT_EQ(fake.writes.size(), 2u);
    EXPECT_EQ(last_error(), FileNotFound);

    print_text(0, "next", true);  // the run goes on; these writes fail too
    EXPECT_EQ(fake.writes.size(), 4u);
    EXPECT_EQ(last_error(), FileNotFound);
    set_last_error(NoError);
}

TEST_F(Console, AWriteThatTakesNothingDropsTheRest) {
    fake.accept_at_most = 0;
    fake.fail_from_write = 3;  // stops a loop that would retry for ever
    print_text(0, "abc", false);
    EXPECT_EQ(fake.writes.size(), 1u);
    EXPECT_EQ(fake.bytes, "");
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
    code_page = FakeCodePage::Cyrillic;
    print_text(0, "Converting \xf1\xef\xf0\xe0\xe9\xf2.raw to ACME data...", true);
    EXPECT_EQ(fake.character_writes,
              (std::vector<std::u16string>{u"Converting спрайт.raw to ACME data...", u"\n"}));
    EXPECT_EQ(fake.byte_writes, 0);

    fake = FakeConsole{};
    fake.is_console = true;
    code_page = FakeCodePage::Utf8;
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

TEST_F(Console, AFailedCharacterWriteDropsTheRestAndLeavesLastErrorAlone) {
    set_last_error(FileIoError);
    fake.is_console = true;
    fake.accept_at_most = 1;
    fake.fail_from_write = 1;
    print_text(0, "сп", false);
    EXPECT_EQ(fake.bytes, "с");
    EXPECT_EQ(fake.character_writes.size(), 2u);
    EXPECT_EQ(last_error(), FileIoError);

    fake = FakeConsole{};
    fake.is_console = true;
    fake.accept_at_most = 0;
    fake.fail_from_write = 3;  // stops a loop that would retry for ever
    print_text(0, "сп", false);
    EXPECT_EQ(fake.character_writes.size(), 1u);
    set_last_error(NoError);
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
// The real table: with no console window on POSIX every query fails, and the
// console is written as a plain descriptor.
TEST(PosixConsole, EveryWindowQueryFails) {
    const ConsoleHandle handle = platform.standard_output();
    ScreenBufferInfo screen{};
    std::uint32_t mode = 0;
    EXPECT_FALSE(platform.screen_buffer_info(handle, &screen));
    EXPECT_EQ(platform.largest_window_rows(handle), 0);
    EXPECT_FALSE(platform.get_console_mode(handle, &mode));
    EXPECT_FALSE(platform.set_console_mode(handle, mode));
    std::uint32_t written = 99;
    EXPECT_FALSE(platform.write_console_wide(handle, u"x", 1, &written));
    EXPECT_EQ(written, 0u);
}

TEST(PosixConsole, WriteToAClosedDescriptorFailsAndTakesNothing) {
    std::uint32_t written = 99;
    EXPECT_FALSE(platform.write_console(-1, "x", 1, &written));
    EXPECT_EQ(written, 0u);
}
#endif

}  // namespace
