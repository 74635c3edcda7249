// Walks the lines of a block of text. A line ends at CR LF, at LF or at a lone CR (files from
// other systems end lines in each of the three ways); the line end is not part of the line. A
// UTF-8 byte-order mark that opens a file is not part of its first line.
#pragma once

#include <QByteArrayView>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace veritan {

inline constexpr char ByteOrderMark[] = "\xEF\xBB\xBF";

// The text of a file without the UTF-8 byte-order mark some editors put before it.
inline QByteArrayView withoutByteOrderMark(QByteArrayView data)
{
    return data.startsWith(ByteOrderMark) ? data.sliced(3) : data;
}

// Calls onEnd(position) for every CR and every LF of text, in order. The bytes are looked at
// sixty-four at a time, and each line end costs one step of a loop over the bits of a mask
// rather than a search of its own: a register's lines are about a hundred bytes.
template <typename OnEnd> void forEachLineEnd(QByteArrayView text, OnEnd&& onEnd)
{
    const char* const data = text.data();
    const qsizetype size = text.size();
    qsizetype i = 0;
#if defined(__SSE2__)
    const __m128i cr = _mm_set1_epi8('\r');
    const __m128i lf = _mm_set1_epi8('\n');
    const auto ends16 = [&](qsizetype at) {
        const __m128i chunk = _mm_loadu_si128(reinterpret_cast<const __m128i*>(data + at));
        return quint64(unsigned(
            _mm_movemask_epi8(_mm_or_si128(_mm_cmpeq_epi8(chunk, cr), _mm_cmpeq_epi8(chunk, lf)))));
    };
    for (; i + 64 <= size; i += 64) {
        quint64 mask =
            ends16(i) | ends16(i + 16) << 16 | ends16(i + 32) << 32 | ends16(i + 48) << 48;
        for (; mask; mask &= mask - 1)
            onEnd(i + __builtin_ctzll(mask));
    }
#endif
    for (; i < size; ++i)
        if (data[i] == '\r' || data[i] == '\n')
            onEnd(i);
}

class LineCursor
{
public:
    explicit LineCursor(QByteArrayView data) : m_data(data.data()), m_size(data.size()) {}

    // The next line, or false at the end. Text after the last line end is a line of its own.
    bool next(QByteArrayView& line)
    {
        if (m_pos >= m_size)
            return false;
        qsizetype end = lineEnd(m_pos);
        line = QByteArrayView(m_data + m_pos, end - m_pos);
        if (end + 1 < m_size && m_data[end] == '\r' && m_data[end + 1] == '\n')
            ++end;
        m_pos = end + 1;
        return true;
    }

    // How many bytes the lines taken so far span, their line ends included.
    qsizetype position() const { return m_pos < m_size ? m_pos : m_size; }

private:
    // The position of the first CR or LF from begin on, or the size when there is none.
    qsizetype lineEnd(qsizetype begin) const
    {
        qsizetype i = begin;
#if defined(__SSE2__)
        const __m128i cr = _mm_set1_epi8('\r');
        const __m128i lf = _mm_set1_epi8('\n');
        for (; i + 16 <= m_size; i += 16) {
            const __m128i chunk = _mm_loadu_si128(reinterpret_cast<const __m128i*>(m_data + i));
            const unsigned mask = unsigned(_mm_movemask_epi8(
                _mm_or_si128(_mm_cmpeq_epi8(chunk, cr), _mm_cmpeq_epi8(chunk, lf))));
            if (mask)
                return i + __builtin_ctz(mask);
        }
#endif
        for (; i < m_size; ++i)
            if (m_data[i] == '\r' || m_data[i] == '\n')
                return i;
        return m_size;
    }

    const char* m_data;
    qsizetype m_size;
    qsizetype m_pos = 0;
};

} // namespace veritan
