/*
 * Answers lookups by name, id, code and date over the lists of levels, document types and
 * institutions. The lists are filled from outside; rebuildIndexes then derives the tables that
 * most lookups read, and it has to run again after any change to a list, because the tables hold
 * positions in it. Levels and types are known by their position, institutions by their id. A
 * failed search gives -1, an absent value or a fixed text, depending on the method.
 */
#include "reference/Classifiers.h"

#include "io/DateText.h"

#include <algorithm>

namespace veritan {

void Classifiers::rebuildIndexes()
{
    m_schoolById.clear();
    m_schoolIdByName.clear();
    m_levelByName.clear();
    m_typeByName.clear();
    m_schoolsByCode.clear();
    m_periods.clear();
    m_periodYears.clear();
    m_duplicateTypes.clear();

    for (qsizetype i = 0; i < schools.size(); ++i)
        m_schoolsByCode[schools.at(i).schoolCode].append(i);
    // The sort must be stable: names with the same date keep their file order, and SchoolIdAtDate
    // picks the first of them. The periods below need the order by date.
    for (QList<qsizetype>& records : m_schoolsByCode)
        std::stable_sort(records.begin(), records.end(), [this](qsizetype a, qsizetype b) {
            return schools.at(a).validFrom < schools.at(b).validFrom;
        });
    // insert() replaces, so walking backwards leaves the first record of each id and name.
    for (qsizetype i = schools.size() - 1; i >= 0; --i) {
        m_schoolById.insert(schools.at(i).id, i);
        m_schoolIdByName.insert(schools.at(i).name, schools.at(i).id);
    }
    m_periods.resize(schools.size());
    m_periodYears.resize(schools.size());
    for (const QList<qsizetype>& records : std::as_const(m_schoolsByCode)) {
        // The period ends at the earliest later name of the same code, if before 01.01.2100.
        qsizetype next = 0;
        // next never moves back, so one pass serves the whole code. With starts in 2000, 2000 and
        // 2005, both first names skip each other and end in 2005, and the third stays open.
        for (qsizetype k = 0; k < records.size(); ++k) {
            const QDate from = schools.at(records.at(k)).validFrom;
            if (next <= k)
                next = k + 1;
            while (next < records.size() &&
                   !(schools.at(records.at(next)).validFrom > from))
                ++next;
            DatePeriod p{from, openPeriodEnd()};
            if (next < records.size()) {
                const QDate d = schools.at(records.at(next)).validFrom;
                if (d < p.to)
                    p.to = d;
            }
            // Stored at the record's position in schools, not in the sorted list, so that
            // m_schoolById leads to both the record and its period.
            m_periods[records.at(k)] = p;
            m_periodYears[records.at(k)] = {p.from.year(), p.to.year()};
        }
    }
    // Walked backwards for the same reason as the institutions: the first of equal names wins.
    for (qsizetype i = levels.size() - 1; i >= 0; --i)
        m_levelByName.insert(levels.at(i).name, int(i));
    for (qsizetype i = docTypes.size() - 1; i >= 0; --i)
        m_typeByName.insert(docTypes.at(i).name, int(i));
    for (const ClassifierEntry& t : docTypes)
        m_duplicateTypes.append(t.name.contains(QStringLiteral("Дубликат")));
}

// The -1 of a failed index lookup may be passed straight in and gives an absent value.
std::optional<QString> Classifiers::levelName(int index) const
{
    if (index < 0 || index >= levels.size())
        return std::nullopt;
    return levels.at(index).name;
}

std::optional<QString> Classifiers::docTypeName(int index) const
{
    if (index < 0 || index >= docTypes.size())
        return std::nullopt;
    return docTypes.at(index).name;
}

QString Classifiers::missingDocTypeName(const QString& stored)
{
    return QStringLiteral("неизвестный тип документа (") + stored + u')';
}

// Checked against the flags and not docTypes, so a list that has grown since the last rebuild
// cannot lead past their end.
bool Classifiers::isDuplicateType(int index) const
{
    return index >= 0 && index < m_duplicateTypes.size() && m_duplicateTypes.at(index);
}

QString Classifiers::notInClassifierText()
{
    return QStringLiteral("Нет в классификаторе.");
}

// An unknown id gives a text for display, not an empty one, so the result does not show by itself
// whether the id exists.
QString Classifiers::SchoolNameById(int id) const
{
    const auto it = m_schoolById.constFind(id);
    return it == m_schoolById.cend() ? notInClassifierText() : schools.at(*it).name;
}

int Classifiers::SchoolIdByName(const QString& name) const
{
    return m_schoolIdByName.value(name, -1);
}

int Classifiers::LevelIndexByName(const QString& name) const
{
    return m_levelByName.value(name, -1);
}

int Classifiers::DocTypeIndexByName(const QString& name) const
{
    return m_typeByName.value(name, -1);
}

// Tries the type names first, then the numbers 0 to 20, then four fixed names, and falls back to
// 0. "7" gives 7 unless a type bears that name, while "07" and "21" give 0. Apart from a match by
// name, the result is not checked against the size of docTypes.
int Classifiers::DocTypeIndexOf(const QString& text) const
{
    const auto it = m_typeByName.constFind(text);
    // A position above 255 is not returned; such a name goes on to the tests below.
    if (it != m_typeByName.cend() && *it <= 255)
        return *it;
    for (int n = 0; n <= 20; ++n)
        if (text == QString::number(n))
            return n;
    if (text == QStringLiteral("Диплом аспиранта"))
        return 8;
    if (text == QStringLiteral("Диплом магистра"))
        return 10;
    if (text == QStringLiteral("Дубликат диплома"))
        return 1;
    if (text == QStringLiteral("Диплом с отличием"))
        return 2;
    // Unrecognised text cannot be told from the first type by the result.
    return 0;
}

// Empty when the index lies past the end of the list; unrecognised text gives the name of the
// first type, if there is one.
QString Classifiers::DocTypeNameOf(const QString& text) const
{
    return docTypeName(DocTypeIndexOf(text)).value_or(QString());
}

std::optional<DatePeriod> Classifiers::SchoolPeriod(int id) const
{
    const auto it = m_schoolById.constFind(id);
    if (it == m_schoolById.cend())
        return std::nullopt;
    return m_periods.at(*it);
}

std::optional<std::pair<int, int>> Classifiers::schoolPeriodYears(int id) const
{
    const auto it = m_schoolById.constFind(id);
    if (it == m_schoolById.cend())
        return std::nullopt;
    return m_periodYears.at(*it);
}

int Classifiers::SchoolIdAtDate(int id, QDate date) const
{
    const auto it = m_schoolById.constFind(id);
    if (it == m_schoolById.cend() || !date.isValid())
        return -1;
    const int code = schools.at(*it).schoolCode;
    const auto found = m_schoolsByCode.constFind(code);
    if (found == m_schoolsByCode.cend())
        return -1;
    const QList<qsizetype>& records = *found;
    auto validFrom = [this](qsizetype i) { return schools.at(i).validFrom; };
    // The last name valid strictly before date; of several with that date the first in file order.
    auto after = std::lower_bound(records.begin(), records.end(), date,
                                  [&](qsizetype i, QDate d) { return validFrom(i) < d; });
    // No name of this code began before the date.
    if (after == records.begin())
        return -1;
    // The record just before after may be the last of several with the same date, so a second
    // search goes back to the first of them.
    const QDate latest = validFrom(*(after - 1));
    const auto first = std::lower_bound(records.begin(), after, latest,
                                        [&](qsizetype i, QDate d) { return validFrom(i) < d; });
    return schools.at(*first).id;
}

QString Classifiers::unknownLevelMessage(const QString& value)
{
    return QStringLiteral("Внимание!\n\rОбнаружен документ с некорректным полем \"Уровень "
                          "образования\"\n\r(значение = \"") +
           value + QStringLiteral("\")\n\rПроверьте загружаемый файл");
}

QString Classifiers::unknownDocTypeMessage(const QString& value)
{
    return QStringLiteral("Внимание!\n\rОбнаружен документ с некорректным полем \"Тип "
                          "документа\"\n\r(значение = \"") +
           value + QStringLiteral("\")\n\rПроверьте загружаемый файл");
}

} // namespace veritan
