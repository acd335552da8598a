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

// Writes until every unit is taken or a write fails; the rest is dropped.
// A write that takes nothing counts as failed, or the loop would never end.
template <typename Unit>
void write_all(const Unit* units, std::size_t count,
               bool (*write)(ConsoleHandle, const Unit*, std::uint32_t, std::uint32_t*)) {
    while (count > 0) {
        std::uint32_t written = 0;
        if (!write(console.output, units, static_cast<std::uint32_t>(count), &written) || written == 0) return;
        const std::size_t taken = written < count ? written : count;
        units += taken;
        count -= taken;
    }
}

bool write_bytes(ConsoleHandle handle, const char* bytes, std::uint32_t count, std::uint32_t* written) {
    return platform.write_console(handle, bytes, count, written);
}

bool write_characters(ConsoleHandle handle, const char16_t* units, std::uint32_t count, std::uint32_t* written) {
    return platform.write_console_wide(handle, units, count, written);
}

void write_all_bytes(std::string_view bytes) { write_all(bytes.data(), bytes.size(), write_bytes); }

// Bytes in the active code page as UTF-16 characters, for a console window,
// which shows characters whatever its own code page is. Empty when they do
// not convert or there is no storage for them.
class ConsoleCharacters {
public:
    explicit ConsoleCharacters(std::string_view bytes) {
        const std::size_t needed = platform.to_wide(bytes.data(), bytes.size(), nullptr, 0);
        if (needed == 0) return;
        units_ = static_cast<char16_t*>(platform.allocate(needed * sizeof(char16_t)));
        if (units_ != nullptr) count_ = platform.to_wide(bytes.data(), bytes.size(), units_, needed);
    }
    ~ConsoleCharacters() { platform.release(units_); }
    ConsoleCharacters(const ConsoleCharacters&) = delete;
    ConsoleCharacters& operator=(const ConsoleCharacters&) = delete;

    bool empty() const { return count_ == 0; }
    // The cells of the screen buffer they fill: one a UTF-16 unit.
    std::size_t columns() const { return count_; }
    void write() const { write_all(units_, count_, write_characters); }

private:
    char16_t* units_ = nullptr;
    std::size_t count_ = 0;
};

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
        write_all_bytes(bytes);  // a file or a pipe takes the bytes as they are
        return;
    }
    if (!console.largest_rows_known) {
        console.largest_rows = platform.largest_window_rows(console.output);
        console.largest_rows_known = true;
    }
    // Text that does not convert still reaches the console, as bytes.
    const ConsoleCharacters characters(bytes);
    const std::size_t columns = characters.empty() ? bytes.size() : characters.columns();
    // On this row a write that fills the last column would scroll the window;
    // with wrapping off the cursor stays put until the line end moves it on.
    std::uint32_t saved_mode = 0;
    const bool guard = !is_line_end && screen.cursor_y == console.largest_rows &&
                       static_cast<std::size_t>(screen.cursor_x) + columns ==
                           static_cast<std::size_t>(screen.width) &&
                       platform.get_console_mode(console.output, &saved_mode) &&
                       platform.set_console_mode(console.output, saved_mode & ~EnableWrapAtEolOutput);
    if (characters.empty()) {
        write_all_bytes(bytes);
    } else {
        characters.write();
    }
    if (guard) platform.set_console_mode(console.output, saved_mode);
}
