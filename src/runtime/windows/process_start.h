// What the Windows process start leaves for the platform table.
#pragma once

#include <string_view>

// The command line carried into the active code page by prepare_process,
// or nothing before it.
std::string_view windows_command_line();
