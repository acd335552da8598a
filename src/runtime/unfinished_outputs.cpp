// A failed run leaves no half-written output behind: the Output files it
// created or emptied and did not finish are removed at its end, so their
// names hold no file, and a make that ran the run builds them again.
//
// Removing was chosen over writing beside the file and moving the new file
// into place. The output is written in place, as ever, so the guard's
// checks of the very file that will hold the lines against the input and
// the standard streams stay as they are; an existing output keeps its
// hard links, its permissions, its owner and, on Windows, its access
// rights; no second name is needed in the folder, nor the right to make
// one there; and Windows never has to replace a name that another process
// holds open. The cost is that a failed run over an existing output leaves
// no file where the old one stood: its bytes were the ones to be replaced.
//
// Only a file that is certainly the run's own is removed: right before the
// removal its name must lead, not through a symbolic link, to the regular
// file that the run created or emptied (same volume, same index) and be
// its only name. A name that has changed since leads to somebody else's
// file, and that is left alone; a file reached through a link or with
// other names is left as written, incomplete.
#include "runtime/unfinished_outputs.h"

#include <new>
#include <utility>

#include "runtime/platform.h"

namespace {

// An Output file that this run created or emptied and left unfinished:
// closed after a loss, or still open when the run failed. Only a failure
// leaves one, so each is kept in storage of its own, taken when it is left;
// a run that succeeds keeps none. Without storage for it, a file is left as
// written.
struct UnfinishedOutput {
    Text name;  // as it was opened
    FileIdentity identity;
    UnfinishedOutput* next;
};

UnfinishedOutput* unfinished_outputs = nullptr;  // the one left last first

void forget(UnfinishedOutput* output) {
    output->~UnfinishedOutput();
    platform.release(output);
}

// What a failed run may do with the name of a file it left unfinished.
enum class Removal {
    Remove,           // the name leads, directly, to the file, its only name
    LeaveIncomplete,  // the file is reached through a link or has other names
    NotTheRunsFile,   // the name leads elsewhere now, or nowhere, or cannot be looked at
};

// Only a volume that is known tells that two files are one.
bool same_regular_file(const FileIdentity& a, const FileIdentity& b) {
    return a.kind == FileKind::Regular && b.kind == FileKind::Regular && a.volume_known && b.volume_known &&
           a.volume == b.volume && a.index == b.index;
}

Removal removal_of(const char* name, const FileIdentity& written) {
    const NameLook look = platform.identify_name(name);
    if (!look.identified) return Removal::NotTheRunsFile;
    if (look.link) return Removal::LeaveIncomplete;
    if (!same_regular_file(look.identity, written)) return Removal::NotTheRunsFile;
    return look.names == 1 ? Removal::Remove : Removal::LeaveIncomplete;
}

bool holds_an_output_written_by_the_run(const ChannelEntry& entry) {
    return entry.run_wrote_its_file && entry.look.has_value();
}

// The name the file was opened under: the channel keeps it as it was given.
// Only a failed run asks; without storage for it the name is empty, and
// leads to no file.
Text opened_name(const ChannelEntry& entry) {
    Text name(entry.name.view());
    if (!name.empty()) platform.use_native_separators(name.data());
    return name;
}

}  // namespace

void note_unfinished_output(const ChannelEntry& entry) {
    if (!holds_an_output_written_by_the_run(entry)) return;
    Text name = opened_name(entry);
    if (name.empty()) return;
    void* storage = platform.allocate(sizeof(UnfinishedOutput));
    if (storage == nullptr) return;
    unfinished_outputs = new (storage) UnfinishedOutput{std::move(name), entry.look->identity, unfinished_outputs};
}

void remove_unfinished_outputs() {
    for (UnfinishedOutput** link = &unfinished_outputs; *link != nullptr;) {
        UnfinishedOutput* output = *link;
        if (removal_of(output->name.c_str(), output->identity) != Removal::Remove) {
            link = &output->next;
            continue;
        }
        // At the end of the run nobody is left to hear that the removal failed.
        platform.remove_name(output->name.c_str());
        *link = output->next;
        forget(output);
    }
}

void forget_unfinished_outputs() {
    while (UnfinishedOutput* output = unfinished_outputs) {
        unfinished_outputs = output->next;
        forget(output);
    }
}

bool output_left_incomplete() {
    for (const UnfinishedOutput* output = unfinished_outputs; output != nullptr; output = output->next) {
        if (removal_of(output->name.c_str(), output->identity) == Removal::LeaveIncomplete) return true;
    }
    for (const ChannelEntry& entry : entries_in_use()) {
        if (entry.stream != nullptr && holds_an_output_written_by_the_run(entry) &&
            removal_of(opened_name(entry).c_str(), entry.look->identity) == Removal::LeaveIncomplete) {
            return true;
        }
    }
    return false;
}
