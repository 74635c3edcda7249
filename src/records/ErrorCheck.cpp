#include "records/ErrorCheck.h"

#include "core/Progress.h"
#include "io/CleanField.h"
#include "io/Cp1251.h"
#include "register/DocumentRecord.h"

#include <array>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace veritan {
namespace {

// Whether the clean-up would leave the field as it is. Most fields of a register that was saved
// before are clean, and telling so without building a new text keeps the save fast.
bool isClean(QByteArrayView value, bool capitalise, const uchar* lower, const uchar* upper)
{
    if (value.isEmpty() || value == "-")
        return true;
    static const auto kind = [] {
        // 1: a sign the clean-up removes; 2: a blank, comma or full stop, which may not follow a
        // blank.
        std::array<uchar, 256> k{};
        for (const char c : {'/', '"', '!', ':'})
            k[uchar(c)] = 1;
        for (const char c : {' ', ',', '.'})
            k[uchar(c)] = 2;
        return k;
    }();
    const auto* u = reinterpret_cast<const uchar*>(value.data());
    const qsizetype n = value.size();
    if (u[0] == ' ' || u[n - 1] == ' ')
        return false;
    for (qsizetype i = 1; i < n; ++i) {
        const uchar k = kind[u[i]];
        if (k == 1 || (k == 2 && u[i - 1] == ' '))
            return false;
    }
    if (kind[u[0]] == 1)
        return false;
    if (capitalise) {
        if (u[0] != upper[lower[u[0]]])
            return false;
        for (qsizetype i = 1; i < n; ++i)
            if (lower[u[i]] != u[i])
                return false;
    }
    return true;
}

// What the clean-up looks at in a byte, for the check of a whole line at once.
enum ByteRole : uchar {
    Sign = 1,        // removed wherever it stands
    Blank = 2,       // may not lead, end or follow a blank
    Mark = 4,        // a comma or full stop: may not follow a blank
    NotLower = 8,    // changed by capitalising unless it is a field's first byte
    NotCapital = 16, // changed by capitalising as a field's first byte
    Separator = 32,  // ends a field
};

// Made when the program starts, so that no call looks whether it has been made yet.
const std::array<uchar, 256> Roles = [] {
    const uchar* lower = cp1251::lowerTable();
    const uchar* upper = cp1251::upperTable();
    std::array<uchar, 256> r{};
    for (int c = 0; c < 256; ++c) {
        if (lower[c] != c)
            r[size_t(c)] |= NotLower;
        if (upper[lower[c]] != c)
            r[size_t(c)] |= NotCapital;
    }
    for (const char c : {'/', '"', '!', ':'})
        r[uchar(c)] |= Sign;
    r[uchar(' ')] |= Blank;
    r[uchar(FieldSeparator)] |= Separator;
    for (const char c : {',', '.'})
        r[uchar(c)] |= Mark;
    return r;
}();

#if defined(__SSE2__)
// Bytes c with lo <= c <= hi, unsigned.
inline __m128i inRange(__m128i c, uchar lo, uchar hi)
{
    const __m128i d = _mm_sub_epi8(c, _mm_set1_epi8(char(lo)));
    return _mm_cmpeq_epi8(_mm_min_epu8(d, _mm_set1_epi8(char(hi - lo))), d);
}

// The bytes of the sixteen from p on that a rule may concern: a superset of the signs, blanks,
// commas and full stops (all within 0x20-0x2F and ':'), and where the text is capitalised of
// the letters that capitalising changes (A-Z and 0x80-0xDF).
inline unsigned bytesToLookAt(const char* p, bool capitalised)
{
    const __m128i c = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
    __m128i m = _mm_or_si128(inRange(c, 0x20, 0x2F), _mm_cmpeq_epi8(c, _mm_set1_epi8(':')));
    if (capitalised)
        m = _mm_or_si128(m, _mm_or_si128(inRange(c, 'A', 'Z'), inRange(c, 0x80, 0xDF)));
    return unsigned(_mm_movemask_epi8(m));
}
#endif

// Whether the fields in [begin, end) are clean: fields separated by FieldSeparator, the byte
// before begin and the byte at end being separators too. The first byte of a capitalised field
// is left to the caller.
bool fieldsClean(const char* begin, const char* end, bool capitalised)
{
    const uchar notAfterFirst = capitalised ? NotLower : 0;
    // One byte a rule may concern; false when the clean-up would change it.
    const auto cleanAt = [&](const char* p) {
        const uchar role = Roles[uchar(*p)];
        if (!role)
            return true;
        const uchar before = Roles[uchar(p[-1])];
        if (role & Sign)
            return false;
        if ((role & (Blank | Mark)) && (before & Blank))
            return false;
        if ((role & Blank) && ((before & Separator) || p[1] == FieldSeparator))
            return false;
        return !(role & notAfterFirst) || (before & Separator);
    };
    const char* p = begin;
#if defined(__SSE2__)
    const auto cleanInMask = [&](const char* base, unsigned mask) {
        for (; mask; mask &= mask - 1)
            if (!cleanAt(base + __builtin_ctz(mask)))
                return false;
        return true;
    };
    for (; end - p >= 16; p += 16)
        if (const unsigned mask = bytesToLookAt(p, capitalised); mask && !cleanInMask(p, mask))
            return false;
    if (p < end && end - begin >= 16)
        return cleanInMask(p, bytesToLookAt(end - 16, capitalised) >> (16 - (end - p)));
#endif
    for (; p < end; ++p)
        if (!cleanAt(p))
            return false;
    return true;
}

} // namespace

