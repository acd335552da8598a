// The streams of the Windows platform table are msvcrt.dll's FILE, which
// the table carries as an opaque Stream; only the Windows files turn one
// into the other.
#pragma once

#include <cstdio>

#include "runtime/platform_types.h"

inline std::FILE* file_of(Stream* stream) { return reinterpret_cast<std::FILE*>(stream); }
inline Stream* stream_of(std::FILE* file) { return reinterpret_cast<Stream*>(file); }
