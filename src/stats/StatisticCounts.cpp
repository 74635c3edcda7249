#include "stats/StatisticCounts.h"

#include "core/Parallel.h"
#include "core/WorkPieces.h"
#include "reference/Classifiers.h"
#include "io/Cp1251.h"
#include "register/DocumentRecord.h"
#include "register/RegisterState.h"

#include <QHash>
#include <QMap>

#include <algorithm>
#include <optional>

namespace veritan {
namespace {

// The counts of one chunk of records: type keys in order of first occurrence, each with its
// counts by the year of issue.
struct ChunkCounts
{
    QList<QString> typeOrder;
    QHash<QString, QHash<QByteArray, qsizetype>> byType;
};

// The type name the report files a record under: the classifier name of a valid position,
// else the stored text. Names are converted once per position.
class TypeNames
{
public:
    explicit TypeNames(const Classifiers& c) : m_classifiers(c)
    {
        m_names.resize(c.docTypes.size());
    }
    QString of(QByteArrayView stored)
    {
        const auto index = parseInt(stored);
        if (!index || *index < 0 || *index >= m_names.size())
            return Classifiers::missingDocTypeName(cp1251::decode(stored));
        std::optional<QString>& name = m_names[*index];
        if (!name)
            name = m_classifiers.docTypeName(*index).value_or(QString());
        return *name;
    }

private:
    const Classifiers& m_classifiers;
    QList<std::optional<QString>> m_names;
};

// The year of issue: the year part of the stored date of issue (dd.MM.yyyy); a text that is
// no such date is kept whole, so it shows as it is stored.
QByteArrayView issueYear(QByteArrayView create)
{
    const qsizetype dot = create.lastIndexOf('.');
    return dot >= 0 && dot + 1 < create.size() ? create.sliced(dot + 1) : create;
}

} // namespace

StatisticCounts statisticCounts(const RegisterState& state, const Classifiers& classifiers)
{
    const QList<QByteArray>& records = state.records;
    const Pieces pieces(records.size(), RecordCountPieces);
    QList<ChunkCounts> chunks(pieces.count());
    runParallel(pieces.count(), [&](qsizetype k) {
        TypeNames names(classifiers);
        ChunkCounts& out = chunks[k];
        const qsizetype begin = pieces.begin(k);
        const qsizetype end = pieces.end(k);
        for (qsizetype i = begin; i < end; ++i) {
            const RecordFieldViews f = splitRecordViews(records.at(i));
            const QString type = names.of(f[DocType]);
            auto it = out.byType.find(type);
            if (it == out.byType.end()) {
                out.typeOrder.append(type);
                it = out.byType.insert(type, {});
            }
            ++(*it)[issueYear(f[IssueDate]).toByteArray()];
        }
    });

    // Chunks merged in order keep the order of first occurrence of the whole list.
    QList<QString> typeOrder;
    QHash<QString, QHash<QByteArray, qsizetype>> byType;
    QMap<QByteArray, qsizetype> yearIndex; // years in ascending order of their bytes
    for (const ChunkCounts& chunk : std::as_const(chunks))
        for (const QString& type : chunk.typeOrder) {
            auto it = byType.find(type);
            if (it == byType.end()) {
                typeOrder.append(type);
                it = byType.insert(type, {});
            }
            const QHash<QByteArray, qsizetype>& years = chunk.byType.value(type);
            for (auto y = years.cbegin(); y != years.cend(); ++y) {
                (*it)[y.key()] += y.value();
                yearIndex.insert(y.key(), 0);
            }
        }

    StatisticCounts counts;
    counts.total = records.size();
    counts.types = typeOrder;
    qsizetype n = 0;
    for (auto y = yearIndex.begin(); y != yearIndex.end(); ++y) {
        y.value() = n++;
        counts.years.append(cp1251::decode(y.key()));
    }
    for (const QString& type : std::as_const(typeOrder)) {
        QList<qsizetype> row(counts.years.size(), 0);
        const QHash<QByteArray, qsizetype>& years = byType.value(type);
        for (auto y = years.cbegin(); y != years.cend(); ++y)
            row[yearIndex.value(y.key())] = y.value();
        counts.count.append(row);
    }
    return counts;
}

} // namespace veritan
