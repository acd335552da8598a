// The guard of the channel opens: may an open write into or empty a file
// that somebody else holds, an open file channel or a standard stream?
#pragma once

#include <cstdio>

#include "runtime/platform.h"

// Who may hold the file an Output open looked at. Only a file that nobody
// holds may be emptied; one the platform cannot identify may be anybody's.
enum class Holder { Nobody, Unknown, AChannel, StandardOutput, StandardError };

Holder holder_of(const FileLook& look);

// True when lines to `standard_stream` would write into a file that an open
// file channel holds: the input itself, under `2<>input`.
bool writes_into_a_channel_file(std::FILE* standard_stream);
