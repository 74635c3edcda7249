#include "exchange/ExchangeRecordFormat.h"

#include "exchange/ExchangeJoints.h"
#include "exchange/XmlExchange.h"
#include "io/Cp1251.h"
#include "reference/Classifiers.h"
#include "register/DocumentRecord.h"

#include <array>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace veritan {
namespace {

// Bytes below the blank that the export refuses: those XML 1.0 cannot carry at all, and CR and
// LF, which XML could carry as references but no record line can hold, so that an export with
// them could never be opened again. The tab alone is written (as a reference in RegNum).
bool isForbiddenInXml(uchar c)
{
    return c < 0x20 && c != '\t';
}

// Bytes a text cannot be copied with unchanged: the markup characters and every control
// character (those XML cannot carry are found in the same scan). One table for element text,
// one for the RegNum attribute, which also needs its quote and tab written as references, the
// tab because attribute values turn it into a blank.
struct SpecialBytes
{
    bool text[256] = {};
    bool attribute[256] = {};
    constexpr SpecialBytes()
    {
        for (int c = 0; c < 0x20; ++c)
            text[c] = attribute[c] = true;
        for (const uchar c : {uchar('&'), uchar('<'), uchar('>')})
            text[c] = attribute[c] = true;
        attribute[uchar('"')] = true;
    }
};
constexpr SpecialBytes Special;

// Character data of an element or of the RegNum attribute, escaped. With Check, gives the first
// byte XML cannot carry (and stops there), or -1; without, such bytes are copied as they are.
template <bool Check>
int putEscaped(ExchangeBuffer& out, QByteArrayView text, const bool (&special)[256])
{
    const char* p = text.data();
    const char* const end = p + text.size();
    const char* plain = p;
    const bool attribute = special[uchar('"')];
    for (; p != end; ++p) {
        const uchar c = uchar(*p);
        if (!special[c])
            continue;
        if (isForbiddenInXml(c)) {
            if (Check)
                return c;
            continue;
        }
        if (c == '\t' && !attribute)
            continue;
        out.put(plain, p - plain);
        plain = p + 1;
        switch (c) {
        case '&':
            out.put("&amp;");
            break;
        case '<':
            out.put("&lt;");
            break;
        case '>':
            out.put("&gt;");
            break;
        case '"':
            out.put("&quot;");
            break;
        case '\t':
            out.put("&#9;");
            break;
        }
    }
    out.put(plain, end - plain);
    return -1;
}

ExchangeName nameOf(const QString& text)
{
    // Room for the sixteen bytes copied past the end.
    ExchangeName name;
    name.padded = escapedExchangeText(cp1251::encode(text));
    name.size = name.padded.size();
    // A classifier file may hold a control character in a name; the records that would show it
    // are refused, as those holding one themselves are.
    for (const char c : std::as_const(name.padded))
        if (isForbiddenInXml(uchar(c))) {
            name.forbidden = uchar(c);
            break;
        }
    name.padded.append(QByteArray(16, ' '));
    return name;
}

inline void copyJoint(char* to, const ExchangeJoints& joints, int k)
{
#if defined(__SSE2__)
    const auto* from = reinterpret_cast<const __m128i*>(joints.text[k]);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(to), _mm_loadu_si128(from));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(to + 16), _mm_loadu_si128(from + 1));
#else
    std::memcpy(to, joints.text[k], ExchangeJoints::Room);
#endif
}

// Copies sixteen bytes at a time: from and to must have room for the bytes up to the next
// multiple of sixteen.
inline char* copyPadded(char* to, const char* from, qsizetype n)
{
    for (qsizetype i = 0; i < n; i += 16)
        std::memcpy(to + i, from + i, 16);
    return to + n;
}

#if defined(__SSE2__)
// Whether any of the sixteen bytes needs escaping or is one XML cannot carry.
inline bool anySpecial(__m128i c, bool attribute)
{
    __m128i hit = _mm_cmpeq_epi8(_mm_min_epu8(c, _mm_set1_epi8(0x1F)), c);
    hit = _mm_or_si128(hit, _mm_cmpeq_epi8(c, _mm_set1_epi8('&')));
    hit = _mm_or_si128(hit, _mm_cmpeq_epi8(c, _mm_set1_epi8('<')));
    hit = _mm_or_si128(hit, _mm_cmpeq_epi8(c, _mm_set1_epi8('>')));
    if (attribute)
        hit = _mm_or_si128(hit, _mm_cmpeq_epi8(c, _mm_set1_epi8('"')));
    return _mm_movemask_epi8(hit) != 0;
}
#endif

