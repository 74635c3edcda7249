// The working memory of the rebuild that runs whenever the list is redrawn (records/
// RegisterRebuild.h). The register keeps it from one rebuild to the next (a save rebuilds right
// after the open did), so that its pages are not cleared by the system again each time, and
// lets it go when it is closed.
#pragma once

#include "core/HashIndex.h"
#include "core/PartsByHash.h"
#include "core/UninitializedVector.h"

#include <QtGlobal>

#include <vector>

namespace veritan {

struct RebuildMemory
{
    UninitializedVector<quint64> keyHashes; // every record's key with its institution
    UninitializedVector<quint64> docKeys;   // every record's key for the key index
    PartsByHash keyParts;                   // the records grouped by their keyHashes
    PartsByHash docKeyParts;                // and by their docKeys
    std::vector<HashIndex> tables;          // one per part of the hash range
};

} // namespace veritan
