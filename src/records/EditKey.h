// The key of the record being edited (EditedTypeIndex, EditedSeries, EditedNumber), so that a
// record confirmed with its own type, series and number is not reported against itself.
#pragma once

#include <QString>

namespace veritan {

struct EditKey
{
    int EditedTypeIndex = -1; // -1 while adding
    QString EditedSeries;
    QString EditedNumber;
};

} // namespace veritan
