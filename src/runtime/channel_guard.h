// The guard of the channel opens: may an open write into or replace a file
// that somebody else holds, an open file channel or a standard stream?
#pragma once

#include <cstddef>
#include <string_view>

#include "runtime/channel_types.h"
#include "runtime/platform.h"
#include "runtime/text.h"

// Who may hold the file an Output open looked at. Only a file that nobody
// holds may be replaced; one the platform cannot identify may be anybody's.
enum class Holder { Nobody, Unknown, AChannel, StandardOutput, StandardError };

// The holder of `look`; for AChannel, `channel` is set to the lowest
// number of the open file channels that may hold it.
Holder holder_of(const FileLook& look, ChannelNumber& channel);

// True when standard output, as it was at the start of the run, may stand
// on the regular file of `look`.
bool standard_output_stands_on(const FileLook& look);

// Room for the name a symbolic link leads to.
inline constexpr std::size_t LongestTargetName = 4096;

// What a name leads to, a final symbolic link followed: the look at the
// file, which `file` names, `name` itself or, through a link, `target`. A
// link whose target cannot be named (it leads nowhere, or to a pipe) stays
// a link, and `resolution` says why.
struct FollowedLook {
    NameLook look;
    std::string_view file;  // followed by a zero
    Outcome resolution;
};
FollowedLook look_through_link(const Text& name, char (&target)[LongestTargetName]);

// True when `standard_stream` stands on the regular file that `name` leads
// to, through a symbolic link too: a name of a file that no channel holds,
// such as an input not yet opened or closed already.
bool stands_on_named_file(Stream* standard_stream, std::string_view name);

// The lowest number of the open file channels whose file lines to
// `standard_stream` would write into (the input itself, under `2<>input`),
// or 0 for none.
ChannelNumber channel_written_into(Stream* standard_stream);
