// Readying the process before the runtime layer starts.
#pragma once

// The first call of the process, before anything is opened or written. It
// readies what the platform needs for the run. It ends the process, with one
// line on standard error and exit status 1, when one of arguments 1 to
// `arguments_read` (the ones the program reads) could not have reached it as
// it was typed, or when the process cannot be readied.
void prepare_process(int argc, char** argv, int arguments_read);
