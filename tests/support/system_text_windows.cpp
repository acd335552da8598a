// The system's message texts, which a Windows test compares with a reason.
#include "support/reason_lines.h"

#include <windows.h>  // after the program's headers, whose names its byte would shadow

std::string system_text(std::uint32_t code) {
    char text[512];
    DWORD length = FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr, code, 0, text,
                                  sizeof text, nullptr);
    while (length > 0 && (text[length - 1] == '\n' || text[length - 1] == '\r' || text[length - 1] == ' ')) --length;
    return std::string(text, length);
}
