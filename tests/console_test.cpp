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
    std::string bytes;                // everything written
    std::vector<std::string> writes;  // one entry per write_console call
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

// Moves the cursor over written bytes as a console does: a byte takes the
// cursor's cell and moves it one column on; from the last column it moves to
// the first of the next row, or stays there while wrapping is off. LF goes to
// the first column of the next row, CR to the first of this one.
void move_cursor(std::string_view written) {
    ScreenBufferInfo& screen = fake.screen;
    for (char byte : written) {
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
        runtime_start();
    }

    PlatformOverride<ConsoleHandle (*)()> output_{&Platform::standard_output, fake_standard_output};
    PlatformOverride<decltype(Platform::write_console)> write_{&Platform::write_console, fake_write};
    PlatformOverride<decltype(Platform::screen_buffer_info)> screen_{&Platform::screen_buffer_info, fake_screen};
    PlatformOverride<decltype(Platform::largest_window_rows)> largest_{&Platform::largest_window_rows, fake_largest_rows};
    PlatformOverride<decltype(Platform::get_console_mode)> get_mode_{&Platform::get_console_mode, fake_get_mode};
    PlatformOverride<decltype(Platform::set_console_mode)> set_mode_{&Platform::set_console_mode, fake_set_mode};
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
}

TEST(PosixConsole, WriteToAClosedDescriptorFailsAndTakesNothing) {
    std::uint32_t written = 99;
    EXPECT_FALSE(platform.write_console(-1, "x", 1, &written));
    EXPECT_EQ(written, 0u);
}
#endif

}  // namespace
