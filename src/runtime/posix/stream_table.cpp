// The one table of the POSIX layer's streams, searched by the stream.
#include "runtime/posix/stream_table.h"

#include <cstdint>

#include "runtime/channel_count.h"

namespace {

constexpr StreamEntry FreeEntry{nullptr, -1, 0, false, false, false, 0, false};

StreamEntry stream_entries[ChannelCount];
// Entries whose place_noted is set. A byte, which a write tests in one
// instruction; it holds them all.
std::uint8_t places_noted = 0;
static_assert(ChannelCount <= UINT8_MAX);
// Each entry's buffer; its pages are only touched once a stream uses it.
char entry_buffers[ChannelCount][ChannelBufferSize];

}  // namespace

StreamEntry* stream_entry(FILE* stream) {
    if (stream == nullptr) return nullptr;
    for (StreamEntry& entry : stream_entries) {
        if (entry.stream == stream) return &entry;
    }
    return nullptr;
}

StreamEntry* free_stream_entry() {
    for (StreamEntry& entry : stream_entries) {
        if (entry.stream == nullptr) {
            entry = FreeEntry;
            return &entry;
        }
    }
    return nullptr;
}

char* stream_entry_buffer(const StreamEntry& entry) { return entry_buffers[&entry - stream_entries]; }

void forget_stream_entry(StreamEntry& entry) {
    forget_place(entry);
    entry = FreeEntry;
}

void note_place(StreamEntry& entry, off_t place) {
    if (!entry.place_noted) ++places_noted;
    entry.place_noted = true;
    entry.place = place;
}

void forget_place(StreamEntry& entry) {
    if (entry.place_noted) --places_noted;
    entry.place_noted = false;
}

bool any_place_noted() { return places_noted != 0; }
