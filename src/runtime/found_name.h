// The name of a found entry, given in UTF-16, put into the record in the
// code page, for a search that runs on UTF-16 names.
#pragma once

#include <string_view>

#include "runtime/found_entry.h"

// Converts `name` into `field` through the platform's conversion, zero byte
// included. The record cannot hold every name a file system allows (255
// UTF-16 units can be 765 bytes of UTF-8): one that does not fit is cut after
// its last whole character that does, never inside a surrogate pair.
void copy_found_name(std::u16string_view name, char (&field)[sizeof FoundEntry::name]);
