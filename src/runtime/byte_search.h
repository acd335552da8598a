// Searches of a run of bytes of known length that look at sixteen bytes at
// a time, whatever the processor: a long name or command line costs little
// more than a short one, and nothing past the run is ever read.
#pragma once

// The first byte of [at, end) whose value is at most `highest`, or `end`.
const char* find_byte_up_to(const char* at, const char* end, unsigned char highest);

// The first byte of [at, end) that is `byte`, or `end`.
const char* find_byte(const char* at, const char* end, char byte);

// The first byte of [at, end) that is `first` or `second`, or `end`.
const char* find_either(const char* at, const char* end, char first, char second);

// The last byte of [begin, end) that is `first` or `second`, or null.
const char* find_last_either(const char* begin, const char* end, char first, char second);
