/*
 * Finds a type text's index by scanning earlier answers byte for byte, decoding the text only on a
 * miss.
 */
#include "merge/MergeTypeIndex.h"

#include "reference/Classifiers.h"
#include "io/Cp1251.h"

namespace veritan {

int MergeTypeIndex::of(QByteArrayView typeText)
{
    for (const auto& [text, index] : std::as_const(m_indexByText))
        if (text == typeText)
            return index;
    const int index = m_classifiers.DocTypeIndexOf(cp1251::decode(typeText));
    // Stores an owned copy, since the viewed bytes need not outlive this call.
    m_indexByText.append({typeText.toByteArray(), index});
    return index;
}

} // namespace veritan
