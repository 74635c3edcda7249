// Texts of the records numbered in the order they first come in, as the statistics count
// them: each text is compared with the one text of its number only, and a text met lately is
// found again without its hash. The numbers are those of one thread; the texts are views into
// the records, which must outlive them.
#pragma once

#include "core/HashCounts.h"
#include "core/HashIndex.h"

#include <QByteArrayView>
#include <QtEndian>

#include <array>
#include <cstring>
#include <vector>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace veritan {

inline quint64 loadWord(const char* p)
{
    quint64 w;
    std::memcpy(&w, p, 8);
    return w;
}

inline quint32 loadHalf(const char* p)
{
    quint32 w;
    std::memcpy(&w, p, 4);
    return w;
}

// Whether two texts are the same; compared sixteen bytes at a time in place, as a call of
// memcmp for every record costs more than the comparison of a speciality name. A text of up to
// 64 bytes is compared in four blocks at once, whatever its length, so that the texts of
// different lengths that come in turn take one way through.
inline bool sameBytes(QByteArrayView a, QByteArrayView b)
{
    const qsizetype n = a.size();
    if (n != b.size())
        return false;
#if defined(__SSE2__)
    const auto diff = [&](qsizetype at) {
        const __m128i x = _mm_loadu_si128(reinterpret_cast<const __m128i*>(a.data() + at));
        const __m128i y = _mm_loadu_si128(reinterpret_cast<const __m128i*>(b.data() + at));
        return _mm_xor_si128(x, y);
    };
    if (n >= 16) {
        if (n <= 64) { // four blocks, overlapping where the text is shorter, cover it all
            const qsizetype last = n - 16;
            const __m128i d = _mm_or_si128(_mm_or_si128(diff(0), diff(last / 3)),
                                           _mm_or_si128(diff(2 * last / 3), diff(last)));
            return _mm_movemask_epi8(_mm_cmpeq_epi8(d, _mm_setzero_si128())) == 0xFFFF;
        }
        qsizetype i = 0;
        for (; n - i > 16; i += 16)
            if (_mm_movemask_epi8(_mm_cmpeq_epi8(diff(i), _mm_setzero_si128())) != 0xFFFF)
                return false;
        return _mm_movemask_epi8(_mm_cmpeq_epi8(diff(n - 16), _mm_setzero_si128())) == 0xFFFF;
    }
#endif
    if (n >= 8) // the first and the last eight bytes cover them all
        return loadWord(a.data()) == loadWord(b.data()) &&
               loadWord(a.data() + n - 8) == loadWord(b.data() + n - 8);
    if (n >= 4)
        return loadHalf(a.data()) == loadHalf(b.data()) &&
               loadHalf(a.data() + n - 4) == loadHalf(b.data() + n - 4);
    for (qsizetype i = 0; i < n; ++i)
        if (a[i] != b[i])
            return false;
    return true;
}

// Texts numbered in the order they first come in.
class TextNumbers
{
public:
    quint32 of(QByteArrayView text)
    {
        // A text met lately is found by its length and its first and last bytes, and then
        // compared whole; the hash of the whole text is taken only for the others.
        const quint64 sample = sampleOf(text);
        Recent& recent = m_recent[(sample >> 56) & (RecentCount - 1)];
        if (recent.sample == sample && sameBytes(m_texts[recent.number], text))
            return recent.number;
        const quint32 number = numbered(text);
        recent = {sample, number};
        return number;
    }

    // The texts by their numbers.
    const std::vector<QByteArrayView>& texts() const { return m_texts; }
    // Lets the table go; the texts stay.
    void dropTable()
    {
        m_table = {};
        m_hashes = {};
    }

private:
    static constexpr size_t RecentCount = 256;
    struct Recent
    {
        quint64 sample = ~quint64(0); // no text's sample: its length would be 2^64 - 1
        quint32 number = 0;
    };

    static quint64 sampleOf(QByteArrayView text)
    {
        const qsizetype n = text.size();
        quint64 first = 0, last = 0;
        if (n >= 8) {
            first = loadWord(text.data());
            last = loadWord(text.data() + n - 8);
        } else {
            for (qsizetype i = 0; i < n; ++i)
                first |= quint64(uchar(text[i])) << (8 * i);
        }
        return ((first * 0x9E3779B97F4A7C15ULL) ^ (last * 0xC2B2AE3D27D4EB4FULL)) + quint64(n);
    }

    Q_NEVER_INLINE quint32 numbered(QByteArrayView text)
    {
        const quint64 hash = textHash(text);
        if (m_table.needsGrowth(qsizetype(m_texts.size())))
            m_table.grow([&](quint32 number) { return m_hashes[number]; });
        const auto [number, added] =
            m_table.findOrAdd(hash, quint32(m_texts.size()),
                              [&](quint32 earlier) { return sameBytes(m_texts[earlier], text); });
        if (added) {
            m_texts.push_back(text);
            m_hashes.push_back(hash);
        }
        return number;
    }

    std::array<Recent, RecentCount> m_recent;
    HashIndex m_table;
    std::vector<QByteArrayView> m_texts;
    std::vector<quint64> m_hashes;
};

// A text of at most seven bytes as one word: its bytes and, in the top byte, its length, so
// that two texts are one word only when they are the same. The bytes are read eight at a time
// where the line holds eight from the text's start or up to its end, and never beyond the line.
inline bool shortWordOf(QByteArrayView text, QByteArrayView line, quint64& word)
{
    const qsizetype n = text.size();
    if (n > 7)
        return false;
    quint64 bytes = 0;
    if (n > 0) {
        const char* p = text.data();
        if (line.data() + line.size() - p >= 8) {
            bytes = qFromLittleEndian<quint64>(p) & (~quint64(0) >> (64 - 8 * n));
        } else if (p + n - line.data() >= 8) {
            bytes = qFromLittleEndian<quint64>(p + n - 8) >> (64 - 8 * n);
        } else {
            for (qsizetype i = 0; i < n; ++i)
                bytes |= quint64(uchar(p[i])) << (8 * i);
        }
    }
    word = bytes | quint64(n) << 56;
    return true;
}

// Numbers found for short texts, kept by their words (shortWordOf), so that a text that came
// lately is its number without a look at its bytes: a few words cover nearly every record's
// institution, year and type. One place for each word; a word whose place another one took,
// and a text too long for a word, are found the long way, by find().
class RecentWords
{
public:
    template <typename Find> quint32 of(QByteArrayView text, QByteArrayView line, Find&& find)
    {
        quint64 word;
        if (!shortWordOf(text, line, word))
            return find();
        Entry& entry = m_entries[(word * 0x9E3779B97F4A7C15ULL) >> 56];
        if (entry.word == word)
            return entry.number;
        const quint32 number = find();
        entry = {word, number};
        return number;
    }

private:
    struct Entry
    {
        quint64 word = ~quint64(0); // no text's word: its length would be 255
        quint32 number = 0;
    };
    std::array<Entry, 256> m_entries;
};

// Texts that are mostly short numbered as TextNumbers numbers them, the short ones found by
// their words.
class ShortTextNumbers
{
public:
    quint32 of(QByteArrayView text, QByteArrayView line)
    {
        return m_recent.of(text, line, [&] { return m_texts.of(text); });
    }
    const TextNumbers& texts() const { return m_texts; }

private:
    RecentWords m_recent;
    TextNumbers m_texts;
};

} // namespace veritan
