#include "merge/TarvikFile.h"

#include "register/Cp1251.h"
#include "register/DocumentRecord.h"
#include "register/ReadableFile.h"
#include "register/TextFile.h"

#include <QFile>
#include <QFileInfo>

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

// Reads a file line by line; the line end (LF, or CR LF) is not part of the line.
class LineReader
{
public:
    explicit LineReader(QFile& file) : m_file(file) {}
    bool next(QByteArray& line)
    {
        if (m_file.atEnd())
            return false;
        ++m_lineNumber;
        line = m_file.readLine();
        if (line.endsWith('\n')) {
            line.chop(1);
            if (line.endsWith('\r'))
                line.chop(1);
        }
        return m_file.error() == QFileDevice::NoError;
    }

    qsizetype lineNumber() const { return m_lineNumber; }

private:
    QFile& m_file;
    qsizetype m_lineNumber = 0;
};

} // namespace

QString TarvikFile::read(const QString& path, EmptyRecordLines emptyLines,
                         const RecordHandler& onRecord, const PositionHandler& onPosition)
{
    QFile file;
    if (const QString error = openRegularFile(file, path, RegisterFileMaxBytes); !error.isEmpty())
        return error;
    const auto failed = [&] {
        return file.error() != QFileDevice::NoError ? cannotReadMessage(path, file.errorString())
                                                    : QString();
    };

    LineReader reader(file);
    QByteArray line;
    if (!reader.next(line) || !line.startsWith('~'))
        return failed();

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
            return failed();
    }
    if (line != "~DIP~")
        return failed();

    const qint64 size = file.size();
    while (true) {
        if (onPosition)
            onPosition(file.pos(), size);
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
    return failed();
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
