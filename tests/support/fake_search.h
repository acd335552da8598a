// A scripted platform directory search for the lookup tests. find_first
// starts over at the first scripted entry, find_next hands out the rest in
// order; every call is logged, and handles count up from 7.
#pragma once

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "runtime/lookup.h"
#include "runtime/platform.h"
#include "support/platform_override.h"

struct FakeSearch {
    std::vector<FoundEntry> entries;
    std::size_t next = 0;
    std::intptr_t next_handle = 7;
    std::vector<std::string> calls;
    bool storage_after_first = true;  // false: fake_allocate fails once find_first ran
    bool searched = false;
};

inline FakeSearch fake_search;

inline std::intptr_t fake_find_first(std::string_view pattern, FoundEntry* entry) {
    fake_search.calls.push_back(std::string("first ").append(pattern));
    fake_search.searched = true;
    fake_search.next = 0;
    if (fake_search.entries.empty()) return -1;
    *entry = fake_search.entries[fake_search.next++];
    return fake_search.next_handle++;
}

inline int fake_find_next(std::intptr_t search, FoundEntry* entry) {
    fake_search.calls.push_back("next " + std::to_string(search));
    if (fake_search.next == fake_search.entries.size()) return 1;
    *entry = fake_search.entries[fake_search.next++];
    return 0;
}

inline int fake_find_close(std::intptr_t search) {
    fake_search.calls.push_back("close " + std::to_string(search));
    return 0;
}

// For Platform::allocate, where a test wants storage logged or refused.
inline void* fake_allocate(std::size_t size) {
    fake_search.calls.push_back("allocate");
    if (fake_search.searched && !fake_search.storage_after_first) return nullptr;
    return std::malloc(size);
}

// A directory entry as the platform reports it.
inline FoundEntry reported_entry(std::uint32_t attributes, const char* name) {
    FoundEntry made = {};
    made.attributes = attributes;
    std::strncpy(made.name, name, sizeof made.name - 1);
    return made;
}

inline void script(std::vector<FoundEntry> entries) { fake_search.entries = std::move(entries); }
inline std::vector<std::string> take_calls() { return std::exchange(fake_search.calls, {}); }

// Puts the fake search into the platform table for a scope, with an empty
// script and log. On leaving, a lookup that matches nothing closes the
// search a test left open while the fake's close is still in place.
class FakeSearchInPlace {
public:
    FakeSearchInPlace() { fake_search = FakeSearch(); }
    ~FakeSearchInPlace() {
        fake_search.entries.clear();
        find_first_file("end", 0);
    }
    FakeSearchInPlace(const FakeSearchInPlace&) = delete;
    FakeSearchInPlace& operator=(const FakeSearchInPlace&) = delete;

private:
    PlatformOverride<decltype(Platform::find_first)> first_{&Platform::find_first, fake_find_first};
    PlatformOverride<decltype(Platform::find_next)> next_{&Platform::find_next, fake_find_next};
    PlatformOverride<decltype(Platform::find_close)> close_{&Platform::find_close, fake_find_close};
};
