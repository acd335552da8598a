// What becomes of the Output files that a run leaves unfinished: a failed
// run removes each one that its name still leads to, directly and as its
// only name, and leaves the others as they were written.
#pragma once

#include "runtime/channel_table.h"

// Keeps the name and the file of `entry`, an Output file that this run
// created or emptied and now leaves unfinished; nothing for another entry.
void note_unfinished_output(const ChannelEntry& entry);

// Removes every unfinished output whose name still leads, not through a
// symbolic link, to the very regular file this run created or emptied, and
// is that file's only name. Every stream on it is closed by then: Windows
// removes no name of an open file.
void remove_unfinished_outputs();

// Forgets every unfinished output; part of clear_channel_table.
void forget_unfinished_outputs();
