// The Windows file search: msvcrt.dll's _wfindfirst, _wfindnext and
// _findclose, with every name handed on in the code page.
#include "runtime/windows/search.h"

#include <windows.h>

#include <io.h>
#include <stdlib.h>

#include "runtime/found_name.h"

namespace {

// The search runs on UTF-16 names. The narrow one hands back each name in
// the code page inside a record of 260 bytes, and what it does with a name
// too long for it is the system's affair; here the portable code cuts it.
void copy_entry(const _wfinddata_t& found, FoundEntry* entry) {
    entry->attributes = found.attrib;
    // WCHAR is a 16-bit UTF-16 unit, as char16_t is.
    copy_found_name(reinterpret_cast<const char16_t*>(found.name), entry->name);
}

}  // namespace

// The pattern read in the code page, as the narrow search would read it.
std::intptr_t windows_find_first(const char* pattern, FoundEntry* entry) {
    const int units = MultiByteToWideChar(CP_ACP, 0, pattern, -1, nullptr, 0);
    if (units <= 0) return -1;
    wchar_t* const wide = static_cast<wchar_t*>(malloc(static_cast<std::size_t>(units) * sizeof(wchar_t)));
    if (wide == nullptr) return -1;
    intptr_t search = -1;
    _wfinddata_t found;
    if (MultiByteToWideChar(CP_ACP, 0, pattern, -1, wide, units) == units) search = _wfindfirst(wide, &found);
    free(wide);
    if (search >= 0) copy_entry(found, entry);
    return search;
}

int windows_find_next(std::intptr_t search, FoundEntry* entry) {
    _wfinddata_t found;
    const int result = _wfindnext(search, &found);
    if (result == 0) copy_entry(found, entry);
    return result;
}

int windows_find_close(std::intptr_t search) { return _findclose(search); }
