// Which institution names the attributes dialog offers for an issuing year, and the validity
// period it shows for a chosen name.
#pragma once

#include "reference/Classifiers.h"

#include <QString>
#include <QStringList>

#include <optional>

namespace veritan {

// Years below this one are not dated: every name of the classifier is offered.
inline constexpr int FirstListedYear = 1991;

// The year a text names: a whole number that is a calendar year (1 to 9999), else nothing.
std::optional<int> issuingYearOf(const QString& text);
// A year text complete enough to rebuild the list: four characters that name a year.
bool isCompleteYearText(const QString& text);

// Names offered for a year, in classifier order: below FirstListedYear every name (duplicates
// included); otherwise each name once that is in force on 01.01 or on 31.12 of the year.
QStringList namesInForceDuringYear(const QList<SchoolNameEntry>& schools, int year);

// Names whose validity covers the whole year and that contain filter (case-sensitive); below
// FirstListedYear every name that contains it. The same name may come twice.
QStringList namesCoveringYear(const Classifiers& classifiers, int year, const QString& filter);

// Alphabetical order of the institution list.
void sortSchoolNames(QStringList& names);

struct NamePeriod
{
    QDate from;
    QDate to;
};

// Validity of the first record bearing name: its ValidFrom to the next name of the same
// institution, or 01.01.2100. Without such a record the start stays previousFrom and the end
// is looked up among the records of code 0.
NamePeriod periodOfName(const QList<SchoolNameEntry>& schools, const QString& name,
                        QDate previousFrom);

QString periodLabelText(const NamePeriod& period);

} // namespace veritan
