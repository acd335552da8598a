// Printing: raw console output on channel 0, every other channel handed to
// the file channels, and the one line on standard error that tells why a
// run failed.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

// Fetches the standard output handle, and forgets what the console knew;
// part of runtime_start.
void start_console();

// Writes `text` and then, if `line_end` is set, the single byte LF.
// Channel 0 is the console; its writes report nothing and record nothing.
void print_text(std::int32_t channel, std::string_view text, bool line_end);

// Writes a run of at least one byte to standard output, guarding the one
// console row on which a full-width write would otherwise wrap. A console
// window gets the bytes as the characters they are in the active code page,
// so it shows names as typed; a file or a pipe gets the bytes.
void console_write(std::string_view bytes, bool is_line_end);

// Writes the program's name (ErrorLinePrefix), `what` and LF to standard
// error in one write; a console window gets the characters, as
// console_write gives them. Nothing is written when standard error stands
// on a file that an open file channel holds, or on the file that
// `kept_file` names, whether or not a channel holds it now: the input,
// which no line may reach. Reports nothing and records nothing.
void write_error_line(std::string_view what, std::string_view kept_file = {});
