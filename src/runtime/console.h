// Printing: raw console output on channel 0, every other channel handed to
// the file channels, and the one line on standard error that tells why a
// run failed.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "runtime/platform_types.h"

// Fetches the standard output handle, looks at its file, and forgets what
// the console knew; part of runtime_start. Text bound for a regular file is
// held back from then on, until release_console_text.
void start_console();

// What standard output's file was at the start of the run.
const FileLook& standard_output_look();

// Writes the text held back for standard output's regular file, and lets
// later text go straight out; unless that file is the one `kept_file`
// names, through a link too, which no text may reach: then the text is
// dropped, and so is all that follows. Does nothing for text that goes
// straight out, or nowhere, already.
void release_console_text(std::string_view kept_file = {});

// Drops the held text and all console text that follows: standard output
// is found on a file that no text may reach.
void silence_console();

// Writes `text` and then, if `line_end` is set, the single byte LF.
// Channel 0 is the console; its writes report nothing and record nothing.
void print_text(std::int32_t channel, std::string_view text, bool line_end);

// Writes a run of at least one byte to standard output, guarding the one
// console row on which a full-width write would otherwise wrap. A console
// window gets the bytes as the characters they are in the active code page,
// so it shows names as typed; a file or a pipe gets the bytes.
void console_write(std::string_view bytes, bool is_line_end);

// Lets out the console text held back (release_console_text with
// `kept_file`), then writes the program's name (ErrorLinePrefix), `what`
// and LF to standard error in one write; a console window gets the characters, as
// console_write gives them. Nothing is written when standard error stands
// on a file that an open file channel holds, or on the file that
// `kept_file` names, whether or not a channel holds it now: the input,
// which no line may reach. Reports nothing and records nothing.
void write_error_line(std::string_view what, std::string_view kept_file = {});
