#include "stats/CombinationCounts.h"

#include "core/HashIndex.h"
#include "core/Parallel.h"
#include "core/Progress.h"
#include "core/WorkPieces.h"
#include "reference/Classifiers.h"
#include "io/Cp1251.h"
#include "register/DocumentRecord.h"

#include <QHash>

#include <algorithm>

namespace veritan {
namespace {

// A combination as a chunk counts it, with its hash and the place of its first record.
struct Entry
{
    RecordCombination combination;
    size_t hash = 0;
    qsizetype chunk = 0; // where its first record lies: chunk, then place in that chunk's list
    qsizetype place = 0;
};

// The type keys of one chunk. A valid classifier position is named once; positions of one name
// share their key. A position outside the classifier is keyed by the stored text, so nothing
// is read outside the classifier and the odd records stay visible.
class ChunkTypes
{
public:
    explicit ChunkTypes(const Classifiers& c) : m_classifiers(c)
    {
        m_byPosition.assign(size_t(c.docTypes.size()), -1);
    }

    qsizetype of(QByteArrayView stored)
    {
        const auto index = parseInt(stored);
        if (!index || *index < 0 || size_t(*index) >= m_byPosition.size())
            return keyed(stored);
        qsizetype& type = m_byPosition[size_t(*index)];
        if (type < 0)
            type = keyed(cp1251::encode(*m_classifiers.docTypeName(*index)));
        return type;
    }

    const QList<QByteArray>& keys() const { return m_keys; }
    size_t hash(qsizetype type) const { return m_hashes[size_t(type)]; }

private:
    qsizetype keyed(QByteArrayView key)
    {
        const auto it = m_byKey.constFind(QByteArray::fromRawData(key.data(), key.size()));
        if (it != m_byKey.cend())
            return *it;
        const qsizetype type = m_keys.size();
        m_keys.append(key.toByteArray());
        m_hashes.push_back(qHash(key));
        m_byKey.insert(m_keys.back(), type);
        return type;
    }

    const Classifiers& m_classifiers;
    std::vector<qsizetype> m_byPosition;
    QList<QByteArray> m_keys;
    std::vector<size_t> m_hashes;
    QHash<QByteArray, qsizetype> m_byKey;
};

size_t combinationHash(size_t typeHash, QByteArrayView school, QByteArrayView year,
                       QByteArrayView speciality)
{
    return qHash(speciality, qHash(year, qHash(school, typeHash)));
}

bool sameTexts(const RecordCombination& a, QByteArrayView school, QByteArrayView year,
               QByteArrayView speciality)
{
    return a.school == school && a.year == year && a.speciality == speciality;
}

// Combinations in the order they were first added, found through a table of their places: one
// probe or two per record, no allocation per record.
class CombinationTable
{
public:
    std::vector<Entry> entries;

