// Replacing or writing harms only a regular file, and only one that another
// open stream of the program holds: the files of the open file channels and
// those under standard output and standard error.
#include "runtime/channel_guard.h"

#include "runtime/channel_table.h"
#include "runtime/console.h"
#include "runtime/text.h"

namespace {

// The file under an open channel, looked at on the first question and known
// from then on.
const FileLook& look_at_channel(ChannelEntry& entry) {
    if (!entry.look) entry.look = platform.identify_file(entry.stream);
    return *entry.look;
}

// A file the platform cannot identify may be any file; a device, a pipe or
// the null device is nobody's. A file whose volume is unknown may be the
// file of its index on any volume: taken for another file, it would be
// replaced, where taken for the same one it only refuses the run.
bool may_be_same_regular_file(const FileLook& a, const FileLook& b) {
    for (const FileLook* look : {&a, &b}) {
        if (look->identified && look->identity.kind != FileKind::Regular) return false;
    }
    if (!a.identified || !b.identified) return true;
    return same_file(a.identity, b.identity, UnknownVolume::SameFile);
}

bool is_open_file_channel(const ChannelEntry& entry) {
    return entry.stream != nullptr && entry.device == FileDevice;
}

// The lowest number of an open file channel whose file `look` may be, or 0.
ChannelNumber channel_holding(const FileLook& look) {
    ChannelNumber channel = 0;
    for (ChannelEntry& entry : entries_in_use()) {
        ++channel;
        if (is_open_file_channel(entry) && may_be_same_regular_file(look_at_channel(entry), look)) return channel;
    }
    return 0;
}

bool any_file_channel_open() {
    for (const ChannelEntry& entry : entries_in_use()) {
        if (is_open_file_channel(entry)) return true;
    }
    return false;
}

// A standard stream that the platform cannot identify is taken for nobody's
// file: a check that refused it would refuse every run that such a stream
// stands beside, whatever its output.
FileLook as_standard_streams_file(FileLook look) {
    if (!look.identified) look = FileLook{true, {FileKind::Other, 0, 0}, {}};
    return look;
}

FileLook look_at_standard_stream(Stream* standard_stream) {
    return as_standard_streams_file(platform.identify_file(standard_stream));
}

bool is_the_file_of(Stream* standard_stream, const FileLook& look) {
    return may_be_same_regular_file(look_at_standard_stream(standard_stream), look);
}

}  // namespace

// An Output file that is the program's own standard output or error would
// be replaced under the messages written there, which would then be lost.
Holder holder_of(const FileLook& look, ChannelNumber& channel) {
    if (!look.identified) return Holder::Unknown;
    channel = channel_holding(look);
    if (channel != 0) return Holder::AChannel;
    if (standard_output_stands_on(look)) return Holder::StandardOutput;
    if (is_the_file_of(platform.standard_error_stream(), look)) return Holder::StandardError;
    return Holder::Nobody;
}

bool standard_output_stands_on(const FileLook& look) {
    return may_be_same_regular_file(as_standard_streams_file(standard_output_look()), look);
}

FollowedLook look_through_link(const Text& name, char (&target)[LongestTargetName]) {
    FollowedLook followed{platform.identify_name(name.c_str()), name.view(), {true, {}}};
    if (!followed.look.identified || !followed.look.link) return followed;
    followed.resolution = platform.link_target(name.c_str(), target, LongestTargetName);
    if (!followed.resolution.succeeded) return followed;
    followed.file = std::string_view(target);
    followed.look = platform.identify_name(target);
    return followed;
}

// The name is looked at as an output's is, and spelt as the platform spells
// names; one that cannot be looked at leads to no file.
bool stands_on_named_file(Stream* standard_stream, std::string_view name) {
    if (name.empty()) return false;
    Text spelt(name);
    if (spelt.empty()) return false;
    platform.use_native_separators(spelt.data(), spelt.size());
    char target[LongestTargetName];
    const NameLook look = look_through_link(spelt, target).look;
    if (!look.identified || look.link || look.identity.kind != FileKind::Regular) return false;
    return is_the_file_of(standard_stream, FileLook{true, look.identity, {}});
}

ChannelNumber channel_written_into(Stream* standard_stream) {
    return any_file_channel_open() ? channel_holding(look_at_standard_stream(standard_stream)) : 0;
}
