/*
 * Builds a fixed set of levels, document types and institutions in memory, with no file read.
 */
#include "support/SmallClassifiers.h"

namespace veritan::test {

Classifiers smallClassifiers()
{
    Classifiers c;
    c.levels = {
        {1, u"высшее/специалист"_qs}, {2, u"высшее/бакалавр"_qs}, {3, u"высшее/специалист"_qs}};
    c.docTypes = {
        {1, u"Диплом специалиста"_qs}, {2, u"Диплом бакалавра"_qs}, {3, u"Диплом бакалавра"_qs}};
    c.schools = {{1, 1, QDate(1991, 9, 1), u"Университет \"Север\" & Ко"_qs},
                          {5, 5, QDate(1995, 9, 1), u"Институт Заречья"_qs},
                          {7, 7, QDate(1997, 9, 1), u"Институт Заречья"_qs}};
    // Comes after the three assignments, so that the indexes are rebuilt with the lists already
    // filled.
    c.rebuildIndexes();
    return c;
}

} // namespace veritan::test
