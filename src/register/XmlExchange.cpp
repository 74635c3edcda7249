#include "register/XmlExchange.h"

#include "core/Operator.h"
#include "reference/Classifiers.h"
#include "register/Cp1251.h"
#include "register/DocumentRecord.h"
#include "register/GeneratedFile.h"
#include "register/RegisterState.h"
#include "register/TextFile.h"

#include <QBuffer>
#include <QDir>
#include <QFileInfo>
#include <QHash>

#include <cstring>
#include <memory>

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

// The export is gathered in one buffer and written to the device whenever it is full.
class OutBuffer
{
public:
    static constexpr qsizetype Capacity = qsizetype(1) << 20;

    explicit OutBuffer(QIODevice& out) : m_out(out), m_data(new char[Capacity]) {}

    void put(const char* p, qsizetype n)
    {
        if (n > Capacity - m_used) {
            flush();
            if (n > Capacity) {
                writeThrough(p, n);
                return;
            }
        }
        std::memcpy(m_data.get() + m_used, p, size_t(n));
        m_used += n;
    }
    void put(QByteArrayView bytes) { put(bytes.data(), bytes.size()); }
    template <qsizetype N> void put(const char (&literal)[N]) { put(literal, N - 1); }

    qsizetype mark() const { return m_used; }
    // Drops what was gathered since mark, which must not lie before the last flush.
    void rewind(qsizetype mark) { m_used = mark; }
    // How often the buffer was written out: a mark taken before the last flush is gone.
    qsizetype flushes() const { return m_flushes; }

    void flush()
    {
        if (m_used > 0)
            writeThrough(m_data.get(), m_used);
        m_used = 0;
        ++m_flushes;
    }
    bool failed() const { return m_failed; }

private:
    void writeThrough(const char* p, qsizetype n)
    {
        // A short write is followed up, so that a failure carries the system's reason.
        if (!m_failed && !writeFully(m_out, p, n))
            m_failed = true;
    }

    QIODevice& m_out;
    std::unique_ptr<char[]> m_data;
    qsizetype m_used = 0;
    qsizetype m_flushes = 0;
    bool m_failed = false;
};

// Character data of an element or of the RegNum attribute; a text without anything to escape
// is copied whole. With Check, gives the first byte XML cannot carry (and stops there), or -1;
// without, such bytes are copied as they are.
// The first byte from p on that the table marks, or end.
const char* findSpecial(const char* p, const char* end, const bool (&special)[256])
{
#if defined(__SSE2__)
    // Sixteen bytes at a time; the attribute table also marks the quote.
    const bool quote = special[uchar('"')];
    const __m128i control = _mm_set1_epi8(0x1F);
    const __m128i amp = _mm_set1_epi8('&');
    const __m128i lt = _mm_set1_epi8('<');
    const __m128i gt = _mm_set1_epi8('>');
    const __m128i dq = _mm_set1_epi8(quote ? '"' : '&');
    for (; end - p >= 16; p += 16) {
        const __m128i c = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
        __m128i hit = _mm_cmpeq_epi8(_mm_min_epu8(c, control), c);
        hit = _mm_or_si128(hit, _mm_cmpeq_epi8(c, amp));
        hit = _mm_or_si128(hit, _mm_cmpeq_epi8(c, lt));
        hit = _mm_or_si128(hit, _mm_cmpeq_epi8(c, gt));
        hit = _mm_or_si128(hit, _mm_cmpeq_epi8(c, dq));
        if (const unsigned mask = unsigned(_mm_movemask_epi8(hit)))
            return p + __builtin_ctz(mask);
    }
#endif
    while (p != end && !special[uchar(*p)])
        ++p;
    return p;
}

