#include "exchange/XmlExchange.h"

#include "core/Operator.h"
#include "core/ParallelInOrder.h"
#include "core/WorkPieces.h"
#include "reference/Classifiers.h"
#include "io/Cp1251.h"
#include "register/DocumentRecord.h"
#include "io/GeneratedFile.h"
#include "register/RegisterState.h"
#include "io/TextFile.h"

#include <QDir>
#include <QFileInfo>
#include <QHash>

#include <cstring>
#include <memory>
#include <vector>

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

// Each chunk of the export is gathered in a buffer of its own, which grows as needed and is
// kept for a later chunk once written out, so that its pages are not faulted in afresh.
class OutBuffer
{
public:
    void put(const char* p, qsizetype n)
    {
        // An empty field's view may have no data at all, which memcpy must not be given.
        if (n == 0)
            return;
        if (n > m_capacity - m_used)
            grow(m_used + n);
        std::memcpy(m_data.get() + m_used, p, size_t(n));
        m_used += n;
    }
    void put(QByteArrayView bytes) { put(bytes.data(), bytes.size()); }
    template <qsizetype N> void put(const char (&literal)[N]) { put(literal, N - 1); }

    void reserve(qsizetype n)
    {
        if (n > m_capacity)
            grow(n);
    }
    qsizetype mark() const { return m_used; }
    // Drops what was gathered since mark.
    void rewind(qsizetype mark) { m_used = mark; }
    void clear() { m_used = 0; }
    const char* data() const { return m_data.get(); }
    qsizetype size() const { return m_used; }

private:
    void grow(qsizetype needed)
    {
        const qsizetype capacity = qMax(needed, qMax<qsizetype>(2 * m_capacity, 4096));
        std::unique_ptr<char[]> data(new char[size_t(capacity)]);
        if (m_used > 0)
            std::memcpy(data.get(), m_data.get(), size_t(m_used));
        m_data = std::move(data);
        m_capacity = capacity;
    }

    std::unique_ptr<char[]> m_data;
    qsizetype m_capacity = 0;
    qsizetype m_used = 0;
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
    OutBuffer out;
    putEscaped<false>(out, text, Special.text);
    return QByteArray(out.data(), out.size());
}

// Level and type names by position, and institution names by id, in the code page and
// escaped, so that each is converted once for the whole export.
class NameTables
{
public:
    explicit NameTables(const Classifiers& c)
    {
        for (qsizetype i = 0; i < c.levels.size(); ++i)
            m_levels.append(escapedText(cp1251::encode(*c.levelName(int(i)))));
        for (qsizetype i = 0; i < c.docTypes.size(); ++i)
            m_types.append(escapedText(cp1251::encode(*c.docTypeName(int(i)))));
        m_notInClassifier = escapedText(cp1251::encode(Classifiers::notInClassifierText()));
        for (const SchoolNameEntry& school : c.schools)
            if (!m_schools.contains(school.id))
                m_schools.insert(school.id,
                                 escapedText(cp1251::encode(c.SchoolNameById(school.id))));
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
            open[k] = (k == Surname ? "   <" : "    <") + name + ">";
            close[k] = "</" + name + ">\r\n";
        }
    }
};

// A record that XML cannot carry: its index, the field and the byte.
struct RecordFault
{
    qsizetype record = -1;
    int field = RegNum;
    int byte = 0;
};

// Formats records into a chunk's buffer. Shared by the threads, it is only read.
class ExportFormat
{
public:
    explicit ExportFormat(const Classifiers& classifiers)
        : m_names(classifiers), m_paspNotGiven(escapedText(cp1251::encode(personalNumberNotGivenText())))
    {
    }

