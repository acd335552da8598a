// What the POSIX process start leaves for the platform table.
#pragma once

#include <string_view>

// The command line composed from the argument vector by prepare_process, or
// nothing before it.
std::string_view posix_command_line();