// Character data of an element or of the RegNum attribute; a text without anything to escape
// is copied whole. With Check, gives the first byte XML cannot carry (and stops there), or -1;
// without, such bytes are copied as they are.
template <bool Check>
int putEscaped(OutBuffer& out, QByteArrayView text, const bool (&special)[256])
{
    const char* p = text.data();
    const char* const end = p + text.size();
    const char* plain = p;
    const bool attribute = special[uchar('"')];
    while ((p = findSpecial(p, end, special)) != end) {
        const uchar c = uchar(*p);
        if (isForbiddenInXml(c)) {
            if (Check)
                return c;
            ++p;
            continue;
        }
        if (c == '\t' && !attribute) {
            ++p;
            continue;
        }
        out.put(plain, p - plain);
        plain = ++p;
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
        case '\r':
            out.put("&#13;");
            break;
        case '\n':
            out.put("&#10;");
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

// A text escaped once, for names written many times.
QByteArray escapedText(QByteArrayView text)
{
    QBuffer device;
    device.open(QIODevice::WriteOnly);
    {
        OutBuffer out(device);
        putEscaped<false>(out, text, Special.text);
        out.flush();
    }
    return device.data();
}

// Level and type names by position, and institution names by id, in the code page and
// escaped, so that each is converted once for the whole export.
class NameTables
{
public:
    explicit NameTables(const Classifiers& c)
    {
        for (qsizetype i = 0; i < c.LevelClassifier.size(); ++i)
            m_levels.append(escapedText(cp1251::encode(*c.levelName(int(i)))));
        for (qsizetype i = 0; i < c.DocTypeClassifier.size(); ++i)
            m_types.append(escapedText(cp1251::encode(*c.docTypeName(int(i)))));
        m_notInClassifier = escapedText(cp1251::encode(Classifiers::notInClassifierText()));
        for (const SchoolNameEntry& school : c.SchoolClassifier)
            if (!m_schools.contains(school.Id))
                m_schools.insert(school.Id,
                                 escapedText(cp1251::encode(c.SchoolNameById(school.Id))));
    }

    // The name at a stored position, or nothing when the text is no position of the list.
    const QByteArray* level(QByteArrayView stored) const { return at(m_levels, stored); }
    const QByteArray* docType(QByteArrayView stored) const { return at(m_types, stored); }

    const QByteArray& school(QByteArrayView stored)
    {
        const auto id = parseInt(stored);
        if (!id)
            return m_notInClassifier;
        if (*id == m_lastSchoolId && m_lastSchool)
            return *m_lastSchool;
        const auto it = m_schools.constFind(*id);
        m_lastSchoolId = *id;
        m_lastSchool = it == m_schools.cend() ? &m_notInClassifier : &*it;
        return *m_lastSchool;
    }

private:
    static const QByteArray* at(const QList<QByteArray>& names, QByteArrayView stored)
    {
        const auto index = parseInt(stored);
        return index && *index >= 0 && *index < names.size() ? &names.at(*index) : nullptr;
    }

    QList<QByteArray> m_levels;
    QList<QByteArray> m_types;
    QHash<int, QByteArray> m_schools;
    QByteArray m_notInClassifier;
    int m_lastSchoolId = 0;
    const QByteArray* m_lastSchool = nullptr;
};

// Element tags of the record fields in the order of the fields, with their indentation and
// the line end after the closing tag.
struct Tags
{
    QByteArray open[FieldCount];
    QByteArray close[FieldCount];
    Tags()
    {
        for (int k = 1; k < FieldCount; ++k) {
            const QByteArray name(ExchangeElementNames[k]);
            open[k] = (k == F ? "   <" : "    <") + name + ">";
            close[k] = "</" + name + ">\r\n";
        }
    }
};

} // namespace

QString exportFilePath(const QString& registerPath)
{
    const QString folder = QFileInfo(registerPath).absolutePath();
    return QDir(folder).filePath(QStringLiteral("Export_") + FileBaseName(registerPath) +
                                 QStringLiteral(".xml"));
}

QString writeExchangeFile(QIODevice& out, const QList<QByteArray>& lines,
                          const Classifiers& classifiers)
{
    OutBuffer buffer(out);
    auto writeFailed = [&]() -> QString {
        return QStringLiteral("ошибка записи: ") + out.errorString();
    };
    static const Tags tags;
    NameTables names(classifiers);
    const QByteArray paspNotGiven = escapedText(cp1251::encode(paspNotGivenText()));

    buffer.put("<?xml version=\"1.0\" encoding=\"windows-1251\"?>\r\n<diploms>\r\n");
    for (qsizetype r = 0; r < lines.size(); ++r) {
        const RecordFieldViews f = splitRecordViews(lines.at(r));
        const qsizetype recordStart = buffer.mark();
        const qsizetype flushesBefore = buffer.flushes();
        int field = RegNum;
        int forbidden = -1;
        // A text is checked for bytes XML cannot carry while it is escaped; stored positions
        // and ids that name a classifier entry hold digits only.
        auto putField = [&](int k, QByteArrayView text) {
            buffer.put(tags.open[k]);
            if (forbidden < 0 && (forbidden = putEscaped<true>(buffer, text, Special.text)) >= 0)
                field = k;
            buffer.put(tags.close[k]);
        };
        buffer.put("  <diplom RegNum=\"");
        forbidden = putEscaped<true>(buffer, f[RegNum], Special.attribute);
        buffer.put("\">\r\n");
        for (int k = Level; k < FieldCount && forbidden < 0; ++k) {
            const QByteArray* name = nullptr;
            switch (k) {
            case Level:
                name = names.level(f[Level]);
                break;
            case DocType:
                name = names.docType(f[DocType]);
                break;
            case Pasp:
                if (isPaspNotGiven(f[Pasp]))
                    name = &paspNotGiven;
                break;
            case School:
                for (const char ch : f[School])
                    if (isForbiddenInXml(uchar(ch))) {
                        forbidden = uchar(ch);
                        field = School;
                        break;
                    }
                if (forbidden < 0)
                    name = &names.school(f[School]);
                break;
            }
            if (forbidden >= 0)
                break;
            if (name) {
                buffer.put(tags.open[k]);
                buffer.put(*name);
                buffer.put(tags.close[k]);
            } else {
                putField(k, f[k]);
            }
        }
        if (forbidden >= 0) {
            // The records before this one are written whole, nothing of this one if it can be
            // helped.
            if (buffer.flushes() == flushesBefore)
                buffer.rewind(recordStart);
            buffer.flush();
            return QStringLiteral("запись ") + QString::number(r + 1) + QStringLiteral(", поле ") +
                   QLatin1String(ExchangeElementNames[field]) +
                   QStringLiteral(": управляющий символ с кодом ") + QString::number(forbidden) +
                   QStringLiteral(" недопустим в файле XML");
        }
        buffer.put("  </diplom>\r\n");
        if (buffer.failed())
            return writeFailed();
    }
    buffer.put("</diploms>\r\n");
    buffer.flush();
    if (buffer.failed())
        return writeFailed();
    return {};
}

QString ExportToXml(const RegisterState& state, const Classifiers& classifiers, QString* error)
{
    const QString path = exportFilePath(state.CurrentFileName);
    QString failure;
    GeneratedFile file(path);
    if (failure = file.openNew(); !failure.isEmpty()) {
    } else if (const QString fault = writeExchangeFile(file, state.DiplomList, classifiers);
               !fault.isEmpty()) {
        file.cancelWriting();
        failure = QStringLiteral("Экспорт реестра \"") +
                  QDir::toNativeSeparators(state.CurrentFileName) + QStringLiteral("\" в файл \"") +
                  QDir::toNativeSeparators(path) + QStringLiteral("\": ") + fault;
    } else {
        failure = file.commit();
    }
    if (!failure.isEmpty()) {
        if (error)
            *error = failure;
        return {};
    }
    return path;
}

QString exportDoneMessage(const QString& path)
{
    return QStringLiteral("Сформирован файл \"") + QDir::toNativeSeparators(path) +
           QStringLiteral("\"");
}

QString exportFailedMessage(const QString& reason)
{
    QString text = QStringLiteral("Ошибка!! Экспорт не выполнен");
    if (!reason.isEmpty())
        text += QStringLiteral("\n\r") + reason;
    return text;
}

QString exportRegister(const RegisterState& state, const Classifiers& classifiers, Operator& op)
{
    if (!state.isOpen())
        return {};
    QString error;
    const QString path = ExportToXml(state, classifiers, &error);
    op.message(path.isEmpty() ? exportFailedMessage(error) : exportDoneMessage(path));
    return path;
}

} // namespace veritan
