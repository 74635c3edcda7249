// The key of the record being edited (typeIndex, series, number), so that a
// record confirmed with its own type, series and number is not reported against itself.
#pragma once

#include <QString>

namespace veritan {

struct EditKey
{
    int typeIndex = -1; // -1 while adding
    QString series;
    QString number;
};

} // namespace veritan
