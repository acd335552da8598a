// The console texts of the program and the sprite source it writes, as the
// tests of whole runs expect them. The build hands in the project's version
// as GLYPHFORM_VERSION.
#pragma once

#include <cstdio>
#include <string>

#ifdef _WIN32
inline const std::string FileLineEnd = "\r\n";  // text mode stores LF as CR LF
#else
inline const std::string FileLineEnd = "\n";
#endif

inline const std::string Banner =
    "Simple raw sprite data to ACME compatible data converter.\n"
    "glyphform " GLYPHFORM_VERSION ", MIT licence\n"
    "\n"
    "\n";

inline const std::string Usage =
    "Usage:\n"
    "glyphform filename [-o output]\n"
    "\n"
    "filename is the raw sprite data to convert to ACME compatible data code\n"
    "-o output (optional) will create a file called output with the ACME data code\n"
    "\n"
    "Open the resulting file named filename.out or the name you provided with -o\n"
    "in your favorite editor and copy_n_paste into your sourcecode.\n";

inline const std::string BadFilename = "Bad filename!\n";

inline const std::string Done = "Done!\n";

inline const std::string TrapLines =
    "Fatal error occured!\n"
    "Check your command line.\n"
    "If that dosnt help check your disk space.\n"
    "If all fails contact me!\n";

inline std::string converting_line(const std::string& input) {
    return "Converting " + input + " to ACME data...\n";
}

// The three !byte lines for the first 63 bytes of `input`, missing bytes as 0.
inline std::string sprite_source(const std::string& input, const std::string& line_end = FileLineEnd) {
    std::string source;
    for (std::size_t position = 0; position < 63; ++position) {
        if (position % 21 == 0) source += "!byte ";
        const unsigned value = position < input.size() ? static_cast<unsigned char>(input[position]) : 0;
        char item[8];
        std::snprintf(item, sizeof item, "$%x", value);
        source += item;
        source += position % 21 == 20 ? line_end : ",";
    }
    return source;
}
