/*
 * Unpacks content.xml from an OpenDocument file and turns its first table into rows of typed
 * cells, or into an error text with no rows. readOds walks the table and its rows, readCell takes
 * over at a cell's start tag, and appendParagraphText at a paragraph's. They share one
 * QXmlStreamReader, so its position is the state that links them: a helper returns with the reader
 * on the end tag of the element it was called at. Repeat counts are expanded here, so callers
 * never meet them.
 */
#include "table/OdsReader.h"

#include "io/XmlErrorText.h"
#include "reference/SpecWorkbook.h"
#include "table/SheetXml.h"
#include "table/ZipArchive.h"

#include <QXmlStreamReader>

namespace veritan {
namespace {

// Elements are compared by namespace URI, so the prefixes a file declares do not matter.
const QString TableNs = QStringLiteral("urn:oasis:names:tc:opendocument:xmlns:table:1.0");
const QString OfficeNs = QStringLiteral("urn:oasis:names:tc:opendocument:xmlns:office:1.0");
const QString TextNs = QStringLiteral("urn:oasis:names:tc:opendocument:xmlns:text:1.0");

// A repeat or span count. An absent attribute, "0", "-3" and text that is no number all give 1, so
// callers can add and multiply without a special case.
qint64 countAttribute(const QXmlStreamAttributes& attrs, QLatin1String name)
{
    const QStringView v = attrs.value(TableNs, name);
    bool ok = false;
    const qint64 n = v.toLongLong(&ok);
    return ok && n > 0 ? n : 1;
}

// The text of a <text:p> or of an element inside one: spaces, tabs and line breaks as written.
void appendParagraphText(QXmlStreamReader& xml, QString& out)
{
    // Counts the open elements, the paragraph included, so text inside nested spans and links is
    // gathered until the paragraph's own end tag brings it to 0.
    int depth = 1;
    while (depth > 0 && !xml.atEnd()) {
        xml.readNext();
        if (xml.isCharacters()) {
            out += xml.text();
        } else if (xml.isStartElement()) {
            if (xml.namespaceUri() == TextNs && xml.name() == u"s") {
                const QStringView c = xml.attributes().value(TextNs, QLatin1String("c"));
                // An absent count means one space. An unreadable one converts to 0 and is raised
                // to 1, and the upper bound keeps a huge count from filling memory.
                out += QString(c.isEmpty() ? 1 : std::clamp(c.toInt(), 1, 1000), u' ');
            } else if (xml.namespaceUri() == TextNs && xml.name() == u"tab") {
                out += u'\t';
            } else if (xml.namespaceUri() == TextNs && xml.name() == u"line-break") {
                out += u'\n';
            } else if (xml.namespaceUri() == OfficeNs && xml.name() == u"annotation") {
                // The skip also consumes the end tag, so depth must not be raised for this
                // element.
                xml.skipCurrentElement(); // a note on the cell, not its value
                continue;
            }
            ++depth;
        } else if (xml.isEndElement()) {
            --depth;
        }
    }
}

// Called with the reader on the cell's start tag. The attributes are taken first, because
// readNext() replaces them. The paragraphs are joined with line feeds, then the value type decides
// whether that text or a stored attribute is the value.
TableCell readCell(QXmlStreamReader& xml)
{
    const QXmlStreamAttributes attrs = xml.attributes();
    const QStringView type = attrs.value(OfficeNs, QLatin1String("value-type"));
    const bool formula = attrs.hasAttribute(TableNs, QStringLiteral("formula"));
    QString text;
    bool firstParagraph = true;
    while (!xml.atEnd()) {
        xml.readNext();
        // Both branches below consume a child up to its end tag, so the first end tag seen here is
        // the cell's own.
        if (xml.isEndElement())
            break;
        if (!xml.isStartElement())
            continue;
        if (xml.namespaceUri() == TextNs && xml.name() == u"p") {
            if (!firstParagraph)
                text += u'\n';
            firstParagraph = false;
            appendParagraphText(xml, text);
        } else {
            xml.skipCurrentElement();
        }
    }
    TableCell cell;
    // Without a value type the cell holds plain text, nothing at all, or a formula whose result
    // was not stored; the last is a fault, so that it does not pass for an empty cell.
    if (type.isEmpty()) {
        if (formula) {
            cell.kind = TableCell::Kind::Fault;
            cell.text = QStringLiteral("формула без вычисленного значения (таблица сохранена "
                                       "без пересчёта)");
        } else if (!text.isEmpty()) {
            cell.kind = TableCell::Kind::Text;
            cell.text = text;
        }
        return cell;
    }
    if (type == u"float" || type == u"percentage" || type == u"currency") {
        bool ok = false;
        // The number comes from the attribute and not from the paragraph, which holds it as
        // displayed, with rounding or a currency sign.
        const double v = attrs.value(OfficeNs, QLatin1String("value")).toDouble(&ok);
        cell.kind = ok ? TableCell::Kind::Number : TableCell::Kind::Fault;
        cell.text = ok ? numberCellText(v) : QStringLiteral("число не читается");
    } else if (type == u"date") {
        // "2024-06-30T00:00:00" becomes "30.06.2024"; the time is dropped.
        const QDate date = parseIsoDate(attrs.value(OfficeNs, QLatin1String("date-value")));
        cell.kind = date.isValid() ? TableCell::Kind::Date : TableCell::Kind::Fault;
        cell.text = date.isValid() ? date.toString(QStringLiteral("dd.MM.yyyy"))
                                   : QStringLiteral("дата не читается");
    } else if (type == u"string" && attrs.hasAttribute(OfficeNs, QStringLiteral("string-value"))) {
        cell.kind = TableCell::Kind::Text;
        cell.text = attrs.value(OfficeNs, QLatin1String("string-value")).toString();
    } else {
        // Other types, and strings without the attribute, keep the text as displayed.
        cell.kind = TableCell::Kind::Text;
        cell.text = text;
    }
    return cell;
}

// Column counts from 0 and row from 1: column 1, row 3, spanning 2 by 2, gives "B3:C4".
QString rangeText(int column, qsizetype row, qint64 columns, qint64 rows)
{
    return columnLetter(column) + QString::number(row) + u':' +
           columnLetter(int(column + columns - 1)) + QString::number(row + rows - 1);
}

} // namespace

Table readOds(const QString& path)
{
    Table table;
    table.path = path;
    table.format = QStringLiteral("таблица OpenDocument (.ods)");
    ZipArchive zip;
    if (const QString error = zip.open(path); !error.isEmpty()) {
        table.error = tableFault(path, {}, error);
        return table;
    }
    QByteArray data;
    if (const QString error = zip.read(QStringLiteral("content.xml"), data, TableEntryMaxBytes);
        !error.isEmpty()) {
        table.error =
            tableFault(path, {}, QStringLiteral("это не таблица OpenDocument (.ods): ") + error);
        return table;
    }
    QXmlStreamReader xml(data);
    bool inTable = false;
    int tableDepth = 0;
    qsizetype rowNumber = 0;
    qsizetype cellCount = 0;
    // Clears the rows, so a failed read never hands over part of a table. A row of 0 or a column
    // of -1 is left out of the message.
    auto fail = [&](const QString& what, qsizetype row, int column) {
        table.error = tableFault(path, table.sheet, what, row, column);
        table.rows.clear();
        return table;
    };
    while (!xml.atEnd()) {
        xml.readNext();
        // A table inside the first one raises tableDepth, so only the end tag of the outer table
        // stops the reading.
        if (xml.isEndElement() && inTable && xml.namespaceUri() == TableNs &&
            xml.name() == u"table" && --tableDepth == 0)
            break;
        if (!xml.isStartElement() || xml.namespaceUri() != TableNs)
            continue;
        if (xml.name() == u"table") {
            if (!inTable) {
                inTable = true;
                table.sheet = xml.attributes().value(TableNs, QLatin1String("name")).toString();
            }
            ++tableDepth;
            continue;
        }
        if (!inTable || xml.name() != u"table-row")
            continue;
        const qint64 repeated =
            countAttribute(xml.attributes(), QLatin1String("number-rows-repeated"));
        TableRow row;
        row.number = rowNumber + 1;
        int column = 0;
        while (!xml.atEnd()) {
            xml.readNext();
            if (xml.isEndElement() && xml.name() == u"table-row")
                break;
            if (!xml.isStartElement())
                continue;
            // A cell hidden under a merged one: its content is dropped, but it still takes up its
            // columns, so the cells after it keep their places.
            const bool covered = xml.name() == u"covered-table-cell";
            if (!covered && xml.name() != u"table-cell") {
                xml.skipCurrentElement();
                continue;
            }
            const QXmlStreamAttributes attrs = xml.attributes();
            const qint64 times = countAttribute(attrs, QLatin1String("number-columns-repeated"));
            const qint64 spanColumns =
                countAttribute(attrs, QLatin1String("number-columns-spanned"));
            const qint64 spanRows = countAttribute(attrs, QLatin1String("number-rows-spanned"));
            TableCell cell = covered ? (xml.skipCurrentElement(), TableCell()) : readCell(xml);
            if (!covered && (spanColumns > 1 || spanRows > 1))
                table.mergedRanges.append(rangeText(column, row.number, spanColumns, spanRows));
            // Empty cells only move the column on. A long repeated run of them at a row's end
            // therefore neither takes memory nor breaks the column limit.
            if (!cell.isEmpty()) {
                if (column + times > TableMaxColumns)
                    return fail(QStringLiteral("в строке больше ") +
                                    QString::number(TableMaxColumns) + QStringLiteral(" столбцов"),
                                row.number, -1);
                if (row.cells.size() < column + times)
                    row.cells.resize(column + times);
                for (qint64 k = 0; k < times; ++k)
                    row.cells[column + k] = cell;
            }
            // Capped one past the limit: the number stays small enough for int, and a filled cell
            // further on still fails the test above.
            column = int(std::min<qint64>(column + times, TableMaxColumns + 1));
        }
        // Blank rows are not stored and do not count towards the limits, but rowNumber still
        // advances past them, so later rows keep their numbers in the sheet.
        if (!row.cells.isEmpty() && !row.isEmpty()) {
            // Tested before the copies are made, and before the product below, whose factors are
            // then both within their limits.
            if (table.rows.size() + repeated > TableMaxRows)
                return fail(tooManyRowsText(), row.number, -1);
            cellCount += row.cells.size() * repeated;
            if (cellCount > TableMaxCells)
                return fail(tooManyCellsText(), row.number, -1);
            for (qint64 k = 0; k < repeated; ++k) {
                TableRow copy = row;
                // With rowNumber 2 and repeated 5, the copies are numbered 3 to 7.
                copy.number = rowNumber + 1 + k;
                table.rows.append(std::move(copy));
            }
        }
        rowNumber += repeated;
    }
    // Malformed XML makes atEnd() true, which ends the loops in the helpers without a word; this
    // test is where such a file is refused.
    if (xml.hasError())
        return fail(QStringLiteral("содержимое таблицы content.xml повреждено: ") +
                        xmlErrorText(xml),
                    rowNumber + 1, -1);
    if (!inTable)
        return fail(QStringLiteral("в файле нет ни одной таблицы"), 0, -1);
    return table;
}

} // namespace veritan
