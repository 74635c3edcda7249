#include "stats/CombinationCounts.h"

#include "core/HashCounts.h"
#include "core/Parallel.h"
#include "core/Progress.h"
#include "core/WorkPieces.h"
#include "io/Cp1251.h"
#include "reference/Classifiers.h"
#include "register/DocumentRecord.h"
#include "stats/PackedCountTable.h"
#include "stats/TextNumbers.h"

#include <QHash>

#include <algorithm>
#include <array>
#include <atomic>
#include <mutex>
#include <optional>

namespace veritan {
namespace {

// The type keys of one piece. A valid classifier position is named once; positions of one name
// share their key. A position outside the classifier is keyed by the stored text behind a field
// separator, which no classifier name and no type field holds, so nothing is read outside the
// classifier, the odd records stay visible, and a stored text that happens to be a type's name
// is not counted as that type.
class ChunkTypes
{
public:
    explicit ChunkTypes(const Classifiers& c) : m_classifiers(c)
    {
        m_byPosition.assign(size_t(c.docTypes.size()), -1);
    }

    quint32 of(QByteArrayView stored)
    {
        int index = 0;
        if (!parseIntTo(stored, index) || index < 0 || size_t(index) >= m_byPosition.size())
            return keyed(missingTypeKey(stored));
        qint64& type = m_byPosition[size_t(index)];
        if (type < 0)
            type = keyed(cp1251::encode(*m_classifiers.docTypeName(index)));
        return quint32(type);
    }

    const QList<QByteArray>& keys() const { return m_keys; }

private:
    quint32 keyed(QByteArrayView key)
    {
        const auto it = m_byKey.constFind(QByteArray::fromRawData(key.data(), key.size()));
        if (it != m_byKey.cend())
            return *it;
        const quint32 type = quint32(m_keys.size());
        m_keys.append(key.toByteArray());
        m_byKey.insert(m_keys.back(), type);
        return type;
    }

    const Classifiers& m_classifiers;
    std::vector<qint64> m_byPosition;
    QList<QByteArray> m_keys;
    QHash<QByteArray, quint32> m_byKey;
};

// A combination by its four numbers: type and institution, year and speciality.
struct CombinationKey
{
    quint64 high = 0, low = 0;
    bool operator==(const CombinationKey&) const = default;
    quint64 hash() const { return finishHash(high * 0x9E3779B97F4A7C15ULL ^ low); }
};

inline CombinationKey keyOf(quint32 type, quint32 school, quint32 year, quint32 speciality)
{
    return {quint64(type) << 32 | school, quint64(year) << 32 | speciality};
}

// An open-addressing table of the combinations found, each slot a key, how many records and
// the first of them (the smallest index), so that a record costs one look at one slot.
template <typename Key> class CountTable
{
public:
    struct Slot
    {
        Key key;
        quint32 count = 0; // 0: an empty slot
        quint32 first = 0;
    };

    // Counts a record of key (whose hash is hash) at index.
    void add(const Key& key, quint64 hash, quint32 index, quint32 records = 1)
    {
        if (2 * (m_used + 1) > m_slots.size())
            grow();
        for (size_t slot = hash & m_mask;; slot = (slot + 1) & m_mask) {
            Slot& s = m_slots[slot];
            if (s.count == 0) {
                s = Slot{key, records, index};
                ++m_used;
                return;
            }
            if (s.key == key) {
                s.count += records;
                s.first = qMin(s.first, index);
                return;
            }
        }
    }

    template <typename F> void forEach(F&& f) const
    {
        for (const Slot& s : m_slots)
            if (s.count != 0)
                f(s);
    }
    size_t size() const { return m_used; }

private:
    void grow()
    {
        std::vector<Slot> old = std::move(m_slots);
        m_slots.assign(qMax<size_t>(64, old.size() * 2), Slot());
        m_mask = m_slots.size() - 1;
        for (const Slot& s : old) {
            if (s.count == 0)
                continue;
            size_t slot = s.key.hash() & m_mask;
            while (m_slots[slot].count != 0)
                slot = (slot + 1) & m_mask;
            m_slots[slot] = s;
        }
    }

    std::vector<Slot> m_slots;
    size_t m_mask = 0;
    size_t m_used = 0;
};

// The four numbers of a combination packed into the low 40 bits of a word, where they are
// small, as nearly all are: a type among the thread's first 256, an institution and a
// speciality among its first 4096 and a year among its first 256. Their table keeps the count
// in the same word, 8 bytes a combination against 32 for the whole key and its count and first
// record: every thread that counts has a table of its own, and each holds most of the
// register's combinations.
struct PackedKey
{
    static constexpr int TypeBits = 8, SchoolBits = 12, YearBits = 8, SpecialityBits = 12;
    static constexpr int CountBits = 64 - TypeBits - SchoolBits - YearBits - SpecialityBits;
    quint64 word = 0;

