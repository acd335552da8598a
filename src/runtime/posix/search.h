// The POSIX directory search, with the contract of msvcrt's _findfirst,
// _findnext and _findclose: the entries of the pattern's directory whose
// names match its last component.
#pragma once

#include <cstdint>
#include <string_view>

#include "runtime/found_entry.h"

std::intptr_t posix_find_first(std::string_view pattern, FoundEntry* entry);
int posix_find_next(std::intptr_t search, FoundEntry* entry);
int posix_find_close(std::intptr_t search);

// `*` matches any run of bytes, `?` any one byte; letter case counts.
bool wildcard_match(const char* pattern, const char* name);
