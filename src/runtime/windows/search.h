// The Windows file search, with the contract of the platform table's
// find_first, find_next and find_close.
#pragma once

#include <cstdint>
#include <string_view>

#include "runtime/found_entry.h"

std::intptr_t windows_find_first(std::string_view pattern, FoundEntry* entry);
int windows_find_next(std::intptr_t search, FoundEntry* entry);
int windows_find_close(std::intptr_t search);
