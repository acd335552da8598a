#include <cerrno>
#include <cstdint>

#include "converter/converter.h"
#include "runtime/channels.h"
#include "runtime/command_line.h"
#include "runtime/console.h"
#include "runtime/errors.h"
#include "runtime/failure_record.h"
#include "runtime/found_entry.h"
#include "runtime/lookup.h"
#include "runtime/names.h"
#include "runtime/new_files.h"

namespace {

constexpr int SpriteBytes = 63;
constexpr int ValuesPerLine = 21;
constexpr int LinesPerSprite = 3;
static_assert(SpriteBytes == LinesPerSprite * ValuesPerLine);

// Read-only, hidden, system and archive: any file passes, no directory does.
constexpr std::int32_t ExistenceAttributes = ReadOnlyAttribute | HiddenAttribute | SystemAttribute | ArchiveAttribute;
static_assert(ExistenceAttributes == 0x27);

constexpr ChannelNumber InputChannel = 1;
constexpr ChannelNumber OutputChannel = 2;

// The conversion's name for the file of a channel, in the line that says
// why a run failed.
std::string_view name_the_channels_file(std::int32_t channel) {
    return channel == InputChannel ? "the input file" : std::string_view();
}

// The line for an input that the lookup did not find, with the lookup's
// reason: the kind of what the name leads to, or why no entry was found;
// a name that leads nowhere needs none.
Text why_nothing_was_found(std::string_view input) {
    Text line("no file ");
    append_quoted(line, input);
    line.append(" to convert");
    const LookupMiss& miss = last_lookup_miss();
    if (miss.entry_found) {
        line.append((miss.attributes & DirectoryAttribute) != 0 ? ": it is a folder" : ": it is no plain file");
    } else if (miss.reason.source != ReasonSource::None && miss.reason != Reason{ReasonSource::CLibrary, ENOENT}) {
        line.append(": ");
        append_reason(line, miss.reason);
    }
    return line;
}

// The failure rule: any code but NoError ends the run in the trap.
void raise_on_failure(RuntimeErrorCode code) {
    if (code != NoError) raise_error(code);
}

// Lower-case hexadecimal without leading zeros: 0, a, 3c, ff.
std::string_view value_text(unsigned char byte, char (&digits)[3]) {
    static constexpr char Hex[] = "0123456789abcdef";
    if (byte < 0x10) {
        digits[0] = Hex[byte];
        return {digits, 1};
    }
    digits[0] = Hex[byte >> 4];
    digits[1] = Hex[byte & 0x0f];
    return {digits, 2};
}

// Opens the input on channel 1 and the output on channel 2. The input is
// the file the lookup found, never one made anew; an output that is the
// input itself is refused by its open, before anything is emptied.
void open_channels(std::string_view input, std::string_view output) {
    raise_on_failure(open_existing_channel(InputChannel, input));
    raise_on_failure(open_channel(OutputChannel, output, Output));
}

}  // namespace

void conversion_run() {
    const Text input = argument_text(1);
    if (find_first_file(input, ExistenceAttributes).empty()) {
        print_text(0, "Bad filename!", true);
        write_error_line(why_nothing_was_found(input.view()).view(), input.view());
        end_run(1);
    }
    print_text(0, Text("Converting ", input.view(), " to ACME data...").view(), true);

    const Text switch_text = argument_text(2);
    if (switch_text.empty()) open_channels(input.view(), Text(input.view(), ".out").view());
    if (switch_text == "-o") open_channels(input.view(), argument_text(3).view());

    convert_sprite();
    raise_on_failure(close_channel(InputChannel));
    raise_on_failure(close_channel(OutputChannel));
    print_text(0, "Done!", true);
    end_run(0);
}

Text the_input_file() {
    Text input = argument_text(1);
    if (!holds_wildcard(last_name_part(input.view()))) return input;
    const Text found = find_first_file(input, ExistenceAttributes);
    if (found.empty()) return Text();
    return Text(folder_part(input.view()), found.view());
}

Text why_the_run_failed() {
    const Text switch_text = argument_text(2);
    if (!switch_text.empty() && switch_text != "-o") {
        Text line("the second argument is ");
        append_quoted(line, switch_text.view());
        line.append("; only -o may stand there");
        return line;
    }
    if (switch_text == "-o" && argument_text(3).empty()) return Text("no output name follows -o");
    Text described = describe_failure(last_failure(), name_the_channels_file);
    if (described.empty()) {
        const RuntimeErrorCode code = last_error();
        if (const char* message = runtime_error_message(code)) {
            described.append(message);
        } else {
            described.append("runtime error ");
            append_decimal(described, code);
        }
    }
    // The output keeps what it held; only a new file of the run's that could
    // not be removed is left for the user to remove.
    if (const LeftBehind* left = new_file_left_behind()) {
        described.append("; the run's new file ");
        append_quoted(described, left->name.view());
        described.append(" is left behind: ");
        append_reason(described, left->reason);
    }
    return described;
}

// The sprite's 63 reads and 192 printed pieces are the run's hot path:
// every call they make into the runtime layer is inlined here, so that a
// piece costs a few instructions on its way to the stream, not a chain of
// calls.
[[gnu::flatten]] void convert_sprite() {
    Text buffer(" ");
    const char* const read_byte = buffer.c_str();  // read_at fills the buffer in place
    for (int line = 0; line < LinesPerSprite; ++line) {
        const int first = ValuesPerLine * line + 1;
        const int last = ValuesPerLine * (line + 1);
        print_text(OutputChannel, "!byte ", false);
        for (int position = first; position <= last; ++position) {
            raise_on_failure(read_at(InputChannel, position, buffer));
            char digits[3];
            print_text(OutputChannel, "$", false);
            print_text(OutputChannel, value_text(static_cast<unsigned char>(*read_byte), digits), false);
            if (position < last) print_text(OutputChannel, ",", false);
        }
        print_text(OutputChannel, "", true);
    }
}