    // Formats lines [begin, end); stops at a record XML cannot carry, with nothing of it left in
    // out.
    RecordFault records(OutBuffer& out, const QList<QByteArray>& lines, qsizetype begin,
                        qsizetype end) const
    {
        static const Tags tags;
        // Each chunk keeps the last institution it looked up.
        NameTables names = m_names;
        qsizetype bytes = 0;
        for (qsizetype r = begin; r < end; ++r)
            bytes += lines.at(r).size();
        out.reserve(bytes * 5 + 4096);
        for (qsizetype r = begin; r < end; ++r) {
            const qsizetype recordStart = out.mark();
            const RecordFault fault = record(out, lines.at(r), names, tags);
            if (fault.record >= 0) {
                out.rewind(recordStart);
                return {r, fault.field, fault.byte};
            }
        }
        return {};
    }

private:
    // One record; a fault with record 0 when XML cannot carry it, else with record -1.
    RecordFault record(OutBuffer& buffer, QByteArrayView line, NameTables& names,
                       const Tags& tags) const
    {
        const RecordFieldViews f = splitRecordViews(line);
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
            case PersonalNumber:
                if (isPersonalNumberNotGiven(f[PersonalNumber]))
                    name = &m_paspNotGiven;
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
        if (forbidden >= 0)
            return {0, field, forbidden};
        buffer.put("  </diplom>\r\n");
        return {};
    }

    NameTables m_names;
    QByteArray m_paspNotGiven;
};

} // namespace

QString exportFilePath(const QString& registerPath)
{
    const QString folder = QFileInfo(registerPath).absolutePath();
    return QDir(folder).filePath(QStringLiteral("Export_") + fileBaseName(registerPath) +
                                 QStringLiteral(".xml"));
}

QString writeExchangeFile(QIODevice& out, const QList<QByteArray>& lines,
                          const Classifiers& classifiers)
{
    auto writeFailed = [&]() -> QString {
        return QStringLiteral("ошибка записи: ") + out.errorString();
    };
    const ExportFormat format(classifiers);
    if (!writeFully(out, "<?xml version=\"1.0\" encoding=\"windows-1251\"?>\r\n<diploms>\r\n"))
        return writeFailed();

    // The chunks are formatted on every core and written in their order.
    const Pieces chunks(lines.size(), ExportedRecordPieces);
    struct Chunk
    {
        OutBuffer buffer;
        RecordFault fault;
    };
    QString failure;
    writeChunksInOrder<Chunk>(
        chunks.count(),
        [&](Chunk& chunk, qsizetype c) {
            chunk.buffer.clear();
            chunk.fault = format.records(chunk.buffer, lines, chunks.begin(c), chunks.end(c));
        },
        [&](const Chunk& chunk, qsizetype) {
            // The records before a faulty one are written whole, nothing of that one.
            if (!writeFully(out, chunk.buffer.data(), chunk.buffer.size())) {
                failure = writeFailed();
                return false;
            }
            const RecordFault& f = chunk.fault;
            if (f.record >= 0) {
                failure = QStringLiteral("запись ") + QString::number(f.record + 1) +
                          QStringLiteral(", поле ") + QLatin1String(ExchangeElementNames[f.field]) +
                          QStringLiteral(": управляющий символ с кодом ") +
                          QString::number(f.byte) + QStringLiteral(" недопустим в файле XML");
                return false;
            }
            return true;
        });
    if (!failure.isEmpty())
        return failure;
    if (!writeFully(out, "</diploms>\r\n"))
        return writeFailed();
    return {};
}

QString exportToXml(const RegisterState& state, const Classifiers& classifiers, QString* error)
{
    const QString path = exportFilePath(state.fileName);
    QString failure;
    // The export is made again from the register at any time, so its commit does not wait for
    // the disk: a durable write of its four to five times the register's size would cost more
    // than everything else the export does.
    GeneratedFile file(path, OutputMode::asPrivateAs(state.fileName),
                       GeneratedFile::Durability::LeftToSystem);
    if (failure = file.openNew(); !failure.isEmpty()) {
    } else if (const QString fault = writeExchangeFile(file, state.records, classifiers);
               !fault.isEmpty()) {
        file.cancelWriting();
        failure = QStringLiteral("Экспорт реестра \"") +
                  QDir::toNativeSeparators(state.fileName) + QStringLiteral("\" в файл \"") +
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
    const QString path = exportToXml(state, classifiers, &error);
    op.message(path.isEmpty() ? exportFailedMessage(error) : exportDoneMessage(path));
    return path;
}

} // namespace veritan
