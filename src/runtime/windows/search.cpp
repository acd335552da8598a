// The Windows file search: msvcrt.dll's _wfindfirst, _wfindnext and
// _findclose, with every name handed on in the code page.
#include "runtime/windows/search.h"

#include <windows.h>

#include <io.h>
#include <stdlib.h>

#include "runtime/found_name.h"
#include "runtime/windows/reasons.h"

namespace {

// A name Windows keeps for a device in every folder: CON, PRN, AUX, NUL,
// COM1 to COM9 and LPT1 to LPT9, in any letter case, with any extension.
// Opening one opens the device, whatever the folder holds.
bool is_a_device_name(const wchar_t* name) {
    std::size_t length = 0;
    while (name[length] != L'\0' && name[length] != L'.') ++length;
    while (length > 0 && name[length - 1] == L' ') --length;
    const auto upper = [&](std::size_t at) { return name[at] >= L'a' && name[at] <= L'z' ? name[at] - 32 : name[at]; };
    const auto starts = [&](const wchar_t* word) {
        for (std::size_t at = 0; at < 3; ++at) {
            if (static_cast<wchar_t>(upper(at)) != word[at]) return false;
        }
        return true;
    };
    if (length == 3) return starts(L"CON") || starts(L"PRN") || starts(L"AUX") || starts(L"NUL");
    return length == 4 && (starts(L"COM") || starts(L"LPT")) && name[3] >= L'1' && name[3] <= L'9';
}

// The search runs on UTF-16 names. The narrow one hands back each name in
// the code page inside a record of 260 bytes, and what it does with a name
// too long for it is the system's affair; here the portable code cuts it.
void copy_entry(const _wfinddata_t& found, FoundEntry* entry) {
    entry->attributes = found.attrib;
    if (is_a_device_name(found.name)) entry->attributes = DeviceAttribute;
    // WCHAR is a 16-bit UTF-16 unit, as char16_t is.
    copy_found_name(reinterpret_cast<const char16_t*>(found.name), entry->name);
}

}  // namespace

// The pattern read in the code page, as the narrow search would read it,
// with either separator dividing folders, as in every other name the
// program takes: a \\?\ name, which the system takes as it stands, too. A
// search that finds nothing says why as the system does, but a missing
// name gives the contract's ENOENT.
std::intptr_t windows_find_first(std::string_view pattern, FoundEntry* entry) {
    entry->reason = {};
    const int units = MultiByteToWideChar(CP_ACP, 0, pattern.data(), -1, nullptr, 0);
    if (units <= 0) {
        entry->reason = reason_of_system();
        return -1;
    }
    wchar_t* const wide = static_cast<wchar_t*>(malloc(static_cast<std::size_t>(units) * sizeof(wchar_t)));
    if (wide == nullptr) {
        entry->reason = {ReasonSource::CLibrary, ENOMEM};
        return -1;
    }
    intptr_t search = -1;
    _wfinddata_t found;
    forget_reason();
    if (MultiByteToWideChar(CP_ACP, 0, pattern.data(), -1, wide, units) == units) {
        for (int at = 0; at < units; ++at) {
            if (wide[at] == L'/') wide[at] = L'\\';
        }
        search = _wfindfirst(wide, &found);
    }
    const Reason reason = c_library_error() == ENOENT ? Reason{ReasonSource::CLibrary, ENOENT} : reason_of_c_library();
    free(wide);
    if (search >= 0) {
        copy_entry(found, entry);
    } else {
        entry->reason = reason;
    }
    return search;
}

int windows_find_next(std::intptr_t search, FoundEntry* entry) {
    _wfinddata_t found;
    const int result = _wfindnext(search, &found);
    if (result == 0) copy_entry(found, entry);
    return result;
}

int windows_find_close(std::intptr_t search) { return _findclose(search); }
