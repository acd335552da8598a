// What the Windows process start leaves for the platform table.
#pragma once

// The command line carried into the active code page by prepare_process,
// or null before it.
const char* windows_command_line();