bool isCleanRecordLine(const RecordCuts& fields)
{
    // A line of fewer than sixteen fields gains the missing ones.
    const QByteArrayView school = fields[School];
    if (!school.data())
        return false;
    const char* surname = fields[Surname].data();
    const char* speciality = fields[Speciality].data();
    for (const int k : {Speciality, Specialisation, Qualification}) {
        const QByteArrayView text = fields[k];
        if (!text.isEmpty() && (Roles[uchar(text.front())] & NotCapital))
            return false;
    }
    return fieldsClean(surname, speciality - 1, false) &&
           fieldsClean(speciality, school.data() - 1, true);
}

QByteArray cleanRecordLine(const QByteArray& line)
{
    return cleanRecordLine(line, RecordCuts(line));
}

QByteArray cleanRecordLine(const QByteArray& line, const RecordCuts& cuts)
{
    return isCleanRecordLine(cuts) ? line : cleanRecordLine(line, cuts.views());
}

QByteArray cleanRecordLine(const QByteArray& line, const RecordFieldViews& views)
{
    const uchar* lower = cp1251::lowerTable();
    const uchar* upper = cp1251::upperTable();
    // A line of fewer than sixteen fields is written with all of them, the missing ones empty.
    // The split leaves a missing field without data; a present one, even empty, points into
    // the line.
    bool allClean = views[FieldCount - 1].data() != nullptr;
    for (int i = Surname; i <= Qualification && allClean; ++i)
        allClean = isClean(views[i], i >= Speciality, lower, upper);
    if (allClean)
        return line;
    RecordFields cleaned;
    for (int i = 0; i < FieldCount; ++i) {
        if (i >= Surname && i <= Qualification && !isClean(views[i], i >= Speciality, lower, upper))
            cleaned[i] = CleanField(views[i], i >= Speciality);
        else
            cleaned[i] = views[i].toByteArray();
    }
    QByteArray joined = joinRecord(cleaned);
    return joined == line ? line : joined;
}

qsizetype cleanAllRecords(QList<QByteArray>& lines, Progress& progress)
{
    ProgressSteps steps(progress, lines.size());
    qsizetype changed = 0;
    for (qsizetype i = 0; i < lines.size(); ++i) {
        QByteArray cleaned = cleanRecordLine(lines.at(i));
        if (cleaned.constData() != lines.at(i).constData()) {
            lines[i] = std::move(cleaned);
            ++changed;
        }
        steps.at(i);
    }
    return changed;
}

} // namespace veritan
