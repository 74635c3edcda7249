#include "merge/TarvikFile.h"

#include "register/Cp1251.h"
#include "register/DocumentRecord.h"
#include "register/LineCursor.h"
#include "register/MappedFile.h"
#include "register/ReadableFile.h"

namespace veritan {

LegacyFields SplitLegacyRecord(QByteArrayView line)
{
    LegacyFields fields;
    qsizetype begin = 0;
    for (int field = 0; field < LegacyFieldCount; ++field) {
        const qsizetype end = line.indexOf(FieldSeparator, begin);
        if (end < 0) {
            fields[field] = line.sliced(begin).toByteArray();
            break;
        }
        fields[field] = line.sliced(begin, end - begin).toByteArray();
        begin = end + 1;
    }
    return fields;
}

void TarvikSection::addEntry(QByteArrayView line)
{
    const qsizetype cut = line.indexOf(FieldSeparator);
    if (cut < 0)
        return;
    const QByteArray key = cp1251::toLower(line.first(cut));
    if (!m_textByKey.contains(key))
        m_textByKey.insert(key, line.sliced(cut + 1).toByteArray());
}

QByteArray TarvikSection::lookup(QByteArrayView key) const
{
    return m_textByKey.value(cp1251::toLower(key));
}

namespace {

// Takes the lines of a file one by one, counting them.
class LineReader
{
public:
    explicit LineReader(QByteArrayView text) : m_cursor(text) {}
    bool next(QByteArray& line)
    {
        QByteArrayView view;
        if (!m_cursor.next(view))
            return false;
        ++m_lineNumber;
        line = view.toByteArray();
        return true;
    }

    qsizetype lineNumber() const { return m_lineNumber; }
    qsizetype position() const { return m_cursor.position(); }

private:
    LineCursor m_cursor;
    qsizetype m_lineNumber = 0;
};

} // namespace

QString TarvikFile::read(const QString& path, EmptyRecordLines emptyLines,
                         const RecordHandler& onRecord, const PositionHandler& onPosition)
{
    MappedFile file;
    if (const QString error = file.open(path, RegisterFileMaxBytes); !error.isEmpty())
        return error;
    // Lines end at CR LF, LF or a lone CR; a byte-order mark before the first is dropped.
    const QByteArrayView text = withoutByteOrderMark(file.bytes());

    LineReader reader(text);
    QByteArray line;
    if (!reader.next(line) || !line.startsWith('~'))
        return {};

    // The sections come in this order; one that is absent is passed over, one that comes too
    // late ends the reading.
    const std::array<std::pair<QByteArrayView, TarvikSection*>, 4> sections{{
        {"~VUZ~", &Institutions},
        {"~SPEC~", &Specialities},
        {"~SP~", &Specializations},
        {"~KW~", &Qualifications},
    }};
    bool atEnd = false;
    for (const auto& [header, section] : sections) {
        if (line != header)
            continue;
        atEnd = true;
        while (reader.next(line)) {
            if (line.startsWith('~')) {
                atEnd = false;
                break;
            }
            section->addEntry(line);
        }
        if (atEnd)
            return {};
    }
    if (line != "~DIP~")
        return {};

    const qint64 size = text.size();
    while (true) {
        if (onPosition)
            onPosition(reader.position(), size);
        if (!reader.next(line))
            break;
        if (line.isEmpty() && emptyLines == EmptyRecordLines::Skipped)
            continue;
        if (onRecord) {
            onRecord(line, reader.lineNumber());
        } else {
            Records.append(line);
            RecordLineNumbers.append(reader.lineNumber());
        }
    }
    return {};
}

QByteArray TarvikFile::convertRecord(const LegacyFields& l, const QByteArray& docType,
                                     int schoolId) const
{
    RecordFields r;
    r[RegNum] = l[LegacyRegNum];
    r[Level] = "0";
    r[DocType] = docType;
    r[F] = l[LegacyF];
    r[I] = l[LegacyI];
    r[O] = l[LegacyO];
    r[Start] = l[LegacyStart];
    r[Stop] = l[LegacyStop];
    r[Create] = l[LegacyCreate];
    r[Ser] = l[LegacySer];
    r[Num] = l[LegacyNum];
    r[Pasp] = PaspNotSet;
    r[Spec] = Specialities.lookup(l[LegacySpecKey]);
    r[Spz] = Specializations.lookup(l[LegacySpzKey]);
    r[Kw] = Qualifications.lookup(l[LegacyKwKey]);
    r[School] = QByteArray::number(schoolId);
    return JoinRecord(r);
}

} // namespace veritan
