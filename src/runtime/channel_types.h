// What names a channel and how it is opened, shared by the channel
// operations and the table behind them.
#pragma once

#include <cstdint>

#include "runtime/channel_count.h"

using ChannelNumber = std::int32_t;

enum OpenMode : std::int32_t {
    Binary = 0,  // a file of bytes: read and write, created when missing, else read only
    Output = 3,  // a text file, made anew: a regular file is replaced whole at the close
};
