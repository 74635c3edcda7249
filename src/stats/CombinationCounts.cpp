#include "stats/CombinationCounts.h"

#include "core/HashCounts.h"
#include "core/HashIndex.h"
#include "core/Parallel.h"
#include "core/Progress.h"
#include "core/WorkPieces.h"
#include "io/Cp1251.h"
#include "reference/Classifiers.h"
#include "register/DocumentRecord.h"

#include <QHash>

#include <algorithm>
#include <cstring>

namespace veritan {
namespace {

// A combination as a piece counts it, with its hash and the place of its first record.
struct Entry
{
    RecordCombination combination;
    size_t hash = 0;
    qsizetype chunk = 0; // where its first record lies: piece, then place in that piece's list
    qsizetype place = 0;
};

// The type keys of one piece. A valid classifier position is named once; positions of one name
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
        int index = 0;
        if (!parseIntTo(stored, index) || index < 0 || size_t(index) >= m_byPosition.size())
            return keyed(stored);
        qsizetype& type = m_byPosition[size_t(index)];
        if (type < 0)
            type = keyed(cp1251::encode(*m_classifiers.docTypeName(index)));
        return type;
    }

    const QList<QByteArray>& keys() const { return m_keys; }
    quint64 hash(qsizetype type) const { return m_hashes[size_t(type)]; }

private:
    qsizetype keyed(QByteArrayView key)
    {
        const auto it = m_byKey.constFind(QByteArray::fromRawData(key.data(), key.size()));
        if (it != m_byKey.cend())
            return *it;
        const qsizetype type = m_keys.size();
        m_keys.append(key.toByteArray());
        m_hashes.push_back(wordHash(key.data(), key.size()));
        m_byKey.insert(m_keys.back(), type);
        return type;
    }

    const Classifiers& m_classifiers;
    std::vector<qsizetype> m_byPosition;
    QList<QByteArray> m_keys;
    std::vector<quint64> m_hashes;
    QHash<QByteArray, qsizetype> m_byKey;
};

// Texts numbered in the order they first come in.
class TextNumbers
{
public:
    quint32 of(QByteArrayView text)
    {
        const quint64 hash = wordHash(text.data(), text.size());
        if (m_table.needsGrowth(qsizetype(m_texts.size())))
            m_table.grow([&](quint32 number) { return m_hashes[number]; });
        const auto [number, added] =
            m_table.findOrAdd(hash, quint32(m_texts.size()),
                              [&](quint32 earlier) { return m_texts[earlier] == text; });
        if (added) {
            m_texts.push_back(text);
            m_hashes.push_back(hash);
        }
        return number;
    }

private:
    HashIndex m_table;
    std::vector<QByteArrayView> m_texts;
    std::vector<quint64> m_hashes;
};

// An institution id or a year as a number of its own: its value where it is plain digits
// without a leading zero (one text, one value), else the text's number with the top bit set.
quint32 numberOrText(QByteArrayView text, TextNumbers& others)
{
    const qsizetype n = text.size();
    if (n >= 1 && n <= 9 && (n == 1 || text.front() != '0')) {
        quint32 value = 0;
        qsizetype i = 0;
        for (; i < n; ++i) {
            const unsigned digit = unsigned(uchar(text[i])) - '0';
            if (digit > 9)
                break;
            value = value * 10 + digit;
        }
        if (i == n)
            return value;
    }
    return 0x80000000u | others.of(text);
}

quint64 textsHash(quint64 typeHash, QByteArrayView school, QByteArrayView year,
                  QByteArrayView speciality)
{
    const quint64 h = wordHash(school.data(), school.size(), typeHash);
    return wordHash(speciality.data(), speciality.size(), wordHash(year.data(), year.size(), h));
}

bool sameTexts(const RecordCombination& a, QByteArrayView school, QByteArrayView year,
               QByteArrayView speciality)
{
    return a.school == school && a.year == year && a.speciality == speciality;
}

// Combinations by their texts in the order they were first added, found through a table of
// their places: one probe or two each, no allocation per combination. Merges the pieces.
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

