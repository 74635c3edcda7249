/*
 * Turns the settings files into classifier lists and settings structures, and builds the bytes of
 * the two that are written back. Each reader's message is already worded for the operator, so a
 * caller only tests it with isEmpty() and shows it as it stands. The XML reader works on a stream
 * and, when the text proves not well formed, rereads the same file to find a bad byte. The plain
 * text readers take their lines from readTextLines and address them by position. A list reader
 * clears its target first and may leave it partly filled on a fault; the attribute and column
 * readers store nothing until their checks have passed.
 */
#include "reference/ClassifierFiles.h"

#include "io/Cp1251.h"
#include "io/DateText.h"
#include "io/ReadableFile.h"
#include "io/TextFile.h"
#include "io/XmlErrorText.h"
#include "register/DocumentRecord.h"

#include <QFile>
#include <QXmlStreamReader>

namespace veritan {

QString fileFaultMessage(const QString& fileLabel, qint64 line, const QString& what, qint64 column)
{
    QString text = QStringLiteral("Ошибка в файле настроек \"") + fileLabel + u'"';
    if (line > 0)
        text += QStringLiteral(", строка ") + QString::number(line);
    // A column means nothing without its line, so it is dropped when the line is unknown.
    if (line > 0 && column > 0)
        text += QStringLiteral(", столбец ") + QString::number(column);
    return text + QStringLiteral(": ") + what;
}

namespace {

// Offset of the first byte that is no part of a well-formed UTF-8 sequence, or -1.
qsizetype firstInvalidUtf8(QByteArrayView bytes)
{
    // Walks from lead byte to lead byte and returns the position of the lead byte of the first bad
    // sequence, not of the byte that broke it. The Windows-1251 bytes C4 E0 give 0: C4 announces
    // two bytes, but E0 is no continuation byte.
    const qsizetype n = bytes.size();
    for (qsizetype i = 0; i < n;) {
        const uchar c = uchar(bytes[i]);
        if (c < 0x80) {
            ++i;
            continue;
        }
        // C0 and C1 could begin only overlong forms, and F5 and above lie beyond U+10FFFF. They
        // get 0 like a stray continuation byte, 80 to BF.
        const int length = c >= 0xC2 && c <= 0xDF   ? 2
                           : c >= 0xE0 && c <= 0xEF ? 3
                           : c >= 0xF0 && c <= 0xF4 ? 4
                                                    : 0;
        // A sequence cut off by the end of the data is bad too; the test also keeps the reads of
        // bytes[i + k] below within range.
        if (length == 0 || i + length > n)
            return i;
        for (int k = 1; k < length; ++k)
            if ((uchar(bytes[i + k]) & 0xC0) != 0x80)
                return i;
        // Four lead bytes narrow the range of the second byte: after E0 and F0 a low one would be
        // an overlong form, after ED a high one a surrogate, after F4 a high one a value beyond
        // U+10FFFF. The length is at least 2 here, so bytes[i + 1] exists.
        const uchar next = uchar(bytes[i + 1]);
        if ((c == 0xE0 && next < 0xA0) || (c == 0xED && next > 0x9F) ||
            (c == 0xF0 && next < 0x90) || (c == 0xF4 && next > 0x8F))
            return i;
        i += length;
    }
    return -1;
}

// The XML reader decodes a whole block before it parses it, and puts an encoding fault at the
// start of that block. A file read as UTF-8 (declared so, or declaring nothing) that holds a
// byte of another code page is named here at that byte.
QString encodingFault(QFile& file, const QXmlStreamReader& xml, const QString& fileLabel)
{
    // An empty result means that no bad byte can be named, and the caller falls back on the XML
    // reader's own message.
    const QString declared = xml.documentEncoding().toString();
    if (!declared.isEmpty() && declared.compare(u"UTF-8", Qt::CaseInsensitive) != 0)
        return {};
    // The XML reader has already moved the file's position forward, so the search has to go back
    // to the start.
    if (!file.seek(0))
        return {};
    // As much as the file holds, up to the limit: a read of the limit itself would first take
    // that much memory.
    const QByteArray bytes = file.read(qMin(file.size(), ReferenceFileMaxBytes));
    if (bytes.startsWith("\xFF\xFE") || bytes.startsWith("\xFE\xFF"))
        return {}; // UTF-16, found by its byte-order mark
    const qsizetype at = firstInvalidUtf8(bytes);
    if (at < 0)
        return {};
    qint64 line = 1;
    qsizetype lineStart = 0;
    for (qsizetype i = 0; i < at; ++i) {
        const char c = bytes[i];
        // A CR LF pair counts once, at its LF, and a lone CR counts as a line end as well.
        if (c == '\n' || (c == '\r' && (i + 1 >= bytes.size() || bytes[i + 1] != '\n'))) {
            ++line;
            lineStart = i + 1;
        }
    }
    // Columns count characters, not bytes: continuation bytes are skipped. After the two bytes D0
    // 94 at the start of a line, a bad byte is in column 2.
    qint64 column = 1;
    for (qsizetype i = lineStart; i < at; ++i)
        if ((uchar(bytes[i]) & 0xC0) != 0x80)
            ++column;
    return fileFaultMessage(fileLabel, line,
                            QStringLiteral("текст не в кодировке UTF-8 (для текста в Windows-1251 "
                                           "в начале файла нужно объявление "
                                           "encoding=\"windows-1251\")"),
                            column);
}

} // namespace

// Follows the tokens with a depth counter: the root is depth 1, the section depth 2, its entries
// depth 3, and anything deeper is passed over. On a fault the entries read so far stay in out.
QString readClassifierXml(const QString& path, const QString& fileLabel, const char* sectionName,
                          QList<ClassifierEntry>& out)
{
    out.clear();
    QFile file;
    if (const QString error = openRegularFile(file, path, ReferenceFileMaxBytes); !error.isEmpty())
        return error;
    QXmlStreamReader xml(&file);
    const QString section = QString::fromLatin1(sectionName);
    auto fault = [&](const QString& what) {
        return fileFaultMessage(fileLabel, xml.lineNumber(), what);
    };

    // Document element, then its first child named after the section; other children are ignored.
    int depth = 0;
    bool inRoot = false, inSection = false, sectionDone = false;
    // atEnd() is true after a parse error too, so a damaged file leaves the loop here and is
    // reported below it.
    while (!xml.atEnd()) {
        const auto token = xml.readNext();
        // The declaration comes before the root element, so reading stops before an entry could
        // use an entity declared in it.
        if (token == QXmlStreamReader::DTD)
            return fault(QStringLiteral("объявления типа документа не допускаются"));
        if (token == QXmlStreamReader::StartElement) {
            ++depth;
            if (depth == 1) {
                if (xml.name() != u"DiplomOptions")
                    return fault(QStringLiteral("нет элемента DiplomOptions"));
                inRoot = true;
            } else if (depth == 2 && inRoot && !sectionDone && xml.name() == section) {
                // Once the first section has closed, sectionDone keeps a second one of the same
                // name from adding entries.
                inSection = true;
            } else if (depth == 3 && inSection) {
                // The element's own name is not checked: each direct child of the section counts
                // as an entry and must carry both attributes.
                const auto attrs = xml.attributes();
                if (!attrs.hasAttribute(QStringLiteral("id")) ||
                    !attrs.hasAttribute(QStringLiteral("name")))
                    return fault(QStringLiteral("у записи нет атрибута id или name"));
                const auto id = parseInt(attrs.value(QStringLiteral("id")));
                if (!id)
                    return fault(QStringLiteral("атрибут id не является числом"));
                // Entries keep the order of the file, duplicates included. The order matters:
                // Classifiers uses the position in the list as the index of a level or type.
                out.append(ClassifierEntry{*id, attrs.value(QStringLiteral("name")).toString()});
            }
        } else if (token == QXmlStreamReader::EndElement) {
            // The depth is lowered after this test, so 2 means the section's own end tag and not
            // that of an entry.
            if (depth == 2 && inSection) {
                inSection = false;
                sectionDone = true;
            }
            --depth;
        }
    }
    if (xml.hasError()) {
        // An encoding fault arrives as this same kind of error, so the bytes are searched before
        // the reader's less exact position is used.
        if (xml.error() == QXmlStreamReader::NotWellFormedError)
            if (QString fault = encodingFault(file, xml, fileLabel); !fault.isEmpty())
                return fault;
        return fileFaultMessage(fileLabel, xml.lineNumber(), xmlErrorText(xml), xml.columnNumber());
    }
    // An empty section is accepted and gives an empty list; only a missing one is a fault.
    if (!sectionDone)
        return fault(QStringLiteral("нет элемента ") + section);
    return {};
}

QString readSchoolsFile(const QString& path, const QString& fileLabel, QList<SchoolNameEntry>& out)
{
    out.clear();
    const TextLinesResult read = readTextLines(path);
    if (!read.ok())
        return read.error;
    // The first line is not read as a record, and empty lines are passed over but still counted in
    // the line numbers of messages.
    for (qsizetype i = 1; i < read.lines.size(); ++i) {
        const QByteArray& line = read.lines.at(i);
        if (line.isEmpty())
            continue;
        const qint64 lineNo = i + 1;
        // Id, blank, code, blank, date, blank, name (the whole rest of the line).
        const qsizetype b1 = line.indexOf(' ');
        // A blank that is not found makes the later positions -1 too, so the test of b3 covers all
        // three. In "12 345 01.09.2005 Name" they are 2, 6 and 17: id 12, code 345, the date, and
        // the name from position 18.
        const qsizetype b2 = b1 < 0 ? -1 : line.indexOf(' ', b1 + 1);
        const qsizetype b3 = b2 < 0 ? -1 : line.indexOf(' ', b2 + 1);
        if (b3 < 0)
            return fileFaultMessage(
                fileLabel, lineNo,
                QStringLiteral("ожидается: код, код учреждения, дата, название"));
        const QByteArrayView view(line);
        const auto id = parseInt(view.sliced(0, b1));
        const auto code = parseInt(view.sliced(b1 + 1, b2 - b1 - 1));
        const QDate from = parseDateText(view.sliced(b2 + 1, b3 - b2 - 1));
        if (!id)
            return fileFaultMessage(fileLabel, lineNo, QStringLiteral("код не является числом"));
        if (!code)
            return fileFaultMessage(fileLabel, lineNo,
                                    QStringLiteral("код учреждения не является числом"));
        // Classifiers sorts the names by this date and compares it, so a record without a valid
        // one is refused.
        if (!from.isValid())
            return fileFaultMessage(fileLabel, lineNo,
                                    QStringLiteral("дата не в форме ДД.ММ.ГГГГ"));
        out.append(SchoolNameEntry{*id, *code, from, cp1251::decode(view.sliced(b3 + 1))});
    }
    return {};
}

QString readAttribFile(const QString& path, const QString& fileLabel, InstitutionAttributes& out)
{
    const TextLinesResult read = readTextLines(path);
    if (!read.ok())
        return read.error;
    if (read.lines.size() < 4)
        return fileFaultMessage(fileLabel, read.lines.size() + 1,
                                QStringLiteral("в файле должно быть четыре строки"));
    const auto id = parseInt(QByteArrayView(read.lines.at(1)));
    if (!id)
        return fileFaultMessage(fileLabel, 2, QStringLiteral("код учреждения не является числом"));
    const auto year = parseInt(QByteArrayView(read.lines.at(3)));
    if (!year)
        return fileFaultMessage(fileLabel, 4, QStringLiteral("год не является числом"));
    out.schoolId = *id;
    // Years before 1991 are raised to it, so 1985 is read as 1991; there is no upper bound.
    out.year = qMax(*year, 1991);
    return {};
}

QString readColumnsFile(const QString& path, const QString& fileLabel, ColumnVisibility& out)
{
    const TextLinesResult read = readTextLines(path);
    if (!read.ok())
        return read.error;
    if (read.lines.size() < 2)
        return fileFaultMessage(fileLabel, 2, QStringLiteral("нет строки видимости столбцов"));
    const QByteArray& line = read.lines.at(1);
    // Any character but 1 hides its column, and so does a line that is too short: "101" shows
    // columns 0 and 2 and hides the other 14. Characters past the last column are ignored.
    for (int k = 0; k < ListColumnCount; ++k)
        out[k] = k < line.size() && line.at(k) == '1';
    return {};
}

// Keeps the layout readAttribFile expects, a caption before each value; moving a line would break
// the reading.
QByteArray attribFileContent(const InstitutionAttributes& attributes)
{
    return joinCrLf({cp1251::encode(u"<код учебного заведения по справочнику>"),
                     QByteArray::number(attributes.schoolId),
                     cp1251::encode(u"<актуальная год выдачи документов>"),
                     QByteArray::number(attributes.year)});
}

QByteArray columnsFileContent(const ColumnVisibility& visibility)
{
    // Starts with every column hidden, so the line has its full length whatever is visible.
    QByteArray line(ListColumnCount, '0');
    for (int k = 0; k < ListColumnCount; ++k)
        if (visibility[k])
            line[k] = '1';
    return joinCrLf({cp1251::encode(u"[Видимость столбцов]"), line});
}

} // namespace veritan
