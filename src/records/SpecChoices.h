// The speciality, specialization and qualification lists of the record editor, drawn from the
// speciality catalogue: all values (mode 0), those of the chosen speciality (mode 1) or of the
// chosen speciality and specialization (mode 2). Each list is sorted and holds no value twice
// and no empty value.
#pragma once

#include "reference/SpecCatalogFile.h"

#include <QStringList>

namespace veritan {

struct SpecChoices
{
    QStringList specialities;    // filled in mode 0 only
    QStringList specializations; // filled in modes 0 and 1
    QStringList qualifications;
};

SpecChoices specChoices(const QList<SpecCatalogEntry>& catalogue, int mode,
                        const QString& speciality, const QString& specialization);

// The order the lists are shown in: alphabetical, letter case aside.
void sortChoices(QStringList& values);

} // namespace veritan