// Copies text to to when none of its bytes needs escaping, and gives the end of the copy; else
// gives nullptr, and what was copied is to be overwritten. Reads only the bytes of text; writes
// up to sixteen bytes beyond the copy.
inline char* copyPlain(char* to, QByteArrayView text, bool attribute)
{
    const char* p = text.data();
    const qsizetype n = text.size();
#if defined(__SSE2__)
    const auto load = [](const char* at) {
        return _mm_loadu_si128(reinterpret_cast<const __m128i*>(at));
    };
    const auto store = [](char* at, __m128i c) {
        _mm_storeu_si128(reinterpret_cast<__m128i*>(at), c);
    };
    if (n >= 16) {
        // Whole chunks, then the last sixteen bytes, which may overlap the chunk before.
        qsizetype i = 0;
        for (; n - i > 16; i += 16) {
            const __m128i c = load(p + i);
            if (anySpecial(c, attribute))
                return nullptr;
            store(to + i, c);
        }
        const __m128i c = load(p + n - 16);
        if (anySpecial(c, attribute))
            return nullptr;
        store(to + n - 16, c);
        return to + n;
    }
    if (n >= 4) {
        // Two words that cover the text, overlapping where it is shorter than both.
        quint64 first, last;
        if (n >= 8) {
            std::memcpy(&first, p, 8);
            std::memcpy(&last, p + n - 8, 8);
        } else {
            quint32 a, b;
            std::memcpy(&a, p, 4);
            std::memcpy(&b, p + n - 4, 4);
            first = quint64(a) | quint64(a) << 32;
            last = quint64(b) | quint64(b) << 32;
        }
        if (anySpecial(_mm_set_epi64x(qint64(last), qint64(first)), attribute))
            return nullptr;
        if (n >= 8) {
            std::memcpy(to, &first, 8);
            std::memcpy(to + n - 8, &last, 8);
        } else {
            std::memcpy(to, &first, 4);
            std::memcpy(to + n - 4, &last, 4);
        }
        return to + n;
    }
#endif
    const bool(&special)[256] = attribute ? Special.attribute : Special.text;
    for (qsizetype i = 0; i < n; ++i) {
        if (special[uchar(p[i])])
            return nullptr;
        to[i] = p[i];
    }
    return to + n;
}

} // namespace

void ExchangeBuffer::grow(qsizetype needed)
{
    const qsizetype capacity = qMax(needed, qMax<qsizetype>(2 * m_capacity, 4096));
    std::unique_ptr<char[]> data(new char[size_t(capacity)]);
    if (m_used > 0)
        std::memcpy(data.get(), m_data.get(), size_t(m_used));
    m_data = std::move(data);
    m_capacity = capacity;
}

QByteArray escapedExchangeText(QByteArrayView text)
{
    ExchangeBuffer out;
    putEscaped<false>(out, text, Special.text);
    return QByteArray(out.data(), out.size());
}

ExchangeRecordFormat::ExchangeRecordFormat(const Classifiers& c)
{
    // Level and type names by position, institution names by id, and the texts that stand for
    // a missing personal number or institution: converted and escaped once for the export.
    qsizetype longest = 0;
    const auto add = [&](QList<ExchangeName>& into, const QString& text) {
        into.append(nameOf(text));
        longest = qMax(longest, into.back().size);
    };
    for (qsizetype i = 0; i < c.levels.size(); ++i)
        add(m_levels, *c.levelName(int(i)));
    qsizetype names = longest;
    longest = 0;
    for (qsizetype i = 0; i < c.docTypes.size(); ++i)
        add(m_types, *c.docTypeName(int(i)));
    names += longest;
    m_notInClassifier = nameOf(Classifiers::notInClassifierText());
    longest = m_notInClassifier.size;
    for (const SchoolNameEntry& school : c.schools)
        if (!m_schools.contains(school.id)) {
            const ExchangeName& name =
                *m_schools.insert(school.id, nameOf(c.SchoolNameById(school.id)));
            longest = qMax(longest, name.size);
        }
    names += longest;
    m_paspNotGiven = nameOf(personalNumberNotGivenText());
    names += m_paspNotGiven.size;
    // Every joint, the names and the sixteen bytes a copy may write beyond its end, each time.
    m_recordRoom = (FieldCount + 1) * ExchangeJoints::Room + names + (FieldCount + 4) * 16;
}

const ExchangeName* ExchangeRecordFormat::level(QByteArrayView stored) const
{
    int index = 0;
    return parseIntTo(stored, index) && index >= 0 && index < m_levels.size() ? &m_levels[index]
                                                                              : nullptr;
}

const ExchangeName* ExchangeRecordFormat::docType(QByteArrayView stored) const
{
    int index = 0;
    return parseIntTo(stored, index) && index >= 0 && index < m_types.size() ? &m_types[index]
                                                                             : nullptr;
}

