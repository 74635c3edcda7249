// The documents of the open register counted by document type (named and ordered as the
// statistics report names them) and year of issue, for the chart beside the report.
#pragma once

#include <QList>
#include <QString>
#include <QStringList>

namespace veritan {

class Classifiers;
struct RegisterState;

struct StatisticCounts
{
    // Type names in the order of their first record, as in the report; a position outside the
    // classifier is named as the report names it, with its stored text.
    QStringList types;
    // The years of issue in ascending order; a date of issue that is no dd.MM.yyyy date is
    // listed as it is stored.
    QStringList years;
    // count[t][y]: records of types[t] issued in years[y].
    QList<QList<qsizetype>> count;
    qsizetype total = 0;

    qsizetype at(qsizetype type, qsizetype year) const { return count.at(type).at(year); }
};

// Counts the records of state's list; the work is spread over the cores.
StatisticCounts statisticCounts(const RegisterState& state, const Classifiers& classifiers);

} // namespace veritan
