// Two files of one folder replaced together: after a crash, a kill or a power cut both are
// the old ones or both the new ones.
//
// Both temporaries are synced first. Then each target that exists gets a second name
// ("<name>.kavio-previous", a hard link) and a record naming the pair ("<first>.kavio-pair")
// is written and synced with the folder; only then are the two temporaries renamed over their
// targets. The record goes once both renames are on the disk, the second names after it.
// While a record stands the commit is unfinished: RecoverPairCommits puts back what each
// second name holds and removes a target that had none (a pair that did not exist before
// stays absent), so the old pair comes back whole.
#pragma once

#include <filesystem>

#include "platform/replace_file.h"

namespace platform {

// Replaces the targets of `first` and `second` (in one folder) together. False when either
// could not be written, synced or renamed; both targets are then what they were.
bool CommitPair(StreamingReplacement& first, StreamingReplacement& second);

// Finishes the pair commits cut short in `folder`: a standing record brings its old pair
// back; second names left after a finished commit go. Run before the folder's files are
// read or replaced.
void RecoverPairCommits(const std::filesystem::path& folder);

}  // namespace platform
