#include "register/DocumentRecord.h"

#include <limits>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace veritan {

RecordFieldViews splitRecordViews(QByteArrayView line)
{
    RecordFieldViews fields;
    const char* data = line.data();
    const qsizetype size = line.size();
    qsizetype begin = 0;
    int field = 0;
    auto separatorAt = [&](qsizetype i) {
        fields[field++] = QByteArrayView(data + begin, i - begin);
        begin = i + 1;
    };
    qsizetype i = 0;
#if defined(__SSE2__)
    // Sixteen bytes at a time: a mask of the separators among them, taken bit by bit.
    const __m128i separator = _mm_set1_epi8(FieldSeparator);
    for (; i + 16 <= size && field < FieldCount - 1; i += 16) {
        const __m128i chunk = _mm_loadu_si128(reinterpret_cast<const __m128i*>(data + i));
        unsigned mask = unsigned(_mm_movemask_epi8(_mm_cmpeq_epi8(chunk, separator)));
        while (mask && field < FieldCount - 1) {
            separatorAt(i + __builtin_ctz(mask));
            mask &= mask - 1;
        }
    }
#endif
    for (; i < size && field < FieldCount - 1; ++i)
        if (data[i] == FieldSeparator)
            separatorAt(i);
    fields[field] = QByteArrayView(data + begin, size - begin);
    return fields;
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

bool isPersonalNumberNotGiven(QByteArrayView pasp)
{
    return pasp.isEmpty() || pasp == "-" || pasp == " ";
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
        const unsigned digit = unsigned(uchar(p[i])) - '0';
        if (digit > 9)
            return std::nullopt;
        value = value * 10 + digit;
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

std::optional<int> parseInt(QByteArrayView text)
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
        if (c > 0x7F)
            return std::nullopt;
        latin.append(char(c));
    }
    return parseDecimal(latin.constData(), latin.size());
}

} // namespace veritan
