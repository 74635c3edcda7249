/*
 * Selects institution names for an issuing year and works out the dates of a chosen name. One
 * selection looks at who is in force on the first and last day of the year; the other takes each
 * record's period from Classifiers and keeps those that span the whole year. Both return
 * classifier order, and sorting is a separate step.
 */
#include "reference/SchoolSelection.h"

#include "io/DateText.h"

#include <QCollator>
#include <QHash>
#include <QLocale>

#include <algorithm>

namespace veritan {

std::optional<int> issuingYearOf(const QString& text)
{
    bool ok = false;
    const int year = text.toInt(&ok);
    if (!ok || year < 1 || year > 9999)
        return std::nullopt;
    return year;
}

bool isCompleteYearText(const QString& text)
{
    // "1995" passes; "199" is too short, and "0000" has the length but is year 0, which
    // issuingYearOf() refuses.
    return text.size() == 4 && issuingYearOf(text).has_value();
}

namespace {

// Index of the record in force on day for each code: the latest ValidFrom not after day, the
// later record in classifier order on equal dates.
QHash<int, qsizetype> namesInForceOn(const QList<SchoolNameEntry>& schools, QDate day)
{
    QHash<int, qsizetype> inForce;
    for (qsizetype i = 0; i < schools.size(); ++i) {
        const SchoolNameEntry& s = schools.at(i);
        if (s.validFrom > day)
            continue;
        // The records need not be sorted by date: each one is compared with the best found so far
        // for its code.
        const auto it = inForce.find(s.schoolCode);
        if (it == inForce.end())
            inForce.insert(s.schoolCode, i);
        else if (schools.at(*it).validFrom <= s.validFrom)
            *it = i;
    }
    return inForce;
}

} // namespace

QStringList namesInForceDuringYear(const QList<SchoolNameEntry>& schools, int year)
{
    QStringList names;
    if (year < FirstListedYear) {
        for (const SchoolNameEntry& s : schools)
            names.append(s.name);
        return names;
    }
    // If an institution is renamed on 01.06.2005, the year 2005 gives the old name at the start
    // and the new one at the end, and both are offered. A name that both began and ended between
    // these two days is left out.
    const auto atStart = namesInForceOn(schools, QDate(year, 1, 1));
    const auto atEnd = namesInForceOn(schools, QDate(year, 12, 31));
    for (qsizetype i = 0; i < schools.size(); ++i) {
        const int code = schools.at(i).schoolCode;
        // The default -1 equals no index, so a code without a name in force on that day chooses
        // nothing.
        const bool chosen = atStart.value(code, -1) == i || atEnd.value(code, -1) == i;
        if (chosen && !names.contains(schools.at(i).name))
            names.append(schools.at(i).name);
    }
    return names;
}

QStringList namesCoveringYear(const Classifiers& classifiers, int year, const QString& filter)
{
    QStringList names;
    const QDate yearStart(year, 1, 1), yearEnd(year, 12, 31);
    for (const SchoolNameEntry& s : classifiers.schools) {
        if (!filter.isEmpty() && !s.name.contains(filter, Qt::CaseSensitive))
            continue;
        if (year >= FirstListedYear) {
            // The period ends on the next name's first day, so a name replaced on 31.12 of the
            // year still passes as covering it.
            const auto period = classifiers.SchoolPeriod(s.id);
            if (!period || period->from > yearStart || period->to < yearEnd)
                continue;
        }
        names.append(s.name);
    }
    return names;
}

void sortSchoolNames(QStringList& names)
{
    // Comparing character codes would put "Ё" before "А"; the Russian collator gives dictionary
    // order. The stable sort keeps names it holds equal in their previous order.
    QCollator collator{QLocale(QLocale::Russian, QLocale::Russia)};
    collator.setCaseSensitivity(Qt::CaseInsensitive);
    std::stable_sort(names.begin(), names.end(), [&collator](const QString& a, const QString& b) {
        return collator.compare(a, b) < 0;
    });
}

NamePeriod periodOfName(const QList<SchoolNameEntry>& schools, const QString& name,
                        QDate previousFrom)
{
    NamePeriod period{previousFrom, openPeriodEnd()};
    int code = 0;
    const auto first = std::find_if(schools.cbegin(), schools.cend(),
                                    [&name](const SchoolNameEntry& s) { return s.name == name; });
    if (first != schools.cend()) {
        period.from = first->validFrom;
        code = first->schoolCode;
    }
    // Narrows the end to the earliest later start, whatever the record order: with starts in 2000,
    // 2010 and 2005, the name from 2000 ends in 2005. The strict comparison keeps records of the
    // same date from closing the period at once.
    for (const SchoolNameEntry& s : schools)
        if (s.schoolCode == code && s.validFrom > period.from && s.validFrom < period.to)
            period.to = s.validFrom;
    return period;
}

QString periodLabelText(const NamePeriod& period)
{
    return QStringLiteral("Период выдачи документов: с ") + formatDateText(period.from) +
           QStringLiteral(" по ") + formatDateText(period.to);
}

} // namespace veritan
