#include "merge/TarvikFile.h"

#include "register/Cp1251.h"
#include "register/DocumentRecord.h"
#include "register/TextFile.h"

#include <QFile>
#include <QFileInfo>

#include <charconv>
#include <cstring>

namespace veritan {

LegacyFieldViews splitLegacyRecordViews(QByteArrayView line)
{
    LegacyFieldViews fields;
    const char* p = line.data();
    const char* const end = p + line.size();
    for (int field = 0; field < LegacyFieldCount; ++field) {
        const void* hit = p != end ? std::memchr(p, FieldSeparator, size_t(end - p)) : nullptr;
        const char* const fieldEnd = hit ? static_cast<const char*>(hit) : end;
        fields[field] = QByteArrayView(p, fieldEnd - p);
        if (!hit)
            break;
        p = fieldEnd + 1;
    }
    return fields;
}

LegacyFields SplitLegacyRecord(QByteArrayView line)
{
    const LegacyFieldViews views = splitLegacyRecordViews(line);
    LegacyFields fields;
    for (int field = 0; field < LegacyFieldCount; ++field)
        fields[field] = views[field].toByteArray();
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

QByteArrayView TarvikSection::find(QByteArrayView key) const
{
    constexpr qsizetype OnStack = 256;
    char onStack[OnStack];
    QByteArray lower;
    if (key.size() <= OnStack) {
        const uchar* table = cp1251::lowerTable();
        for (qsizetype i = 0; i < key.size(); ++i)
            onStack[i] = char(table[uchar(key[i])]);
        lower = QByteArray::fromRawData(onStack, key.size());
    } else {
        lower = cp1251::toLower(key);
    }
    const auto it = m_textByKey.constFind(lower);
    return it == m_textByKey.cend() ? QByteArrayView() : QByteArrayView(*it);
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
    if (!QFileInfo(path).isFile())
        return cannotReadMessage(path, QStringLiteral("файл не найден"));
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return cannotReadMessage(path, file.errorString());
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

QByteArray TarvikFile::convertRecord(const LegacyFieldViews& l, QByteArrayView docType,
                                     int schoolId) const
{
    char schoolDigits[12];
    const auto [schoolEnd, ec] =
        std::to_chars(schoolDigits, schoolDigits + sizeof schoolDigits, schoolId);
    const QByteArrayView school(schoolDigits, schoolEnd - schoolDigits);
    const std::array<QByteArrayView, FieldCount> r{
        l[LegacyRegNum],
        "0",
        docType,
        l[LegacyF],
        l[LegacyI],
        l[LegacyO],
        l[LegacyStart],
        l[LegacyStop],
        l[LegacyCreate],
        l[LegacySer],
        l[LegacyNum],
        PaspNotSet,
        Specialities.find(l[LegacySpecKey]),
        Specializations.find(l[LegacySpzKey]),
        Qualifications.find(l[LegacyKwKey]),
        school,
    };
    // The line is put together in one allocation.
    qsizetype size = FieldCount - 1;
    for (const QByteArrayView field : r)
        size += field.size();
    QByteArray line;
    line.reserve(size);
    for (int k = 0; k < FieldCount; ++k) {
        if (k > 0)
            line.append(FieldSeparator);
        line.append(r[size_t(k)]);
    }
    return line;
}

} // namespace veritan
