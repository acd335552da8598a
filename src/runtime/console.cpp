#include "runtime/console.h"

#include "runtime/channels.h"
#include "runtime/errors.h"
#include "runtime/platform.h"

namespace {

constexpr std::uint32_t EnableWrapAtEolOutput = 0x0002;

struct ConsoleState {
    ConsoleHandle output = -1;
    int largest_rows = 0;  // H, read on the first write to a console window
    bool largest_rows_known = false;
};

ConsoleState console;

// Writes until every byte is taken or a write fails; the rest is dropped.
// A write that takes nothing counts as failed, or the loop would never end.
void write_all(std::string_view bytes) {
    while (!bytes.empty()) {
        std::uint32_t written = 0;
        if (!platform.write_console(console.output, bytes.data(),
                                    static_cast<std::uint32_t>(bytes.size()), &written) ||
            written == 0) {
            return;
        }
        bytes.remove_prefix(written < bytes.size() ? written : bytes.size());
    }
}

}  // namespace

void runtime_start() {
    clear_channel_table();
    clear_end_run_flushes();
    console = ConsoleState{};
    console.output = platform.standard_output();
}

void print_text(std::int32_t channel, std::string_view text, bool line_end) {
    if (channel != 0) {
        print_to_channel(channel, text, line_end);
        return;
    }
    if (!text.empty()) console_write(text, false);
    if (line_end) console_write("\n", true);
}

void console_write(std::string_view bytes, bool is_line_end) {
    ScreenBufferInfo screen;
    if (!platform.screen_buffer_info(console.output, &screen)) {
        write_all(bytes);
        return;
    }
    if (!console.largest_rows_known) {
        console.largest_rows = platform.largest_window_rows(console.output);
        console.largest_rows_known = true;
    }
    // On this row a write that fills the last column would scroll the window;
    // with wrapping off the cursor stays put until the line end moves it on.
    std::uint32_t saved_mode = 0;
    const bool guard = !is_line_end && screen.cursor_y == console.largest_rows &&
                       static_cast<std::size_t>(screen.cursor_x) + bytes.size() ==
                           static_cast<std::size_t>(screen.width) &&
                       platform.get_console_mode(console.output, &saved_mode) &&
                       platform.set_console_mode(console.output, saved_mode & ~EnableWrapAtEolOutput);
    write_all(bytes);
    if (guard) platform.set_console_mode(console.output, saved_mode);
}
