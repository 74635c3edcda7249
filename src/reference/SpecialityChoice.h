// How the catalogue dialog offers the classifier's specialities and specializations, and the
// codes of specialities added by hand.
#pragma once

#include "reference/SpecCatalogFile.h"
#include "reference/SpecWorkbook.h"

#include <QStringList>

namespace veritan {

// Specialities that can be chosen, in worksheet order: a 10-character code as
// code + "      | " + name, a 13-character code with "-" as 11th character as code + " | " + name.
QStringList specialityItems(const QList<SpecSheetRow>& rows);

// The code of an offered item: the text before its first "| ", without trailing blanks.
QString codeOfItem(const QString& item);

// Specializations of the speciality of code (a specialization code is first cut back to its
// speciality): rows whose code begins with that code and a blank, as code + "      | " + name.
QStringList specializationItems(const QList<SpecSheetRow>& rows, const QString& code);

// The next code for a speciality added by hand: "K1-" and one more than the highest number
// behind an existing "K1" code, at least three digits. Codes with no number there are passed by.
QString nextHandMadeCode(const QList<SpecCatalogEntry>& entries);

} // namespace veritan
