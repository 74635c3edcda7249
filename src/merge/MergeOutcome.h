// How one run of the merge command ended.
#pragma once

namespace veritan {

enum class MergeOutcome {
    Merged,     // the result file was written
    Cancelled,  // the file dialog was cancelled
    Refused,    // fewer than two files, no result name, or a result that is a source
    Duplicates, // documents repeat: "Error.txt" instead of a result
    Failed,     // a file could not be read or written; no result
};

} // namespace veritan
