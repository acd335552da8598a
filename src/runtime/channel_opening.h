// How a channel comes by its stream: a device name's stream, or a file
// through its order of open attempts, with the guard asked before a file is
// emptied or a standard stream written.
#pragma once

#include "runtime/channel_table.h"
#include "runtime/errors.h"
#include "runtime/text.h"

// How a Binary channel may come by its file: through the whole order of
// attempts, or as a file that is there, for reading alone.
enum Creation { MayCreate, MustExist };

// Opens `name` in `mode` into `entry`, which is left as it was unless the
// open succeeds. The name's separators are turned to the platform's in place.
RuntimeErrorCode open_by_name(ChannelEntry& entry, Text& name, OpenMode mode, Creation creation);
