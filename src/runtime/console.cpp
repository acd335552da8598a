#include "runtime/console.h"

#include "runtime/channel_guard.h"
#include "runtime/channels.h"
#include "runtime/errors.h"
#include "runtime/failure_record.h"
#include "runtime/lasting.h"
#include "runtime/platform.h"
#include "runtime/program_name.h"
#include "runtime/text.h"
#include "runtime/wide_text.h"

namespace {

constexpr std::uint32_t EnableWrapAtEolOutput = 0x0002;

// Where the console's text goes: straight out; into `held`, while standard
// output is a regular file that may yet prove to be the input; or nowhere,
// once it has.
enum class Route { Straight, Held, Nowhere };

struct ConsoleState {
    ConsoleHandle output = -1;
    // Standard output's file, looked at once: the console's route, and the
    // guard of the output, which may not replace it, both ask.
    FileLook output_file{};
    Route route = Route::Straight;
    Text held;
    // The height in rows of the largest window the console allows: on that
    // row the wrap guard acts. Read on the first write to a console window.
    int largest_rows = 0;
    bool largest_rows_known = false;
};

Lasting<ConsoleState> lasting_console;
ConsoleState& console = lasting_console.get();

// Writes until every unit is taken or a write fails; the rest is dropped.
// A write that takes nothing counts as failed, or the loop would never end.
template <typename Unit>
void write_all(ConsoleHandle handle, const Unit* units, std::size_t count,
               bool (*write)(ConsoleHandle, const Unit*, std::uint32_t, std::uint32_t*)) {
    while (count > 0) {
        std::uint32_t written = 0;
        if (!write(handle, units, static_cast<std::uint32_t>(count), &written) || written == 0) return;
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

// A console window gets the characters the bytes stand for; text that does
// not convert still reaches it, as bytes. A file or a pipe gets the bytes.
void write_text(ConsoleHandle handle, std::string_view bytes, const WideText* characters) {
    if (characters != nullptr && characters->converted()) {
        write_all(handle, characters->units().data(), characters->units().size(), write_characters);
    } else {
        write_all(handle, bytes.data(), bytes.size(), write_bytes);
    }
}

// The wrap guard belongs to the messages on standard output; a line on
// standard error goes out as it is.
void write_to_standard_error(std::string_view bytes) {
    const ConsoleHandle error = platform.standard_error();
    ScreenBufferInfo screen;
    if (!platform.screen_buffer_info(error, &screen)) {
        write_text(error, bytes, nullptr);
        return;
    }
    const WideText characters(bytes);
    write_text(error, bytes, &characters);
}

// A console window gets its characters, and the wrap guard looks after the
// last row. Kept apart, so that a write to a file or a pipe, the usual
// case and the only one on POSIX, saves none of the registers it needs.
[[gnu::noinline]] void write_to_console_window(std::string_view bytes, bool is_line_end,
                                               const ScreenBufferInfo& screen) {
    if (!console.largest_rows_known) {
        console.largest_rows = platform.largest_window_rows(console.output);
        console.largest_rows_known = true;
    }
    // A UTF-16 unit fills one cell of the screen buffer.
    const WideText characters(bytes);
    const std::size_t columns = characters.converted() ? characters.units().size() : bytes.size();
    // On this row a write that fills the last column would scroll the window;
    // with wrapping off the cursor stays put until the line end moves it on.
    std::uint32_t saved_mode = 0;
    const bool guard = !is_line_end && screen.cursor_y == console.largest_rows &&
                       static_cast<std::size_t>(screen.cursor_x) + columns ==
                           static_cast<std::size_t>(screen.width) &&
                       platform.get_console_mode(console.output, &saved_mode) &&
                       platform.set_console_mode(console.output, saved_mode & ~EnableWrapAtEolOutput);
    write_text(console.output, bytes, &characters);
    if (guard) platform.set_console_mode(console.output, saved_mode);
}

}  // namespace

void start_console() {
    console = ConsoleState{};
    console.output = platform.standard_output();
    console.output_file = platform.identify_file(platform.standard_output_stream());
    // A C program's standard output to a file is fully buffered anyway: the
    // file gets its text when it can be no harm, the same bytes in the same
    // order. A terminal or a pipe gets each piece at once.
    if (console.output_file.identified && console.output_file.identity.kind == FileKind::Regular) {
        console.route = Route::Held;
    }
}

const FileLook& standard_output_look() { return console.output_file; }

void release_console_text(std::string_view kept_file) {
    if (console.route != Route::Held) return;
    const bool onto_kept_file = stands_on_named_file(platform.standard_output_stream(), kept_file);
    console.route = onto_kept_file ? Route::Nowhere : Route::Straight;
    const Text held = std::move(console.held);
    if (!onto_kept_file && !held.empty()) write_text(console.output, held.view(), nullptr);
}

void silence_console() {
    console.route = Route::Nowhere;
    console.held = Text();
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
    if (console.route != Route::Straight) {
        // Without storage for it, held text is lost, as a console line that
        // cannot be written is.
        if (console.route == Route::Held) console.held.append(bytes);
        return;
    }
    ScreenBufferInfo screen;
    if (!platform.screen_buffer_info(console.output, &screen)) {
        write_text(console.output, bytes, nullptr);
        return;
    }
    write_to_console_window(bytes, is_line_end, screen);
}

void write_error_line(std::string_view what, std::string_view kept_file) {
    // The line follows the console text, which may be held back still.
    release_console_text(kept_file);
    // Standard error on the input (2<>ball.raw) takes no line into it, before
    // the input is opened or after it has closed as well.
    Stream* const error = platform.standard_error_stream();
    if (channel_written_into(error) != 0 || stands_on_named_file(error, kept_file)) return;
    const Text line(ErrorLinePrefix, what, "\n");
    if (!line.empty()) {
        write_to_standard_error(line.view());
        return;
    }
    // Without storage for the whole line it goes out in its pieces.
    for (std::string_view piece : {ErrorLinePrefix, what, std::string_view("\n")}) {
        write_to_standard_error(piece);
    }
}
