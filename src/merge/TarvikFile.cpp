/*
 * Loads an older register file and turns its records into lines of the current format. open()
 * takes a snapshot of the file, fills the classifier sections in one forward pass and leaves the
 * records as a view into the snapshot. read() starts with open(), walks that view line by line,
 * hands over or stores each record and then lets the snapshot go. Converting a record joins its
 * split fields with texts found in the sections, so the sections must be filled first.
 */
#include "merge/TarvikFile.h"

#include "io/Cp1251.h"
#include "register/DocumentRecord.h"
#include "io/LineCursor.h"
#include "io/FileSnapshot.h"
#include "io/ReadableFile.h"

#include <charconv>
#include <cstring>

namespace veritan {

LegacyFieldViews splitLegacyRecordViews(QByteArrayView line)
{
    // Field k ends at separator k; the one after the last separator runs to the end of the
    // line, and text behind a fourteenth separator belongs to no field.
    qsizetype cuts[LegacyFieldCount + 63];
    const int count = separatorPositions(line, LegacyFieldCount, cuts);
    LegacyFieldViews fields;
    const char* data = line.data();
    qsizetype begin = 0;
    // Stops at whichever comes first, the last field or the end of the line. With one separator,
    // count is 1: field 0 ends at the cut, field 1 runs to the end of the line, and fields 2 to 13
    // keep their empty views.
    for (int field = 0; field < LegacyFieldCount && field <= count; ++field) {
        const qsizetype end = field < count ? cuts[field] : line.size();
        fields[field] = QByteArrayView(data + begin, end - begin);
        begin = end + 1;
    }
    return fields;
}

LegacyFields splitLegacyRecord(QByteArrayView line)
{
    // Each view is then copied, so the result stays valid after the bytes of line are gone.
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
    // QHash::insert would replace the text of a key already present, so the check is what lets the
    // first entry win.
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
        // The array only refers to onStack and copies nothing. It serves for the search below and
        // must not be stored or returned, since the buffer ends with this call.
        lower = QByteArray::fromRawData(onStack, key.size());
    } else {
        lower = cp1251::toLower(key);
    }
    const auto it = m_textByKey.constFind(lower);
    // The view points into the text held by the hash, so it is good only while the section keeps
    // that entry. An entry with an empty text and a missing key both come out empty.
    return it == m_textByKey.cend() ? QByteArrayView() : QByteArrayView(*it);
}

