// Short texts put in the collator's order without a collation key per text: the characters the
// texts use are ordered by the collator once, each text becomes the bytes of its characters'
// places in that order, and the records are sorted by those bytes. Where letter case or marks
// weigh less than the letters themselves (or the collator joins or skips characters), that
// order may differ from the collator's; it is therefore checked on every two neighbouring
// distinct texts, and counts only when each comes strictly before the next.
#pragma once

#include "list/ParallelSort.h"

#include <QByteArrayView>
#include <QString>

#include <span>

namespace veritan {

struct CharacterOrder
{
    // One per text, sorted (descending when asked, equal texts in register order); runs of equal
    // keys are equal texts, whether or not the order is the collator's.
    UninitializedVector<ByteKey> keys;
    // The keys' order is the collator's, and no two distinct texts are equal to it.
    bool collatorOrder = false;
};

// texts: of at most 16 bytes each, in Windows-1251.
CharacterOrder sortByCharacterOrder(std::span<const QByteArrayView> texts, Qt::SortOrder order);

} // namespace veritan
