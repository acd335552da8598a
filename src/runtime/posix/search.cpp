// The POSIX directory search: entries read from the directory stream and
// described by fstatat, for the table's find_first, find_next and find_close.
#include "runtime/posix/search.h"

#include <dirent.h>
#include <errno.h>
#include <fcntl.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

#include "runtime/byte_search.h"
#include "runtime/found_name.h"
#include "runtime/names.h"
#include "runtime/posix/standard_descriptors.h"

namespace {

// Symbolic links that resolve take the kind of their target; every other
// kind of file but a directory and a regular file carries DeviceAttribute.

// An open search. A pattern without wildcards names one entry and needs no
// directory stream; find_next then has nothing more to give.
struct Search {
    bool in_use = false;
    DIR* directory = nullptr;
    char* pattern_copy = nullptr;       // a scan's pattern, which holds the bytes below
    const char* name_pattern = nullptr; // its last component, for the scan
};

// Handles are indexes into this table. The lookup keeps at most one search
// open, so a few slots are plenty; with all of them taken a new search fails
// as if nothing matched.
constexpr int SearchSlots = 8;
Search searches[SearchSlots];

Search* search_for(std::intptr_t handle) {
    if (handle < 0 || handle >= SearchSlots || !searches[handle].in_use) return nullptr;
    return &searches[handle];
}

int free_slot() {
    for (int slot = 0; slot < SearchSlots; ++slot) {
        if (!searches[slot].in_use) return slot;
    }
    return -1;
}

// Fills `entry` for the entry at `path` (relative to `directory_fd`) whose
// own name is `name`. False when it cannot be reported: it vanished since
// the directory listed it. A name longer than the record holds, as some file
// systems allow, is reported cut, as the Windows search reports it.
bool fill_entry(int directory_fd, const char* path, std::string_view name, FoundEntry* entry) {
    struct stat status;
    std::uint32_t attributes = DeviceAttribute;
    if (fstatat(directory_fd, path, &status, 0) == 0) {
        if (S_ISDIR(status.st_mode)) attributes = DirectoryAttribute;
        if (S_ISREG(status.st_mode)) attributes = 0;
        // Like the Windows attribute, the bit belongs to the file and not
        // to whoever asks: no one may write it. The mode says so without a
        // further call.
        if ((status.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0) attributes |= ReadOnlyAttribute;
    } else if (fstatat(directory_fd, path, &status, AT_SYMLINK_NOFOLLOW) != 0) {
        return false;  // gone since the directory listed it
    }
    if (name.starts_with('.')) attributes |= HiddenAttribute;
    entry->attributes = attributes;
    copy_found_bytes(name, entry->name);
    return true;
}

// Reads on in the directory, in the order it lists its entries, until one
// matches the name pattern.
bool next_match(Search& search, FoundEntry* entry) {
    while (const dirent* found = readdir(search.directory)) {
        if (wildcard_match(search.name_pattern, found->d_name) &&
            fill_entry(dirfd(search.directory), found->d_name, found->d_name, entry)) {
            return true;
        }
    }
    return false;
}

void release(Search& search) {
    if (search.directory != nullptr) closedir(search.directory);
    free(search.pattern_copy);
    search = Search();
}

// Opens the directory part of `copy`, cut at its last separator, and reads
// the first match.
bool scan_directory(Search& search, char* copy, FoundEntry* entry) {
    const char* directory = ".";
    if (char* const separator = strrchr(copy, '/'); separator != nullptr) {
        *separator = '\0';
        directory = separator == copy ? "/" : copy;
    }
    // The search may stay open to the end of the run: it takes no standard
    // descriptor.
    if (!posix_hold_closed_standard_descriptors()) return false;
    search.directory = opendir(directory);
    return search.directory != nullptr && next_match(search, entry);
}

}  // namespace

std::intptr_t posix_find_first(std::string_view pattern, FoundEntry* entry) {
    entry->reason = {};
    const int slot = free_slot();
    if (slot < 0) {
        entry->reason = {ReasonSource::CLibrary, EMFILE};
        return -1;
    }
    // Either separator divides directories, as in every other name we take,
    // and a directory scan cuts its copy at the last one. A name with
    // neither a backslash nor a wildcard in its last part, as most are, is
    // looked at as it stands: its copy would be the run's first allocation,
    // which costs some C libraries four system calls (musl's). A wildcard
    // in a folder is a byte of the folder's name.
    const char* const end = pattern.data() + pattern.size();
    const std::string_view last_part = last_name_part(pattern);
    const bool scans = holds_wildcard(last_part);
    const bool needs_copy = scans || find_byte(pattern.data(), end, '\\') != end;
    char* copy = needs_copy ? strdup(pattern.data()) : nullptr;
    if (needs_copy && copy == nullptr) {
        entry->reason = {ReasonSource::CLibrary, ENOMEM};
        return -1;
    }
    if (copy != nullptr) turn_separators(copy, pattern.size(), '\\', '/');
    const char* const name = copy != nullptr ? copy : pattern.data();
    // Turning the separators moves none of them: the last part lies where it did.
    const std::string_view name_part(name + (last_part.data() - pattern.data()), last_part.size());
    const char* const name_pattern = name_part.data();

    Search& search = searches[slot];
    search.in_use = true;
    search.pattern_copy = copy;
    search.name_pattern = copy != nullptr ? name_pattern : nullptr;
    // An empty last component (a pattern ending in a separator) names nothing.
    errno = ENOENT;
    const bool found = !name_part.empty() && (scans ? scan_directory(search, copy, entry)
                                                     : fill_entry(AT_FDCWD, name, name_part, entry));
    if (!found) {
        // A scan that read every entry and matched none leaves errno as it
        // was set above: no such file.
        entry->reason = {ReasonSource::CLibrary, errno};
        release(search);
        return -1;
    }
    return slot;
}

int posix_find_next(std::intptr_t handle, FoundEntry* entry) {
    Search* search = search_for(handle);
    if (search == nullptr || search->directory == nullptr) return -1;
    return next_match(*search, entry) ? 0 : -1;
}

int posix_find_close(std::intptr_t handle) {
    Search* search = search_for(handle);
    if (search == nullptr) return -1;
    release(*search);
    return 0;
}

// Bytes compare exactly, so case counts and "*.*" wants a dot in the name.
// Greedy matching that backs up only to the last star: a later star makes
// every earlier choice final, so the work stays proportional to the product
// of the two lengths whatever the pattern.
bool wildcard_match(const char* pattern, const char* name) {
    const char* star = nullptr;     // the last star met in the pattern
    const char* star_name = nullptr;  // where that star's run currently ends
    while (*name != '\0') {
        if (*pattern == '*') {
            star = pattern++;
            star_name = name;
        } else if (*pattern != '\0' && (*pattern == '?' || *pattern == *name)) {
            ++pattern;
            ++name;
        } else if (star != nullptr) {
            pattern = star + 1;
            name = ++star_name;
        } else {
            return false;
        }
    }
    while (*pattern == '*') ++pattern;
    return *pattern == '\0';
}
