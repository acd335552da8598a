// How a channel comes by its stream: a device name's stream, or a file
// through its order of open attempts, with the guard asked before a file is
// replaced or a standard stream written.
#pragma once

#include "runtime/channel_table.h"
#include "runtime/errors.h"
#include "runtime/text.h"

// How a Binary channel may come by its file: through the whole order of
// attempts, or as a file that is there, for reading alone.
enum Creation { MayCreate, MustExist };

// Opens `given` in `mode` into `entry`, which is left as it was unless the
// open succeeds. `name` is a zero-terminated copy of `given`, whose
// separators are turned to the platform's in place, and which the entry
// may keep.
RuntimeErrorCode open_by_name(ChannelEntry& entry, std::string_view given, Text& name, OpenMode mode,
                              Creation creation);
