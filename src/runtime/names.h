// What the channels, the file search, the composed command line and the
// platform files read of a name: its last part, whether that holds a
// wildcard or some other byte, and its separators.
#pragma once

#include <cstddef>
#include <string_view>

// What follows the last slash or backslash of `name`: all of it without one.
std::string_view last_name_part(std::string_view name);

// All of `name` before its last part: its folder with the separator that
// ends it, or nothing.
std::string_view folder_part(std::string_view name);

// True when `text` holds the byte `first` or the byte `second`.
bool holds_either(std::string_view text, char first, char second);

// True when `part` holds a wildcard, `*` or `?`.
bool holds_wildcard(std::string_view part);

// Turns every byte `from` of the `length` bytes of `name` into `to`, in
// place; true when it turned any.
bool turn_separators(char* name, std::size_t length, char from, char to);