namespace {

// Takes the lines of a file one by one, counting them.
class LineReader
{
public:
    explicit LineReader(QByteArrayView text) : m_cursor(text) {}
    // At the end of the text line keeps its former content and the count stays as it was, so
    // callers must go by the result and not by line.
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

TarvikFile::TarvikFile() = default;
TarvikFile::~TarvikFile() = default;

QString TarvikFile::open(const QString& path)
{
    // The view is dropped before the snapshot it points into is replaced. With the counts at zero
    // too, an open that fails or ends early leaves no records behind.
    m_recordText = {};
    m_recordOffset = m_linesBeforeRecords = m_textSize = 0;
    m_snapshot = std::make_unique<FileSnapshot>();
    if (const QString error = m_snapshot->read(path, RegisterFileMaxBytes); !error.isEmpty())
        return error;
    // Lines end at CR LF, LF or a lone CR; a byte-order mark before the first is dropped.
    const QByteArrayView text = withoutByteOrderMark(m_snapshot->bytes());
    m_textSize = text.size();

    LineReader reader(text);
    QByteArray line;
    if (!reader.next(line) || !line.startsWith('~'))
        return {};

    // The sections come in this order; one that is absent is passed over, one that comes too
    // late ends the reading.
    const std::array<std::pair<QByteArrayView, TarvikSection*>, 4> sections{{
        {"~VUZ~", &institutions},
        {"~SPEC~", &specialities},
        {"~SP~", &specialisations},
        {"~KW~", &qualifications},
    }};
    bool atEnd = false;
    // One pass is enough because line carries the header that ended one section on to the next
    // comparison. With "~VUZ~" followed by "~SP~", the "~SPEC~" turn is passed over and "~SP~"
    // matches after it. A "~SPEC~" standing after "~SP~" matches nothing further and fails the
    // "~DIP~" test below.
    for (const auto& [header, section] : sections) {
        if (line != header)
            continue;
        atEnd = true;
        while (reader.next(line)) {
            // Any line beginning with '~' ends the section, known header or not, so no key can
            // begin with that character.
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
    m_recordOffset = reader.position();
    m_linesBeforeRecords = reader.lineNumber();
    m_recordText = text.sliced(m_recordOffset);
    return {};
}

QString TarvikFile::read(const QString& path, EmptyRecordLines emptyLines,
                         const RecordHandler& onRecord, const PositionHandler& onPosition)
{
    if (const QString error = open(path); !error.isEmpty())
        return error;
    // Where the sections end early there are no records, and no positions to report.
    if (m_linesBeforeRecords > 0) {
        LineCursor cursor(m_recordText);
        QByteArrayView view;
        qsizetype lineNumber = m_linesBeforeRecords;
        while (true) {
            // Reported before the attempt to read, so n lines give n + 1 reports, the last one
            // when no line is left.
            if (onPosition)
                onPosition(m_recordOffset + cursor.position(), m_textSize);
            if (!cursor.next(view))
                break;
            // Counted before the test for empty lines, so that skipped lines still move the number
            // and it matches the file.
            ++lineNumber;
            if (view.isEmpty() && emptyLines == EmptyRecordLines::Skipped)
                continue;
            if (onRecord) {
                // The view points into the snapshot, which is released before read() returns, so a
                // handler must copy whatever it keeps.
                onRecord(view, lineNumber);
            } else {
                records.append(view.toByteArray());
                recordLineNumbers.append(lineNumber);
            }
        }
    }
    // The lines are copied out: the file's bytes are not kept.
    m_recordText = {};
    m_snapshot.reset();
    return {};
}

QByteArray TarvikFile::convertRecord(const LegacyFieldViews& l, QByteArrayView docType,
                                     int schoolId) const
{
    QByteArray line;
    appendConvertedRecord(line, l, docType, schoolId);
    return line;
}

void TarvikFile::appendConvertedRecord(QByteArray& out, const LegacyFieldViews& l,
                                       QByteArrayView docType, int schoolId) const
{
    // The longest 32-bit int, -2147483648, takes 11 characters, so the conversion always fits and
    // ec needs no check.
    char schoolDigits[12];
    const auto [schoolEnd, ec] =
        std::to_chars(schoolDigits, schoolDigits + sizeof schoolDigits, schoolId);
    const QByteArrayView school(schoolDigits, schoolEnd - schoolDigits);
    // The order here is the field order of the register line. The older type name and institution
    // key are not used: docType and schoolId take their places. All parts are views, and those of
    // l must not point into out, which may move when it grows.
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
        PersonalNumberNotSet,
        specialities.find(l[LegacySpecKey]),
        specialisations.find(l[LegacySpzKey]),
        qualifications.find(l[LegacyKwKey]),
        school,
    };
    // The line is put together with at most one growth of out, its parts copied into place.
    qsizetype size = FieldCount - 1;
    for (const QByteArrayView field : r)
        size += field.size();
    const qsizetype before = out.size();
    // Growing by at least half keeps repeated appends from reallocating each time. With a capacity
    // of 1000, 950 bytes used and 100 to add, 1500 bytes are reserved and not just 1050.
    if (out.capacity() - before < size)
        out.reserve(qMax(before + size, out.capacity() + out.capacity() / 2));
    out.resize(before + size);
    // Taken after the resize, which may have moved the bytes.
    char* at = out.data() + before;
    for (int k = 0; k < FieldCount; ++k) {
        if (k > 0)
            *at++ = FieldSeparator;
        const QByteArrayView field = r[size_t(k)];
        // An empty view may hold a null pointer, which memcpy must not be given even for zero
        // bytes.
        if (!field.isEmpty())
            std::memcpy(at, field.data(), size_t(field.size()));
        at += field.size();
    }
}

} // namespace veritan