const ExchangeName& ExchangeRecordFormat::school(int id) const
{
    const auto it = m_schools.constFind(id);
    return it == m_schools.cend() ? m_notInClassifier : *it;
}

RecordFault ExchangeRecordFormat::records(ExchangeBuffer& out, const QList<QByteArray>& lines,
                                          qsizetype begin, qsizetype end) const
{
    qsizetype bytes = 0;
    for (qsizetype r = begin; r < end; ++r)
        bytes += lines.at(r).size();
    out.ensure(bytes * 5 + 4096);
    // The institutions looked up last, by id: registers list the documents of few institutions.
    struct SchoolMemo
    {
        int id = -1;
        const ExchangeName* name = nullptr;
    };
    std::array<SchoolMemo, 16> schools;
    const ExchangeJoints& joints = exchangeJoints();
    for (qsizetype r = begin; r < end; ++r) {
        const QByteArray& line = lines.at(r);
        const qsizetype recordStart = out.mark();
        // Room for the whole record: no text escapes to more than six times its bytes.
        out.ensure(6 * line.size() + m_recordRoom);
        const RecordCuts f(line);
        char* at = out.end();
        int field = RegNum;
        int forbidden = -1;
        bool inName = false;
        const auto joint = [&](int k) {
            copyJoint(at, joints, k);
            at += joints.size[k];
        };
        const auto name = [&](const ExchangeName& n) {
            at = copyPadded(at, n.padded.constData(), n.size);
        };
        // Field k as stored: a text is checked for bytes XML cannot carry as it is copied or
        // escaped. False when it holds one.
        const auto text = [&](int k, bool attribute = false) {
            const QByteArrayView t = f[k];
            if (char* copied = copyPlain(at, t, attribute)) {
                at = copied;
                return true;
            }
            out.setEnd(at);
            forbidden = attribute ? putEscaped<true>(out, t, Special.attribute)
                                  : putEscaped<true>(out, t, Special.text);
            at = out.end();
            field = k;
            return forbidden < 0;
        };
        // The name shown for field k, unless it holds a byte XML cannot carry.
        const auto checkedName = [&](int k, const ExchangeName& shown) {
            if (shown.forbidden >= 0) {
                forbidden = shown.forbidden;
                field = k;
                inName = true;
                return false;
            }
            name(shown);
            return true;
        };
        // A stored position or id that names a classifier entry holds digits only: only its
        // name needs a check.
        const auto nameOrText = [&](int k, const ExchangeName* shown) {
            return shown ? checkedName(k, *shown) : text(k);
        };
        const auto schoolName = [&]() -> const ExchangeName& {
            int id = 0;
            if (!parseIntTo(f[School], id))
                return m_notInClassifier;
            SchoolMemo& memo = schools[size_t(unsigned(id)) % schools.size()];
            if (!memo.name || memo.id != id)
                memo = {id, &school(id)};
            return *memo.name;
        };
        const auto schoolForbidden = [&] {
            for (const char ch : f[School])
                if (isForbiddenInXml(uchar(ch))) {
                    forbidden = uchar(ch);
                    field = School;
                    return true;
                }
            return false;
        };
        const QByteArrayView personalNumber = f[PersonalNumber];
        joint(0);
        const bool whole =
            text(RegNum, true) && (joint(Level), nameOrText(Level, level(f[Level]))) &&
            (joint(DocType), nameOrText(DocType, docType(f[DocType]))) &&
            (joint(Surname), text(Surname)) && (joint(FirstName), text(FirstName)) &&
            (joint(Patronymic), text(Patronymic)) && (joint(EntryYear), text(EntryYear)) &&
            (joint(CompletionYear), text(CompletionYear)) && (joint(IssueDate), text(IssueDate)) &&
            (joint(DocSeries), text(DocSeries)) && (joint(DocNumber), text(DocNumber)) &&
            (joint(PersonalNumber),
             nameOrText(PersonalNumber,
                        personalNumber.size() <= 1 &&
                                (personalNumber.isEmpty() || personalNumber.front() == '-' ||
                                 personalNumber.front() == ' ')
                            ? &m_paspNotGiven
                            : nullptr)) &&
            (joint(Speciality), text(Speciality)) &&
            (joint(Specialisation), text(Specialisation)) &&
            (joint(Qualification), text(Qualification)) && (joint(School), !schoolForbidden()) &&
            checkedName(School, schoolName());
        if (!whole) {
            out.rewind(recordStart);
            return {r, field, forbidden, inName};
        }
        joint(FieldCount);
        out.setEnd(at);
    }
    return {};
}

} // namespace veritan
