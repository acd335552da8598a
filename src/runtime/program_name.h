// The program's name as its lines on standard error begin with it, the
// refusals of a start included.
#pragma once

#include <string_view>

inline constexpr std::string_view ErrorLinePrefix = "glyphform: ";
