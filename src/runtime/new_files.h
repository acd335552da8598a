// The files a run makes to replace its regular outputs. An output is never
// written in place: its lines go into a new file of the run's own, beside
// it in its folder, which the close puts in its place in one step once
// every byte is judged written. A failed or interrupted run removes only
// that new file, and the output's name holds the old file, or none, as
// before the run.
#pragma once

#include <cstddef>
#include <string_view>

#include "runtime/failure_record.h"
#include "runtime/platform.h"
#include "runtime/text.h"

// A new file's name in the output's folder: a leading dot hides it from a
// POSIX wildcard and a listing, and it ends in none of the user's
// extensions, so no pattern such as *.asm or *.raw that the user gives this
// run or the next finds it.
inline constexpr std::string_view NewFilePrefix = ".glyphform-";
inline constexpr int NewFileNameDigits = 8;  // hexadecimal
inline constexpr std::string_view NewFileSuffix = ".new";
inline constexpr std::size_t NewFileNameLength = NewFilePrefix.size() + NewFileNameDigits + NewFileSuffix.size();

struct NewFile;

// A new file made for an output, or why none could be made.
struct MadeFile {
    Stream* stream;
    NewFile* file;
    FailedAct act;  // when no stream: Create, Unidentified or TakeRights
    Reason reason;  // when no stream
};

// Makes a new file in the folder of `target`, to take its place at the
// close; with `rights`, it takes them over, as far as the run may.
MadeFile make_new_file(std::string_view target, const FileRights* rights);

// What became of a new file at its close.
struct Placing {
    FailedAct act;  // None when the file is in place
    Reason reason;
};

// Closes the stream and, when that succeeds, puts the new file in the
// place of its target. A new file that does not get there is removed.
Placing put_new_file_in_place(NewFile* file, Stream* stream);

// Removes the new file and closes its stream: the output keeps what it
// held before the run.
void discard_new_file(NewFile* file, Stream* stream);

// A new file that a failed run could not remove, and why: for the line
// that says why the run failed. Null when there is none.
struct LeftBehind {
    Text name;
    Reason reason;
};
const LeftBehind* new_file_left_behind();

// Forgets every new file and the record of one left behind; part of
// clear_channel_table.
void forget_new_files();
