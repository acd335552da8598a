// The file entries of the Windows platform table: opening, identifying,
// making, moving and removing files.
#pragma once

#include <cstddef>
#include <cstdint>

#include "runtime/platform.h"

Opened windows_open_existing_file(const char* name, FileAccess access, FileForm form);
Opened windows_create_missing_file(const char* name, FileAccess access, FileForm form);
FileLook windows_identify_file(Stream* stream);
// A link comes back identified but with an empty identity and `names` 0, so callers test `link`
// first.
NameLook windows_identify_name(const char* name);
// `capacity` counts the closing NUL: a target of 10 characters needs 11, or the call fails with
// ENAMETOOLONG.
Outcome windows_link_target(const char* name, char* target, std::size_t capacity);
Opened windows_create_new_file(const char* name);
Outcome windows_set_rights(Stream* stream, const FileRights& rights);
// Blocks while `to` is in use: 20 attempts with 19 waits of 5 ms, nominally 95 ms, before it
// fails.
Outcome windows_replace_name(const char* from, const char* to);
Outcome windows_remove_name(const char* name);
std::uint32_t windows_unique_seed();
// `*index` is written only on success.
bool windows_file_index(std::intptr_t handle, std::uint64_t* index);
