// The file entries of the POSIX platform table: opening, identifying,
// removing and emptying files.
#pragma once

#include <cstdio>

#include "runtime/platform.h"

Opened posix_open_existing_file(const char* name, FileAccess access, FileForm form);
Opened posix_create_missing_file(const char* name, FileAccess access, FileForm form);
FileLook posix_identify_file(std::FILE* stream);
NameLook posix_identify_name(const char* name);
Outcome posix_remove_name(const char* name);
Outcome posix_empty_regular_file(std::FILE* stream);