    // The packed key, or nothing when a number is too large.
    static std::optional<PackedKey> of(quint32 type, quint32 school, quint32 year,
                                       quint32 speciality)
    {
        if (type >> TypeBits || school >> SchoolBits || year >> YearBits ||
            speciality >> SpecialityBits)
            return std::nullopt;
        return PackedKey{quint64(type) | quint64(school) << TypeBits |
                         quint64(year) << (TypeBits + SchoolBits) |
                         quint64(speciality) << (TypeBits + SchoolBits + YearBits)};
    }
    CombinationKey whole() const
    {
        const auto bits = [&](int from, int count) {
            return quint32(word >> from) & ((quint32(1) << count) - 1);
        };
        return keyOf(bits(0, TypeBits), bits(TypeBits, SchoolBits),
                     bits(TypeBits + SchoolBits, YearBits),
                     bits(TypeBits + SchoolBits + YearBits, SpecialityBits));
    }
};

// Puts items in the order of their first index (no two have the same), sorted by one byte of it
// at a time from the lowest: the ten thousands of combinations of a large register take a
// millisecond to sort by comparisons, and a tenth of that so.
template <typename T> void sortByFirst(std::vector<T>& items)
{
    quint32 highest = 0;
    for (const T& item : items)
        highest = std::max(highest, item.first);
    std::vector<T> sorted(items.size());
    for (int shift = 0; shift < 32 && highest >> shift != 0; shift += 8) {
        std::array<size_t, 257> at{};
        for (const T& item : items)
            ++at[((item.first >> shift) & 0xFF) + 1];
        for (size_t digit = 1; digit < at.size(); ++digit)
            at[digit] += at[digit - 1];
        for (const T& item : items)
            sorted[at[(item.first >> shift) & 0xFF]++] = item;
        items.swap(sorted);
    }
}

qsizetype partOf(quint64 hash, qsizetype parts)
{
    return qsizetype((hash >> 7) % quint64(parts));
}

} // namespace

// What one thread counts: each record's type, institution, year and speciality as numbers of
// its own, and their combinations with the first record of each.
struct CombinationCounter::Counts
{
    explicit Counts(const Classifiers& classifiers) : types(classifiers) {}

    ChunkTypes types;
    RecentWords recentTypes; // the type of a short type field, by its word
    ShortTextNumbers schools, years;
    TextNumbers specialities;
    PackedCountTable<PackedKey::CountBits> packed; // nearly all combinations
    CountTable<CombinationKey> others;

    quint32 typeOf(QByteArrayView stored, QByteArrayView line)
    {
        return recentTypes.of(stored, line, [&] { return types.of(stored); });
    }

