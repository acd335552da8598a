// What the POSIX process start leaves for the platform table.
#pragma once

// The command line composed from the argument vector by prepare_process, or
// null before it.
const char* posix_command_line();
