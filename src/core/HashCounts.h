// How often each 64-bit key hash occurs, in one open-addressing table: no allocation per key,
// a few tens of megabytes for millions of keys. Callers settle a hash shared by two different
// keys themselves, where exactness matters. The hash is the whole key and its count lives in
// the slot, which counts fall and rise in; HashIndex serves items that are kept elsewhere.
#pragma once

#include <QByteArrayView>
#include <QtGlobal>

#include <cstring>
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
// A hash of a short text continued from seed, for keys made of a few fields of a record (a
// field is mostly a few bytes, a name some tens): sixteen bytes a step, each one multiplication
// whose 128-bit product is folded into one word, so that every bit of the text and of the seed
// moves every bit of the result. Texts are read within their bounds. Its values are kept
// nowhere beyond one run of the program.
inline quint64 textHash(QByteArrayView text, quint64 seed = 0)
{
    constexpr quint64 K0 = 0xa0761d6478bd642fULL, K1 = 0xe7037ed1a0b428dbULL,
                      K2 = 0x8ebc6af09c88c6e3ULL;
    const auto fold = [](quint64 a, quint64 b) {
        const unsigned __int128 r = static_cast<unsigned __int128>(a) * b;
        return quint64(r) ^ quint64(r >> 64);
    };
    const auto word = [](const char* at) {
        quint64 w;
        std::memcpy(&w, at, 8);
        return w;
    };
    const auto half = [](const char* at) {
        quint32 w;
        std::memcpy(&w, at, 4);
        return quint64(w);
    };
    const char* const p = text.data();
    const qsizetype n = text.size();
    quint64 h = seed ^ (quint64(n) * K0);
    quint64 a = 0, b = 0;
    if (n <= 16) {
        if (n >= 8) {
            a = word(p);
            b = word(p + n - 8);
        } else if (n >= 4) {
            a = half(p);
            b = half(p + n - 4);
        } else if (n > 0) {
            a = quint64(uchar(p[0])) << 16 | quint64(uchar(p[n >> 1])) << 8 | uchar(p[n - 1]);
        }
    } else {
        qsizetype i = 0;
        for (; n - i > 16; i += 16)
            h = fold(word(p + i) ^ K1, word(p + i + 8) ^ h);
        a = word(p + n - 16);
        b = word(p + n - 8);
    }
    return fold(a ^ K2, b ^ h ^ K1);
}

inline quint64 finishHash(quint64 h)
{
    h ^= h >> 33;
    h *= 0xff51afd7ed558ccdULL;
    h ^= h >> 33;
    h *= 0xc4ceb9fe1a85ec53ULL;
    return h ^ (h >> 33);
}

} // namespace veritan
