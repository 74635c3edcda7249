/*
 * Pulls the workbook description, its relationships, the shared strings and the styles out of a
 * ZipArchive and fills the caller's structures from them. The functions that take the archive
 * return an empty string for success and the reason in words otherwise, so the result has to be
 * tested before the output is used. Shared strings and date styles are lists whose positions are
 * the numbers that cells refer to, so an entry may not be dropped while reading. The workbook and
 * its relationships must be present, while a workbook lacking shared strings or styles still
 * reads.
 */
#include "table/XlsxWorkbookParts.h"

#include "io/XmlErrorText.h"
#include "table/TableData.h"
#include "table/SheetXml.h"

namespace veritan::xlsxparts {
namespace {

// Turns a relationship target into an entry name of the archive, which has no leading slash.
// "/xl/worksheets/a.xml" only loses the slash, and "worksheets/a.xml" becomes
// "xl/worksheets/a.xml".
QString resolveTarget(const QString& target)
{
    if (target.startsWith(u'/'))
        return target.mid(1);
    QString path = QStringLiteral("xl/") + target;
    // "../" steps out of xl/.
    while (path.contains(QStringLiteral("/../"))) {
        // Removes the folder before "/../" together with it. For "xl/../a.xml" up is 2 and before
        // is -1, so 6 characters go from position 0 and "a.xml" is left.
        const qsizetype up = path.indexOf(QStringLiteral("/../"));
        const qsizetype before = path.lastIndexOf(u'/', up - 1);
        path.remove(before + 1, up + 4 - before - 1);
    }
    return path;
}

} // namespace

// The first sheet of the workbook and where it lies; empty sheetPath with error set otherwise.
QString readWorkbook(const ZipArchive& zip, Workbook& book)
{
    QByteArray data;
    if (QString error = zip.read(QStringLiteral("xl/workbook.xml"), data, TableEntryMaxBytes);
        !error.isEmpty())
        return QStringLiteral("это не книга Excel (.xlsx): ") + error;
    QString relId;
    QXmlStreamReader xml(data);
    while (!xml.atEnd()) {
        xml.readNext();
        if (!xml.isStartElement())
            continue;
        if (xml.name() == u"workbookPr") {
            const QStringView v = xml.attributes().value(QLatin1String("date1904"));
            // The attribute may be written as a number or as a word; when it is absent the value
            // is empty and the flag is false.
            book.from1904 = v == u"1" || v == u"true";
        } else if (xml.name() == u"sheet" && relId.isEmpty()) {
            book.sheetName = xml.attributes().value(QLatin1String("name")).toString();
            // name() leaves out the namespace prefix, so "r:id" matches whatever prefix the writer
            // chose, and "sheetId" does not. A sheet with no such attribute leaves relId empty,
            // and the next one is tried.
            for (const QXmlStreamAttribute& a : xml.attributes())
                if (a.name() == u"id")
                    relId = a.value().toString();
        }
    }
    if (xml.hasError())
        return QStringLiteral("описание книги xl/workbook.xml повреждено: ") + xmlErrorText(xml);
    if (relId.isEmpty())
        return QStringLiteral("в книге нет ни одного листа");
    // The sheet element holds only a relationship id; the path of its XML stands in this second
    // part. Reading into data again is fine, since the first reader is finished and its values
    // were copied with toString().
    if (!zip.read(QStringLiteral("xl/_rels/workbook.xml.rels"), data, TableEntryMaxBytes).isEmpty())
        return QStringLiteral("в книге нет связей xl/_rels/workbook.xml.rels");
    QXmlStreamReader rels(data);
    while (!rels.atEnd()) {
        rels.readNext();
        if (rels.isStartElement() && rels.name() == u"Relationship" &&
            rels.attributes().value(QLatin1String("Id")) == relId)
            book.sheetPath =
                resolveTarget(rels.attributes().value(QLatin1String("Target")).toString());
    }
    if (book.sheetPath.isEmpty())
        return QStringLiteral("не найден первый лист книги");
    return {};
}

// The texts of <t> inside the current element (an <si> or <is>), phonetic runs left out.
QString readRichText(QXmlStreamReader& xml)
{
    QString text;
    // The reader must stand on the opening tag of the element, which is the 1 counted here. The
    // loop ends on its closing tag, so the caller goes on with the next sibling. Broken XML also
    // ends it, through atEnd(), and is left for the caller to report with hasError().
    int depth = 1;
    while (depth > 0 && !xml.atEnd()) {
        xml.readNext();
        if (xml.isStartElement()) {
            if (xml.name() == u"t") {
                // readElementText and skipCurrentElement consume the closing tag themselves, so
                // depth stays as it is in both branches. Two runs holding "A" and "B" give "AB".
                text += xml.readElementText(QXmlStreamReader::IncludeChildElements);
            } else if (xml.name() == u"rPh") {
                xml.skipCurrentElement();
            } else {
                ++depth;
            }
        } else if (xml.isEndElement()) {
            --depth;
        }
    }
    return decodeOfficeEscapes(std::move(text));
}

QString readSharedStrings(const ZipArchive& zip, QStringList& strings)
{
    if (!zip.contains(QStringLiteral("xl/sharedStrings.xml")))
        return {};
    QByteArray data;
    if (QString error = zip.read(QStringLiteral("xl/sharedStrings.xml"), data, TableEntryMaxBytes);
        !error.isEmpty())
        return error;
    QXmlStreamReader xml(data);
    while (!xml.atEnd()) {
        xml.readNext();
        if (xml.isStartElement() && xml.name() == u"si")
            strings.append(readRichText(xml));
    }
    if (xml.hasError())
        return QStringLiteral("общие строки книги xl/sharedStrings.xml повреждены: ") +
               xmlErrorText(xml);
    return {};
}

namespace {

// A day or a year marks a date; "m" alone does not, as it may mean minutes. "dd.mm.yyyy" is a
// date, "h:mm" is not, and "[Red]0.0" is not either, because its "d" lies inside brackets.
bool isDateFormatCode(QString code)
{
    // Quoted texts, bracketed colours and escaped characters say nothing of the kind.
    QString plain;
    bool quoted = false;
    int bracket = 0;
    for (qsizetype i = 0; i < code.size(); ++i) {
        const QChar c = code.at(i);
        if (c == u'"')
            quoted = !quoted;
        else if (quoted)
            continue;
        else if (c == u'\\')
            ++i;
        else if (c == u'[')
            ++bracket;
        else if (c == u']')
            --bracket;
        else if (bracket == 0)
            plain.append(c.toLower());
    }
    return plain.contains(u'd') || plain.contains(u'y');
}

// Answers for format ids that the styles part does not define itself. The ranges include both
// ends: 17 is a date, 18 is not.
bool isDateFormatId(int id)
{
    return (id >= 14 && id <= 17) || id == 22 || (id >= 27 && id <= 36) || (id >= 50 && id <= 58);
}

} // namespace

// Per cell style (the "s" of a cell): whether it shows a date.
QString readDateStyles(const ZipArchive& zip, QList<bool>& dateStyles)
{
    if (!zip.contains(QStringLiteral("xl/styles.xml")))
        return {};
    QByteArray data;
    if (QString error = zip.read(QStringLiteral("xl/styles.xml"), data, TableEntryMaxBytes);
        !error.isEmpty())
        return error;
    QHash<int, bool> customDate;
    QXmlStreamReader xml(data);
    bool inCellXfs = false;
    while (!xml.atEnd()) {
        xml.readNext();
        if (xml.isStartElement()) {
            // The formats have to come before the cell styles in the XML, as they do in the
            // standard's order, because the map is consulted while the styles are being read.
            if (xml.name() == u"numFmt") {
                customDate.insert(
                    xml.attributes().value(QLatin1String("numFmtId")).toInt(),
                    isDateFormatCode(
                        xml.attributes().value(QLatin1String("formatCode")).toString()));
            } else if (xml.name() == u"cellXfs") {
                inCellXfs = true;
            } else if (inCellXfs && xml.name() == u"xf") {
                const int id = xml.attributes().value(QLatin1String("numFmtId")).toInt();
                // A format defined in the workbook wins over the built-in ranges even when it is
                // not a date, hence contains() and not just the value. An <xf> without numFmtId
                // gets 0, which is no date.
                dateStyles.append(customDate.contains(id) ? customDate.value(id)
                                                          : isDateFormatId(id));
            }
        } else if (xml.isEndElement() && xml.name() == u"cellXfs") {
            inCellXfs = false;
        }
    }
    if (xml.hasError())
        return QStringLiteral("стили книги xl/styles.xml повреждены: ") + xmlErrorText(xml);
    return {};
}

} // namespace veritan::xlsxparts
