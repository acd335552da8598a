// Swaps one entry of the platform table for the life of a scope.
#pragma once

#include <cstddef>

#include "runtime/platform.h"

template <typename Entry>
class PlatformOverride {
public:
    PlatformOverride(Entry Platform::*entry, Entry replacement)
        : entry_(entry), saved_(platform.*entry) {
        platform.*entry = replacement;
    }
    ~PlatformOverride() { platform.*entry_ = saved_; }
    PlatformOverride(const PlatformOverride&) = delete;
    PlatformOverride& operator=(const PlatformOverride&) = delete;

    // The entry as it was before the swap, for fakes that pass calls on.
    Entry original() const { return saved_; }

private:
    Entry Platform::*entry_;
    Entry saved_;
};

// A stand-in for Platform::allocate that has no storage to give.
inline void* no_storage(std::size_t) { return nullptr; }
