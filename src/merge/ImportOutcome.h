// How one legacy import ended.
#pragma once

namespace veritan {

enum class ImportOutcome {
    Imported,  // the records are in the register
    Cancelled, // the file dialog was cancelled; nothing changed
    Abandoned, // "Прервать" in the name correction: an empty register under the file's name
    Failed,    // the file could not be read or a record could not be converted; no register
};

} // namespace veritan
