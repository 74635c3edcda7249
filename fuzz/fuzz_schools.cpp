// Schools.xml: the institutions and their names over time, and the periods derived from them.
#include "FuzzSupport.h"

#include "reference/ClassifierFiles.h"

#include <QHash>
#include <QSet>

using namespace veritan;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QString path = fuzz::writeInput(data, size, QStringLiteral("VUZSchools.xml"));
    Classifiers c;
    const QString label = QStringLiteral("Schools.xml");
    const QString error = readSchoolsFile(path, label, c.schools);
    if (!error.isEmpty()) {
        fuzz::check(fuzz::isOperatorMessage(error, u'"' + label + u'"') &&
                        error.contains(QStringLiteral("строка")),
                    "a faulty line of Schools.xml is named in a Russian message", error);
        return 0;
    }
    c.rebuildIndexes();
    QSet<int> seen;
    QHash<QString, int> firstIdByName;
    for (const SchoolNameEntry& s : c.schools) {
        fuzz::check(s.validFrom.isValid(), "every name has its date");
        firstIdByName.insert(s.name, firstIdByName.value(s.name, s.id));
        fuzz::check(c.SchoolIdByName(s.name) == firstIdByName.value(s.name),
                    "a name gives the id of its first record", s.name);
        // Lookups by id take the first record of the id.
        if (seen.contains(s.id))
            continue;
        seen.insert(s.id);
        const auto period = c.SchoolPeriod(s.id);
        const auto years = c.schoolPeriodYears(s.id);
        fuzz::check(period.has_value() && years.has_value(), "every id has its period");
        fuzz::check(period->from == s.validFrom, "a period begins with its name");
        fuzz::check(years->first == period->from.year() && years->second == period->to.year(),
                    "the period's years are those of its dates",
                    QString::number(years->first) + u' ' + QString::number(years->second));
        // The day after this name becomes valid, a name of the same institution is in force
        // that became valid by then (this one or one of the same date).
        const QDate next = s.validFrom.addDays(1);
        const int atNext = c.SchoolIdAtDate(s.id, next);
        bool known = false;
        for (const SchoolNameEntry& t : c.schools)
            known = known || (t.id == atNext && t.schoolCode == s.schoolCode && t.validFrom < next);
        fuzz::check(known, "a name is in force the day after it becomes valid",
                    QString::number(atNext));
        c.SchoolNameById(s.id);
    }
    return 0;
}