bool sameBytes(QByteArrayView a, QByteArrayView b)
{
    // An empty field's view may have no data at all, which memcmp must not be given.
    return a.size() == b.size() &&
           (a.isEmpty() || std::memcmp(a.data(), b.data(), size_t(a.size())) == 0);
}

// A hash of a text from its length and its first and last eight bytes: cheap for the long
// speciality names, and texts that share all three are still told apart by comparing them.
quint64 sampledHash(QByteArrayView text)
{
    const qsizetype n = text.size();
    quint64 first = 0, last = 0;
    if (n >= 8) {
        std::memcpy(&first, text.data(), 8);
        std::memcpy(&last, text.data() + n - 8, 8);
    } else {
        for (qsizetype i = 0; i < n; ++i)
            first |= quint64(uchar(text[i])) << (8 * i);
    }
    return (first * 0x9E3779B97F4A7C15ULL) ^ (last * 0xC2B2AE3D27D4EB4FULL) ^ quint64(n);
}

// The combinations of one piece by the numbers of their type, institution and year and the text
// of their speciality (numbers of their own for a few texts would cost a table of their own).
class NumberedCombinations
{
public:
    std::vector<RecordCombination> combinations; // in the order of their first record

    // high: the type's number and the institution's, low: the year's.
    RecordCombination& find(quint64 high, quint64 low, qsizetype type, QByteArrayView school,
                            QByteArrayView year, QByteArrayView speciality)
    {
        const quint64 hash = finishHash(high * 0x9E3779B97F4A7C15ULL ^ low * 0xC2B2AE3D27D4EB4FULL ^
                                        sampledHash(speciality));
        if (m_places.needsGrowth(qsizetype(m_keys.size())))
            m_places.grow([&](quint32 place) { return m_keys[place].hash; });
        const auto [place, added] =
            m_places.findOrAdd(hash, quint32(m_keys.size()), [&](quint32 earlier) {
                const Key& k = m_keys[earlier];
                return k.high == high && k.low == low &&
                       sameBytes(combinations[earlier].speciality, speciality);
            });
        if (added) {
            m_keys.push_back({high, low, hash});
            return combinations.emplace_back(RecordCombination{type, school, year, speciality, 0});
        }
        return combinations[place];
    }

private:
    struct Key
    {
        quint64 high, low, hash;
    };
    HashIndex m_places;
    std::vector<Key> m_keys;
};

qsizetype partOf(size_t hash, qsizetype parts)
{
    return qsizetype((hash >> 7) % size_t(parts));
}

} // namespace

// What one piece counts, and what it hands to the merge: its combinations grouped by the part of
// the hash range they fall into (each part's in the order of their first record).
struct CombinationCounter::Piece
{
    explicit Piece(const Classifiers& classifiers) : types(classifiers) {}

    ChunkTypes types;
    TextNumbers schools, years;
    NumberedCombinations counted;

    std::vector<qsizetype> typeOfList; // each piece type's number in the whole list
    std::vector<Entry> entries;
    std::vector<size_t> partBegin; // entries of part p: [partBegin[p], partBegin[p + 1])
};

CombinationCounter::CombinationCounter(const Classifiers& classifiers) : m_classifiers(classifiers)
{
}

CombinationCounter::~CombinationCounter() = default;

void CombinationCounter::begin(qsizetype, qsizetype pieces)
{
    m_pieces.clear();
    m_pieces.resize(size_t(pieces));
}

void CombinationCounter::record(qsizetype piece, qsizetype, const RecordCuts& f)
{
    std::unique_ptr<Piece>& p = m_pieces[size_t(piece)];
    if (!p)
        p = std::make_unique<Piece>(m_classifiers);
    const QByteArrayView school = f[School], year = f[CompletionYear], speciality = f[Speciality];
    const qsizetype type = p->types.of(f[DocType]);
    const quint64 high = quint64(type) << 32 | numberOrText(school, p->schools);
    const quint64 low = numberOrText(year, p->years);
    ++p->counted.find(high, low, type, school, year, speciality).count;
}