    // The entry of the combination, added with count 0 when it is new.
    Entry& find(size_t hash, qsizetype type, QByteArrayView school, QByteArrayView year,
                QByteArrayView speciality)
    {
        if (m_places.needsGrowth(qsizetype(entries.size())))
            m_places.grow([&](quint32 place) { return entries[place].hash; });
        const auto [place, added] =
            m_places.findOrAdd(hash, quint32(entries.size()), [&](quint32 earlier) {
                const Entry& e = entries[earlier];
                return e.hash == hash && e.combination.type == type &&
                       sameTexts(e.combination, school, year, speciality);
            });
        if (added) {
            Entry& e = entries.emplace_back();
            e.combination = {type, school, year, speciality, 0};
            e.hash = hash;
            return e;
        }
        return entries[place];
    }

private:
    HashIndex m_places;
};

// The counts of one chunk, its combinations grouped by the part of the hash range they fall
// into (each part's in the order of their first record).
struct Chunk
{
    QList<QByteArray> types;
    std::vector<qsizetype> typeOfList; // each chunk type's number in the whole list
    std::vector<Entry> entries;
    std::vector<size_t> partBegin; // entries of part p: [partBegin[p], partBegin[p + 1])
};

qsizetype partOf(size_t hash, qsizetype parts)
{
    return qsizetype((hash >> 7) % size_t(parts));
}

} // namespace

CombinationCounts countCombinations(const QList<QByteArray>& records,
                                    const Classifiers& classifiers, Progress& progress)
{
    const Pieces pieces(records.size(), CombinationCountPieces);
    const qsizetype chunkCount = pieces.count();
    const qsizetype parts = hashRangeParts(chunkCount);
    std::vector<Chunk> chunks(static_cast<size_t>(chunkCount));

    // The chunks are counted on every core; the calling thread, which counts chunks too, moves
    // the bar by the records counted so far.
    ParallelProgress shared(progress, records.size());
    runParallel(chunkCount, [&](qsizetype c) {
        ParallelProgress::Piece share(shared);
        const qsizetype begin = pieces.begin(c);
        const qsizetype end = pieces.end(c);
        ChunkTypes types(classifiers);
        CombinationTable table;
        for (qsizetype i = begin; i < end; ++i) {
            const RecordFieldViews f = splitRecordViews(records.at(i));
            const qsizetype type = types.of(f[DocType]);
            Entry& e = table.find(combinationHash(types.hash(type), f[School], f[CompletionYear], f[Speciality]),
                                  type, f[School], f[CompletionYear], f[Speciality]);
            ++e.combination.count;
            share.at(i - begin);
        }
        share.end(end - begin);

        // Grouped by part, each part keeping the order of first records.
        Chunk& out = chunks[size_t(c)];
        out.types = types.keys();
        out.partBegin.assign(size_t(parts) + 1, 0);
        for (const Entry& e : table.entries)
            ++out.partBegin[size_t(partOf(e.hash, parts)) + 1];
        for (size_t p = 1; p < out.partBegin.size(); ++p)
            out.partBegin[p] += out.partBegin[p - 1];
        std::vector<size_t> next(out.partBegin.begin(), out.partBegin.end() - 1);
        out.entries.resize(table.entries.size());
        for (size_t k = 0; k < table.entries.size(); ++k) {
            Entry& e = out.entries[next[size_t(partOf(table.entries[k].hash, parts))]++];
            e = table.entries[k];
            e.chunk = c;
            e.place = qsizetype(k);
        }
    });

    // Chunk type numbers become numbers of the whole list, in the order of first occurrence.
    CombinationCounts result;
    QHash<QByteArray, qsizetype> typeByKey;
    for (Chunk& chunk : chunks)
        for (const QByteArray& key : std::as_const(chunk.types)) {
            auto it = typeByKey.constFind(key);
            if (it == typeByKey.cend()) {
                it = typeByKey.insert(key, result.types.size());
                result.types.append(key);
            }
            chunk.typeOfList.push_back(*it);
        }

    // The chunks' combinations are merged part by part, each part on a core, walking the
    // chunks in order: a combination keeps the place of its first record.
    std::vector<std::vector<Entry>> merged(static_cast<size_t>(parts));
    runParallel(parts, [&](qsizetype p) {
        CombinationTable table;
        for (const Chunk& chunk : chunks)
            for (size_t k = chunk.partBegin[size_t(p)]; k < chunk.partBegin[size_t(p) + 1]; ++k) {
                const Entry& e = chunk.entries[k];
                const RecordCombination& c = e.combination;
                Entry& into = table.find(e.hash, chunk.typeOfList[size_t(c.type)], c.school, c.year,
                                         c.speciality);
                if (into.combination.count == 0) {
                    into.chunk = e.chunk;
                    into.place = e.place;
                }
                into.combination.count += c.count;
            }
        merged[size_t(p)] = std::move(table.entries);
    });
    std::vector<Entry> all;
    for (std::vector<Entry>& part : merged)
        all.insert(all.end(), part.begin(), part.end());
    std::sort(all.begin(), all.end(), [](const Entry& a, const Entry& b) {
        return a.chunk != b.chunk ? a.chunk < b.chunk : a.place < b.place;
    });
    result.combinations.reserve(all.size());
    for (const Entry& e : all)
        result.combinations.push_back(e.combination);
    return result;
}

} // namespace veritan
