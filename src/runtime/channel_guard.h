// The guard of the channel opens: may an open write into or empty a file
// that somebody else holds, an open file channel or a standard stream?
#pragma once

#include <cstdio>

#include "runtime/platform.h"

// True when an Output open may empty the file it looked at: one that no open
// file channel holds and that is no standard stream's file. One the platform
// cannot identify may be any of them.
bool may_be_emptied(const FileLook& look);

// True when lines to `standard_stream` would write into a file that an open
// file channel holds: the input itself, under `2<>input`.
bool writes_into_a_channel_file(std::FILE* standard_stream);