    void count(quint32 type, quint32 school, quint32 year, quint32 speciality, quint32 index)
    {
        if (const std::optional<PackedKey> key = PackedKey::of(type, school, year, speciality))
            if (packed.add(key->word, index))
                return;
        const CombinationKey key = keyOf(type, school, year, speciality);
        others.add(key, key.hash(), index);
    }
};

CombinationCounter::CombinationCounter(const Classifiers& classifiers) : m_classifiers(classifiers)
{
}

CombinationCounter::~CombinationCounter() = default;

void CombinationCounter::begin(qsizetype, qsizetype)
{
    // Each walk has a number of its own, so that no thread takes the counts of an earlier one.
    static std::atomic<quint64> walks{0};
    m_counts.clear();
    m_walk = ++walks;
}

CombinationCounter::Counts& CombinationCounter::countsOfThisThread()
{
    thread_local quint64 walk = 0;
    thread_local Counts* counts = nullptr;
    if (walk != m_walk) {
        std::lock_guard lock(m_mutex);
        m_counts.push_back(std::make_unique<Counts>(m_classifiers));
        counts = m_counts.back().get();
        walk = m_walk;
    }
    return *counts;
}

void CombinationCounter::record(qsizetype, qsizetype index, const RecordCuts& f)
{
    Counts& c = countsOfThisThread();
    c.count(c.typeOf(f[DocType], f.line()), c.schools.of(f[School], f.line()),
            c.years.of(f[CompletionYear], f.line()), c.specialities.of(f[Speciality]),
            quint32(index));
}

void CombinationCounter::endPiece(qsizetype) {}

CombinationCounts CombinationCounter::result()
{
    // The numbers of each thread become numbers of the whole walk (in any order: they only
    // tell texts apart); the types are numbered anew below, in the order of their first record.
    QHash<QByteArray, quint32> typeByKey;
    QList<QByteArray> typeKeys;
    TextNumbers schools, years, specialities;
    struct Renumbered
    {
        std::vector<quint32> types, schools, years, specialities;
    };
    std::vector<Renumbered> numbersOf(m_counts.size());
    const auto renumber = [](TextNumbers& all, const TextNumbers& own) {
        std::vector<quint32> numbers;
        numbers.reserve(own.texts().size());
        for (const QByteArrayView text : own.texts())
            numbers.push_back(all.of(text));
        return numbers;
    };
    for (size_t k = 0; k < m_counts.size(); ++k) {
        const Counts& own = *m_counts[k];
        Renumbered& n = numbersOf[k];
        for (const QByteArray& key : own.types.keys()) {
            auto it = typeByKey.constFind(key);
            if (it == typeByKey.cend()) {
                it = typeByKey.insert(key, quint32(typeKeys.size()));
                typeKeys.append(key);
            }
            n.types.push_back(*it);
        }
        n.schools = renumber(schools, own.schools.texts());
        n.years = renumber(years, own.years.texts());
        n.specialities = renumber(specialities, own.specialities);
    }

    // Each thread's combinations get their keys in the whole walk's numbers, grouped by the
    // part of the hash range they fall into (counted first, then placed, so that a thread
    // holds one list of them); then the parts are merged, each on a core.
    struct Entry
    {
        CombinationKey key;
        quint64 hash;
        quint32 count;
        quint32 first;
    };
    const qsizetype parts = hashRangeParts(qsizetype(m_counts.size()));
    std::vector<std::vector<Entry>> entriesOf(m_counts.size());
    std::vector<std::vector<size_t>> partBeginOf(m_counts.size());
    runParallel(qsizetype(m_counts.size()), [&](qsizetype k) {
        Counts& own = *m_counts[size_t(k)];
        const Renumbered& n = numbersOf[size_t(k)];
        const auto entryOf = [&](const CombinationKey& key, quint32 count, quint32 first) {
            Entry e;
            e.key = keyOf(n.types[size_t(key.high >> 32)], n.schools[size_t(quint32(key.high))],
                          n.years[size_t(quint32(key.low >> 32))],
                          n.specialities[size_t(quint32(key.low))]);
            e.hash = e.key.hash();
            e.count = count;
            e.first = first;
            return e;
        };
        const auto forEachEntry = [&](auto&& f) {
            own.packed.forEach([&](quint64 key, quint32 count, quint32 first) {
                f(entryOf(PackedKey{key}.whole(), count, first));
            });
            own.others.forEach([&](const CountTable<CombinationKey>::Slot& s) {
                f(entryOf(s.key, s.count, s.first));
            });
        };
        std::vector<size_t>& partBegin = partBeginOf[size_t(k)];
        partBegin.assign(size_t(parts) + 1, 0);
        forEachEntry([&](const Entry& e) { ++partBegin[size_t(partOf(e.hash, parts)) + 1]; });
        for (size_t q = 1; q < partBegin.size(); ++q)
            partBegin[q] += partBegin[q - 1];
        std::vector<size_t> next(partBegin.begin(), partBegin.end() - 1);
        std::vector<Entry>& grouped = entriesOf[size_t(k)];
        grouped.resize(partBegin.back());
        forEachEntry([&](const Entry& e) { grouped[next[size_t(partOf(e.hash, parts))]++] = e; });
        // The thread's tables are not needed any more.
        own.packed = {};
        own.others = {};
    });

    // A combination of the whole walk in its numbers (the type's for now in any order).
    struct Merged
    {
        CombinationKey key;
        quint32 first;
        qsizetype count;
    };
    std::vector<std::vector<Merged>> merged(static_cast<size_t>(parts));
    runParallel(parts, [&](qsizetype part) {
        CountTable<CombinationKey> table;
        for (size_t k = 0; k < m_counts.size(); ++k) {
            const std::vector<Entry>& entries = entriesOf[k];
            for (size_t i = partBeginOf[k][size_t(part)]; i < partBeginOf[k][size_t(part) + 1]; ++i)
                table.add(entries[i].key, entries[i].hash, entries[i].first, entries[i].count);
        }
        std::vector<Merged>& into = merged[size_t(part)];
        into.reserve(table.size());
        table.forEach([&](const CountTable<CombinationKey>::Slot& s) {
            into.push_back(Merged{s.key, s.first, s.count});
        });
    });
    std::vector<Merged> all;
    for (std::vector<Merged>& part : merged)
        all.insert(all.end(), part.begin(), part.end());
    sortByFirst(all);

    // The types in the order of their first record; the texts are those their numbers were
    // given for, so that no record is looked at again: in a large register the first records
    // lie far apart, each a miss of the caches and of the address translation.
    CombinationCounts result;
    std::vector<qsizetype> typeOrder(size_t(typeKeys.size()), -1);
    result.combinations.reserve(all.size());
    for (const Merged& m : all) {
        const quint32 typeNumber = quint32(m.key.high >> 32);
        qsizetype& type = typeOrder[typeNumber];
        if (type < 0) {
            type = result.types.size();
            result.types.append(typeKeys.at(typeNumber));
        }
        result.combinations.push_back(RecordCombination{
            type, schools.texts()[quint32(m.key.high)], years.texts()[quint32(m.key.low >> 32)],
            specialities.texts()[quint32(m.key.low)], m.count});
    }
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
