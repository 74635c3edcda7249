/*
 * Cuts a record line into its fields and joins them again, and reads the numbers and names that go
 * with it. separatorPositions finds the cuts, RecordCuts keeps them, and both splitting functions
 * build on it; views point into the line, while splitRecord copies the bytes. The number readers
 * share parseDecimal.
 */
#include "register/DocumentRecord.h"

#include <limits>
#include <utility>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace veritan {

namespace {

#if defined(__SSE2__)
// The separators among the sixteen bytes from p on, as a mask.
inline quint64 separators16(const char* p)
{
    const __m128i chunk = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
    return unsigned(_mm_movemask_epi8(_mm_cmpeq_epi8(chunk, _mm_set1_epi8(FieldSeparator))));
}
// The same for sixty-four bytes.
inline quint64 separators64(const char* p)
{
    // The parts are 64 bits wide before the shift; in 32 bits, shifting by 32 or 48 would be
    // undefined.
    return separators16(p) | separators16(p + 16) << 16 | separators16(p + 32) << 32 |
           separators16(p + 48) << 48;
}
#endif

} // namespace

int separatorPositions(QByteArrayView line, int wanted, qsizetype* at)
{
    const char* data = line.data();
    const qsizetype size = line.size();
    int count = 0;
    // A block may bring more separators than are wanted; at has room for the rest of a block
    // beyond them, and only the first wanted count.
    const auto addMask = [&](qsizetype base, quint64 mask) {
        while (mask) {
            at[count++] = base + __builtin_ctzll(mask);
            // Clears the lowest set bit, so positions come out in rising order: mask 10100 gives
            // base + 2, then base + 4.
            mask &= mask - 1;
        }
    };
    qsizetype i = 0;
#if defined(__SSE2__)
    // Sixty-four bytes at a time (a record line is about a hundred), then sixteen; the bytes
    // after the last whole block are the last of the line, less those already looked at.
    for (; i + 64 <= size && count < wanted; i += 64)
        addMask(i, separators64(data + i));
    if (i < size && size >= 64 && count < wanted) {
        // Reads the last 64 bytes of the line and shifts out those already seen. With size 100 and
        // i at 64 it loads bytes 36 to 99 and shifts by 64 - 36 = 28, so bit 0 stands for byte 64.
        // Nothing past the line is read.
        addMask(i, separators64(data + size - 64) >> (64 - (size - i)));
        i = size;
    }
    for (; i + 16 <= size && count < wanted; i += 16)
        addMask(i, separators16(data + i));
    if (i < size && size >= 16 && count < wanted) {
        addMask(i, separators16(data + size - 16) >> (16 - (size - i)));
        i = size;
    }
#endif
    for (; i < size && count < wanted; ++i)
        if (data[i] == FieldSeparator)
            at[count++] = i;
    // With 15 wanted and 14 found, a block holding three more brings count to 17; the extra two
    // are not reported.
    return qMin(count, wanted);
}

// m_ends is filled while m_count is being initialised, yet it is declared after it. It must stay
// without an initialiser, which would run later and wipe the positions.
RecordCuts::RecordCuts(QByteArrayView line)
    : m_data(line.data()), m_size(line.size()),
      m_count(separatorPositions(line, FieldCount - 1, m_ends))
{
}

namespace {

template <size_t... K> RecordFieldViews allFields(const RecordCuts& cuts, std::index_sequence<K...>)
{
    return {cuts.field(int(K))...};
}

} // namespace

RecordFieldViews RecordCuts::views() const
{
    return allFields(*this, std::make_index_sequence<FieldCount>());
}

RecordFieldViews splitRecordViews(QByteArrayView line)
{
    return RecordCuts(line).views();
}

RecordFields splitRecord(QByteArrayView line)
{
    const RecordFieldViews views = splitRecordViews(line);
    RecordFields fields;
    for (int i = 0; i < FieldCount; ++i)
        fields[i] = views[i].toByteArray();
    return fields;
}

QByteArray joinRecord(const RecordFields& fields)
{
    // Starts with the separators, one fewer than the fields.
    qsizetype size = FieldCount - 1;
    for (const auto& f : fields)
        size += f.size();
    QByteArray line;
    line.reserve(size);
    for (int i = 0; i < FieldCount; ++i) {
        if (i)
            line.append(FieldSeparator);
        line.append(fields[i]);
    }
    return line;
}

// "C:\data\reg.2020.txt" gives "reg"; a name without a dot gives an empty text.
QString fileBaseName(const QString& path)
{
    qsizetype cut = -1;
    for (qsizetype i = path.size() - 1; i >= 0; --i) {
        const QChar c = path.at(i);
        if (c == u'/' || c == u'\\' || c == u':') {
            cut = i;
            break;
        }
    }
    const QString name = path.mid(cut + 1);
    const qsizetype dot = name.indexOf(u'.');
    return dot < 0 ? QString() : name.left(dot);
}

bool isPersonalNumberNotGiven(QByteArrayView personalNumber)
{
    return personalNumber.isEmpty() || personalNumber == "-" || personalNumber == " ";
}

QString personalNumberNotGivenText()
{
    return QStringLiteral("Не установлен");
}

namespace {
std::optional<int> parseDecimal(const char* p, qsizetype n)
{
    qsizetype i = 0;
    bool negative = false;
    if (i < n && (p[i] == '-' || p[i] == '+')) {
        negative = p[i] == '-';
        ++i;
    }
    if (i == n)
        return std::nullopt;
    qint64 value = 0;
    for (; i < n; ++i) {
        // Characters below '0' wrap to a large unsigned value, so one comparison refuses
        // everything that is no digit.
        const unsigned digit = unsigned(uchar(p[i])) - '0';
        if (digit > 9)
            return std::nullopt;
        value = value * 10 + digit;
        // Lets 2147483648 through, as the minus sign may still make it the smallest int; the final
        // check refuses it without one. Stopping here also keeps a long run of digits from
        // overflowing value.
        if (value > qint64(std::numeric_limits<int>::max()) + 1)
            return std::nullopt;
    }
    if (negative)
        value = -value;
    if (value > std::numeric_limits<int>::max() || value < std::numeric_limits<int>::min())
        return std::nullopt;
    return int(value);
}
} // namespace

std::optional<int> parseIntFully(QByteArrayView text)
{
    return parseDecimal(text.data(), text.size());
}

std::optional<int> parseInt(QStringView text)
{
    qsizetype i = 0;
    QByteArray latin;
    latin.reserve(text.size());
    for (; i < text.size(); ++i) {
        const char16_t c = text[i].unicode();
        // Narrowing such a character to char could yield a digit: U+0131 would become 0x31, "1".
        if (c > 0x7F)
            return std::nullopt;
        latin.append(char(c));
    }
    return parseDecimal(latin.constData(), latin.size());
}

} // namespace veritan
