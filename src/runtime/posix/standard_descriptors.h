// The guard of the standard descriptors, which the opens, the pipe and the
// directory search call.
#pragma once

// The guard of the standard descriptors: holds every standard descriptor
// that is closed now with the root folder, so that no file or pipe the
// program makes takes its place; false when one cannot be held. A run does
// not ask at its start, which would cost every run a call: a file that an
// open puts on a standard descriptor has found it closed, and is moved off
// it before this is called. The pipe of a command, which inherits the
// standard descriptors, and a directory search, which no open checks, call
// it before they make a descriptor.
bool posix_hold_closed_standard_descriptors();
