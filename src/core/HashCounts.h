// How often each 64-bit key hash occurs, in one open-addressing table: no allocation per key,
// a few tens of megabytes for millions of keys. Callers settle a hash shared by two different
// keys themselves, where exactness matters. The hash is the whole key and its count lives in
// the slot, which counts fall and rise in; HashIndex serves items that are kept elsewhere.
#pragma once

#include <QtGlobal>

#include <vector>

namespace veritan {

class HashCounts
{
public:
    void clear();
    // Empties the table but keeps its memory for counting again.
    void reset();
    // Makes room for keys without growing while they are added.
    void reserve(qsizetype keys);
    // Adds delta to the count of hash (a count never falls below 0).
    void change(quint64 hash, int delta);
    int count(quint64 hash) const;
    // The number of hashes with a count above 0, and whether any count is above 1.
    qsizetype distinct() const { return m_distinct; }
    bool anyRepeated() const;
    // Fetches the slot of hash into the cache ahead of a change or count.
    void prefetch(quint64 hash) const;

private:
    struct Slot
    {
        quint64 hash = 0;
        qint32 count = 0;
        bool used = false;
    };
    void grow(qsizetype keys);

    std::vector<Slot> m_slots;
    qsizetype m_used = 0;
    qsizetype m_distinct = 0;
};

// FNV-1a over bytes, continued from h; finishHash spreads the bits over the whole word. Inline:
// the keys hashed per record are a few bytes each.
inline quint64 fnvHash(quint64 h, const char* data, qsizetype size)
{
    for (qsizetype i = 0; i < size; ++i)
        h = (h ^ uchar(data[i])) * 1099511628211ULL;
    return h;
}
inline constexpr quint64 FnvHashStart = 14695981039346656037ULL;
// A hash of a text of any length taken eight bytes at a time, continued from seed: for tables
// that live within one run of the program (its values are kept nowhere).
quint64 wordHash(const char* data, qsizetype size, quint64 seed = 0);
inline quint64 finishHash(quint64 h)
{
    h ^= h >> 33;
    h *= 0xff51afd7ed558ccdULL;
    h ^= h >> 33;
    h *= 0xc4ceb9fe1a85ec53ULL;
    return h ^ (h >> 33);
}

} // namespace veritan
