// How an Output channel comes by its file: the part of a channel's opening
// that looks at an output's name and makes the new file that replaces it.
#pragma once

#include "runtime/channel_table.h"
#include "runtime/errors.h"

// Opens the file output `name`, spelt in the platform's separators, into
// `opened`, whose name is the output's as given, for the line of a failure.
RuntimeErrorCode open_output_file(const Text& name, ChannelEntry& opened);