void CombinationCounter::endPiece(qsizetype piece)
{
    Piece* p = m_pieces[size_t(piece)].get();
    if (!p)
        return;
    // Grouped by part, each part keeping the order of first records.
    const qsizetype parts = hashRangeParts(qsizetype(m_pieces.size()));
    const std::vector<RecordCombination>& counted = p->counted.combinations;
    std::vector<size_t> hashes(counted.size());
    p->partBegin.assign(size_t(parts) + 1, 0);
    for (size_t k = 0; k < counted.size(); ++k) {
        const RecordCombination& c = counted[k];
        hashes[k] = textsHash(p->types.hash(c.type), c.school, c.year, c.speciality);
        ++p->partBegin[size_t(partOf(hashes[k], parts)) + 1];
    }
    for (size_t k = 1; k < p->partBegin.size(); ++k)
        p->partBegin[k] += p->partBegin[k - 1];
    std::vector<size_t> next(p->partBegin.begin(), p->partBegin.end() - 1);
    p->entries.resize(counted.size());
    for (size_t k = 0; k < counted.size(); ++k) {
        Entry& e = p->entries[next[size_t(partOf(hashes[k], parts))]++];
        e.combination = counted[k];
        e.hash = hashes[k];
        e.chunk = piece;
        e.place = qsizetype(k);
    }
}

CombinationCounts CombinationCounter::result()
{
    // Piece type numbers become numbers of the whole list, in the order of first occurrence.
    CombinationCounts result;
    QHash<QByteArray, qsizetype> typeByKey;
    for (const std::unique_ptr<Piece>& piece : m_pieces) {
        if (!piece)
            continue;
        for (const QByteArray& key : piece->types.keys()) {
            auto it = typeByKey.constFind(key);
            if (it == typeByKey.cend()) {
                it = typeByKey.insert(key, result.types.size());
                result.types.append(key);
            }
            piece->typeOfList.push_back(*it);
        }
    }

    // The pieces' combinations are merged part by part, each part on a core, walking the
    // pieces in order: a combination keeps the place of its first record.
    const qsizetype parts = hashRangeParts(qsizetype(m_pieces.size()));
    std::vector<std::vector<Entry>> merged(static_cast<size_t>(parts));
    runParallel(parts, [&](qsizetype part) {
        CombinationTable table;
        for (const std::unique_ptr<Piece>& piece : m_pieces) {
            if (!piece)
                continue;
            for (size_t k = piece->partBegin[size_t(part)]; k < piece->partBegin[size_t(part) + 1];
                 ++k) {
                const Entry& e = piece->entries[k];
                const RecordCombination& c = e.combination;
                Entry& into = table.find(e.hash, piece->typeOfList[size_t(c.type)], c.school,
                                         c.year, c.speciality);
                if (into.combination.count == 0) {
                    into.chunk = e.chunk;
                    into.place = e.place;
                }
                into.combination.count += c.count;
            }
        }
        merged[size_t(part)] = std::move(table.entries);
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

CombinationCounts countCombinations(const QList<QByteArray>& records,
                                    const Classifiers& classifiers, Progress& progress)
{
    const Pieces pieces(records.size(), CombinationCountPieces);
    CombinationCounter counter(classifiers);
    counter.begin(records.size(), pieces.count());
    // The pieces are counted on every core; the calling thread, which counts pieces too, moves
    // the bar by the records counted so far.
    ParallelProgress shared(progress, records.size());
    runParallel(pieces.count(), [&](qsizetype c) {
        ParallelProgress::Piece share(shared);
        const qsizetype begin = pieces.begin(c);
        const qsizetype end = pieces.end(c);
        for (qsizetype i = begin; i < end; ++i) {
            counter.record(c, i, RecordCuts(records.at(i)));
            share.at(i - begin);
        }
        share.end(end - begin);
        counter.endPiece(c);
    });
    return counter.result();
}

} // namespace veritan
