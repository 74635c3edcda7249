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

    for (qsizetype i = 0; i < SchoolClassifier.size(); ++i)
        m_schoolsByCode[SchoolClassifier.at(i).SchoolCode].append(i);
    for (QList<qsizetype>& records : m_schoolsByCode)
        std::stable_sort(records.begin(), records.end(), [this](qsizetype a, qsizetype b) {
            return SchoolClassifier.at(a).ValidFrom < SchoolClassifier.at(b).ValidFrom;
        });
    // insert() replaces, so walking backwards leaves the first record of each id and name.
    for (qsizetype i = SchoolClassifier.size() - 1; i >= 0; --i) {
        m_schoolById.insert(SchoolClassifier.at(i).Id, i);
        m_schoolIdByName.insert(SchoolClassifier.at(i).Name, SchoolClassifier.at(i).Id);
    }
    m_periods.resize(SchoolClassifier.size());
    m_periodYears.resize(SchoolClassifier.size());
    for (const QList<qsizetype>& records : std::as_const(m_schoolsByCode)) {
        // The period ends at the earliest later name of the same code, if before 01.01.2100.
        qsizetype next = 0;
        for (qsizetype k = 0; k < records.size(); ++k) {
            const QDate from = SchoolClassifier.at(records.at(k)).ValidFrom;
            if (next <= k)
                next = k + 1;
            while (next < records.size() &&
                   !(SchoolClassifier.at(records.at(next)).ValidFrom > from))
                ++next;
            DatePeriod p{from, openPeriodEnd()};
            if (next < records.size()) {
                const QDate d = SchoolClassifier.at(records.at(next)).ValidFrom;
                if (d < p.to)
                    p.to = d;
            }
            m_periods[records.at(k)] = p;
            m_periodYears[records.at(k)] = {p.from.year(), p.to.year()};
        }
    }
    for (qsizetype i = LevelClassifier.size() - 1; i >= 0; --i)
        m_levelByName.insert(LevelClassifier.at(i).Name, int(i));
    for (qsizetype i = DocTypeClassifier.size() - 1; i >= 0; --i)
        m_typeByName.insert(DocTypeClassifier.at(i).Name, int(i));
    for (const ClassifierEntry& t : DocTypeClassifier)
        m_duplicateTypes.append(t.Name.contains(QStringLiteral("Дубликат")));
}

std::optional<QString> Classifiers::levelName(int index) const
{
    if (index < 0 || index >= LevelClassifier.size())
        return std::nullopt;
    return LevelClassifier.at(index).Name;
}

std::optional<QString> Classifiers::docTypeName(int index) const
{
    if (index < 0 || index >= DocTypeClassifier.size())
        return std::nullopt;
    return DocTypeClassifier.at(index).Name;
}

bool Classifiers::isDuplicateType(int index) const
{
    return index >= 0 && index < m_duplicateTypes.size() && m_duplicateTypes.at(index);
}

QString Classifiers::notInClassifierText()
{
    return QStringLiteral("Нет в классификаторе.");
}

QString Classifiers::SchoolNameById(int id) const
{
    const auto it = m_schoolById.constFind(id);
    return it == m_schoolById.cend() ? notInClassifierText() : SchoolClassifier.at(*it).Name;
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

int Classifiers::DocTypeIndexOf(const QString& text) const
{
    const auto it = m_typeByName.constFind(text);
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
    return 0;
}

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
    const int code = SchoolClassifier.at(*it).SchoolCode;
    const auto found = m_schoolsByCode.constFind(code);
    if (found == m_schoolsByCode.cend())
        return -1;
    const QList<qsizetype>& records = *found;
    auto validFrom = [this](qsizetype i) { return SchoolClassifier.at(i).ValidFrom; };
    // The last name valid strictly before date; of several with that date the first in file order.
    auto after = std::lower_bound(records.begin(), records.end(), date,
                                  [&](qsizetype i, QDate d) { return validFrom(i) < d; });
    if (after == records.begin())
        return -1;
    const QDate latest = validFrom(*(after - 1));
    const auto first = std::lower_bound(records.begin(), after, latest,
                                        [&](qsizetype i, QDate d) { return validFrom(i) < d; });
    return SchoolClassifier.at(*first).Id;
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
