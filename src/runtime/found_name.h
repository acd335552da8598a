// The name of a found entry put into its record, for a search whose names
// may be longer than the record holds: the UTF-16 names of the Windows search
// and the byte names of the POSIX one. A name that does not fit is cut after
// its last whole character that does. The found name only proves that the
// file is there; the run opens the name it was given.
#pragma once

#include <string_view>

#include "runtime/found_entry.h"

// Converts `name` into `field` through the platform's conversion, zero byte
// included. The record cannot hold every name a file system allows (255
// UTF-16 units can be 765 bytes of UTF-8): one that does not fit is cut after
// its last whole character that does, never inside a surrogate pair.
void copy_found_name(std::u16string_view name, char (&field)[sizeof FoundEntry::name]);

// Copies the bytes of `name` into `field`, zero byte included. One that does
// not fit is cut before the UTF-8 character that would not fit whole: after
// a cut the record never ends in the lead or the first continuation bytes
// of a character. A name in another encoding is cut at some byte all the
// same, and the record still holds a name.
void copy_found_bytes(std::string_view name, char (&field)[sizeof FoundEntry::name]);
