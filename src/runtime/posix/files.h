// The file entries of the POSIX platform table: opening, identifying,
// making, renaming and removing files.
#pragma once

#include <cstddef>
#include <cstdint>

#include "runtime/platform.h"

Opened posix_open_existing_file(const char* name, FileAccess access, FileForm form);
Opened posix_create_missing_file(const char* name, FileAccess access, FileForm form);
FileLook posix_identify_file(Stream* stream);
NameLook posix_identify_name(const char* name);
Outcome posix_link_target(const char* name, char* target, std::size_t capacity);
Opened posix_create_new_file(const char* name);
Outcome posix_set_rights(Stream* stream, const FileRights& rights);
Outcome posix_replace_name(const char* from, const char* to);
Outcome posix_remove_name(const char* name);
std::uint32_t posix_unique_seed();
