// The file entries of the Windows platform table: opening, identifying,
// removing and emptying files.
#pragma once

#include <cstdio>

#include "runtime/platform.h"

Opened windows_open_existing_file(const char* name, FileAccess access, FileForm form);
Opened windows_create_missing_file(const char* name, FileAccess access, FileForm form);
FileLook windows_identify_file(std::FILE* stream);
NameLook windows_identify_name(const char* name);
Outcome windows_remove_name(const char* name);
Outcome windows_empty_regular_file(std::FILE* stream);
