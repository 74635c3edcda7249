/*
 * Unpacks a workbook's parts from its zip and turns the sheet's XML into table rows, on several
 * threads where the layout allows. The shared strings and date styles are read first, because
 * cells refer to them by index. The sheet is then cut at row boundaries; a piece goes through a
 * fast scanner and, if that refuses it, through the general XML reader, both using the same
 * conversion of cell values. Atomic counters shared by the pieces enforce the table's bounds. If a
 * piece reports an error or unnumbered rows, the whole sheet is read again in one go so that row
 * numbers come out right.
 */
#include "table/XlsxReader.h"

#include "core/Parallel.h"
#include "core/WorkPieces.h"
#include "io/XmlErrorText.h"
#include "reference/SpecWorkbook.h"
#include "table/SheetRowScanner.h"
#include "table/SheetXml.h"
#include "table/XlsxWorkbookParts.h"
#include "table/ZipArchive.h"

#include <QHash>
#include <QSet>
#include <QXmlStreamReader>

#include <atomic>
#include <optional>

namespace veritan {
namespace {

using namespace xlsxparts;

// Shared by all pieces at once. The strings and styles are only read while pieces run, and the two
// counters are atomic. It holds references, so the objects behind them must outlive the reading.
struct SheetContext
{
    const QString& path;
    const QString& sheet;
    const QStringList& strings;
    const QList<bool>& dateStyles;
    bool from1904;
    // The rows and cells kept by all pieces so far, so that every piece stops once the table is
    // past its bounds.
    std::atomic<qsizetype>& rows;
    std::atomic<qsizetype>& cells;

    // Counts a row kept; false when the table is now past its bounds.
    bool count(const TableRow& row) const
    {
        // fetch_add returns the value before the addition: the last permitted row sees
        // TableMaxRows - 1 and passes, the next sees TableMaxRows and fails. That failure leaves
        // the row counter above the limit, which is how readXlsx later tells too many rows from
        // too many cells.
        return rows.fetch_add(1) < TableMaxRows &&
               cells.fetch_add(row.cells.size()) + row.cells.size() <= TableMaxCells;
    }
};

// What one piece of the sheet gave.
struct SheetPiece
{
    QList<TableRow> rows;
    QList<QString> merged; // ranges "A1:C1"
    QString error;
    // The row at fault, or the last good row before it when the faulty row's own number is
    // unusable.
    qsizetype errorRow = 0;
    int errorColumn = -1;
    bool rowsWithoutNumbers = false; // the rows must be counted from the sheet's start
    bool overBounds = false;         // the table has more rows or cells than it may
};

// Used by both the scanner and the XML reading, so a cell comes out the same whichever read it. A
// bad value becomes a cell of kind Fault and does not stop the sheet.
TableCell cellValue(const SheetContext& ctx, QStringView type, int style, const QString& value,
                    bool hasValue, bool hasFormula, const QString& inlineText)
{
    TableCell cell;
    if (type == u"inlineStr") {
        cell.kind = TableCell::Kind::Text;
        cell.text = inlineText;
        return cell;
    }
    // An empty value is kept only for type "str", where a formula may rightly yield an empty text.
    // For the other types it means an empty cell, or a fault when there is a formula whose result
    // was not stored.
    if (!hasValue || (value.isEmpty() && type != u"str")) {
        if (hasFormula) {
            cell.kind = TableCell::Kind::Fault;
            cell.text = QStringLiteral("формула без вычисленного значения (книга сохранена без "
                                       "пересчёта)");
        }
        return cell;
    }
    if (type == u"s") {
        bool ok = false;
        // The value is a position in the shared strings counted from 0: with three strings, 0 to 2
        // are valid and 3 gives a fault.
        const int index = value.toInt(&ok);
        if (!ok || index < 0 || index >= ctx.strings.size()) {
            cell.kind = TableCell::Kind::Fault;
            cell.text = QStringLiteral("ссылка на несуществующую общую строку ") + value;
            return cell;
        }
        cell.kind = TableCell::Kind::Text;
        cell.text = ctx.strings.at(index);
    } else if (type == u"str") {
        cell.kind = TableCell::Kind::Text;
        cell.text = decodeOfficeEscapes(value);
    } else if (type == u"b") {
        cell.kind = TableCell::Kind::Text;
        cell.text = value == u"1" ? QStringLiteral("ИСТИНА") : QStringLiteral("ЛОЖЬ");
    } else if (type == u"e") {
        cell.kind = TableCell::Kind::Fault;
        cell.text = QStringLiteral("ошибка формулы ") + value;
    } else if (type == u"d") {
        const QDate date = parseIsoDate(value);
        cell.kind = date.isValid() ? TableCell::Kind::Date : TableCell::Kind::Text;
        cell.text = date.isValid() ? date.toString(QStringLiteral("dd.MM.yyyy")) : value;
    } else {
        bool ok = false;
        const double number = value.toDouble(&ok);
        if (!ok) {
            cell.kind = TableCell::Kind::Fault;
            cell.text = QStringLiteral("число \"") + value + QStringLiteral("\" не читается");
            return cell;
        }
        // Dates are stored as plain day numbers, and only the cell's style marks them as dates: in
        // the 1900 system 45292 is 01.01.2024. A style outside the list, or a number that gives no
        // valid date, leaves the cell a number.
        const QDate date = style >= 0 && style < ctx.dateStyles.size() && ctx.dateStyles.at(style)
                               ? dateOfSerial(number, ctx.from1904)
                               : QDate();
        if (date.isValid()) {
            cell.kind = TableCell::Kind::Date;
            cell.text = date.toString(QStringLiteral("dd.MM.yyyy"));
        } else {
            cell.kind = TableCell::Kind::Number;
            cell.text = numberCellText(number);
        }
    }
    return cell;
}

// Gives -1 for text, zero and negatives. The caller needs no separate test, because -1 is never
// above the last row.
int rowNumberOf(QStringView r)
{
    bool ok = false;
    const int n = r.toInt(&ok);
    return ok && n > 0 ? n : -1;
}

// Reads the rows of the sheet in xml, which stands at the document's start.
void readSheetRows(QXmlStreamReader& xml, const SheetContext& ctx, SheetPiece& piece,
                   qsizetype firstRowNumber)
{
    // One before the first row allowed, so that the first row passes the "greater than the last"
    // test below.
    qsizetype lastRow = firstRowNumber - 1;
    while (!xml.atEnd()) {
        xml.readNext();
        if (!xml.isStartElement())
            continue;
        const QStringView name = xml.name();
        if (name == u"mergeCell") {
            piece.merged.append(xml.attributes().value(QLatin1String("ref")).toString());
            continue;
        }
        if (name != u"row")
            continue;
        TableRow row;
        const QStringView r = xml.attributes().value(QLatin1String("r"));
        if (r.isEmpty()) {
            piece.rowsWithoutNumbers = true;
            // A row without a number follows the one before: after row 7 it is 8. In a piece cut
            // from the middle this counts from the wrong start, hence the flag.
            row.number = lastRow + 1;
        } else {
            row.number = rowNumberOf(r);
            // Row numbers must rise strictly, so duplicates and rows out of order are refused, and
            // 1048576 is the last row an .xlsx sheet can have.
            if (row.number <= lastRow || row.number > 1048576) {
                piece.error = QStringLiteral("неверный номер строки ") + r.toString();
                piece.errorRow = lastRow;
                return;
            }
        }
        lastRow = row.number;
        int column = -1;
        while (!xml.atEnd()) {
            xml.readNext();
            if (xml.isEndElement() && xml.name() == u"row")
                break;
            if (!xml.isStartElement() || xml.name() != u"c")
                continue;
            const QXmlStreamAttributes attrs = xml.attributes();
            const QStringView ref = attrs.value(QLatin1String("r"));
            // A cell without a reference stands right after the one before: after column 1 (B) it
            // is 2 (C). Columns must rise within the row, so no cell can overwrite an earlier one.
            const int at = ref.isEmpty() ? column + 1 : columnOfReference(ref);
            if (at <= column || at < 0) {
                piece.error =
                    QStringLiteral("неверная ссылка на ячейку \"") + ref.toString() + u'"';
                piece.errorRow = row.number;
                return;
            }
            // Advanced even if the cell turns out empty, since a following cell without a
            // reference counts from it.
            column = at;
            const QString type = attrs.value(QLatin1String("t")).toString();
            const QStringView s = attrs.value(QLatin1String("s"));
            const int style = s.isEmpty() ? 0 : s.toInt();
            QString value, inlineText;
            bool hasValue = false, hasFormula = false;
            while (!xml.atEnd()) {
                xml.readNext();
                if (xml.isEndElement() && xml.name() == u"c")
                    break;
                if (!xml.isStartElement())
                    continue;
                if (xml.name() == u"v") {
                    // Leaves the reader on the closing tag of this element, so the loop goes on
                    // with the next child of the cell.
                    value = xml.readElementText();
                    hasValue = true;
                } else if (xml.name() == u"f") {
                    // Only the presence of a formula matters, to tell a missing result from an
                    // empty cell; its text is skipped.
                    hasFormula = true;
                    xml.skipCurrentElement();
                } else if (xml.name() == u"is") {
                    inlineText = readRichText(xml);
                    hasValue = true;
                } else {
                    xml.skipCurrentElement();
                }
            }
            TableCell cell = cellValue(ctx, type, style, value, hasValue, hasFormula, inlineText);
            if (cell.isEmpty())
                continue;
            // Grows only for a filled cell; the columns jumped over become empty cells, and
            // trailing empty ones take no room.
            if (row.cells.size() <= column)
                row.cells.resize(column + 1);
            row.cells[column] = std::move(cell);
        }
        // A row with nothing in it is neither stored nor counted, though its number still moved
        // lastRow on.
        if (!row.cells.isEmpty() && !row.isEmpty()) {
            if (!ctx.count(row)) {
                piece.overBounds = true;
                return;
            }
            piece.rows.append(std::move(row));
        }
    }
    // A parse error makes atEnd() true, so it ends all the loops above and is noticed here. A row
    // cut short by it may already be in the piece, but the error keeps it out of the table.
    if (xml.hasError()) {
        piece.error = xmlErrorText(xml);
        piece.errorRow = lastRow;
    }
}

// A piece of rows read by the scanner of the plain form; false when it is not in that form.
bool scanPiece(QByteArrayView bytes, const SheetContext& ctx, SheetPiece& piece)
{
    TableRow row;
    // Rows that hold nothing are left out, as the general reading leaves them.
    const auto keep = [&] {
        // A row is known to be complete only when the next begins, so this runs at the start of
        // each row and once more after the scan for the last one.
        if (!row.cells.isEmpty() && !row.isEmpty()) {
            if (!ctx.count(row))
                piece.overBounds = true;
            else
                piece.rows.append(std::move(row));
        }
        // The old row may have been moved from, so a fresh one is put in its place.
        row = TableRow();
        return !piece.overBounds;
    };
    const bool scanned = scanSheetRows(
        bytes,
        [&](qsizetype number) {
            if (!keep())
                return false;
            row.number = number;
            // Rows are mostly as wide as the one before.
            row.cells.reserve(piece.rows.isEmpty() ? 16 : piece.rows.last().cells.size());
            return true;
        },
        [&](const ScannedCell& c) {
            // The kinds of cell, without a string made for each.
            static const QString kinds[] = {QStringLiteral("s"), QStringLiteral("inlineStr"),
                                            QStringLiteral("str"), QStringLiteral("n"), QString()};
            const QString* type = &kinds[4];
            // An unknown type, such as "b", matches nothing and leaves type at the empty string;
            // its real text is then made into other. An absent type matches the last, empty entry.
            for (const QString& k : kinds)
                if (QLatin1String(c.type.data(), c.type.size()) == k)
                    type = &k;
            const QString other =
                type == &kinds[4] && !c.type.isEmpty() ? QString::fromLatin1(c.type) : QString();
            // Inline text arrives in the scanner's value field but belongs in the last argument,
            // where the XML reading also puts it.
            TableCell cell = cellValue(ctx, other.isEmpty() ? *type : other, c.style,
                                       c.isInline ? QString() : c.value, c.hasValue, c.hasFormula,
                                       c.isInline ? decodeOfficeEscapes(c.value) : QString());
            if (cell.isEmpty())
                return;
            if (row.cells.size() <= c.column)
                row.cells.resize(c.column + 1);
            row.cells[c.column] = std::move(cell);
        });
    // Tested before scanned, because a stop requested by keep() is not a sheet in another form and
    // must not lead to a second reading.
    if (piece.overBounds)
        return true;
    if (!scanned)
        return false;
    keep();
    return true;
}

// The qualified name of the element whose local name begins at nameAt in data.
QByteArray qualifiedNameAt(QByteArrayView data, qsizetype nameAt, qsizetype nameSize)
{
    // Walks back to the opening bracket to pick up a namespace prefix: for "<x:sheetData" the
    // result is "x:sheetData".
    qsizetype begin = nameAt;
    while (begin > 0 && data[begin - 1] != '<')
        --begin;
    return data.sliced(begin, nameAt + nameSize - begin).toByteArray();
}

// The sheet cut into pieces of whole rows that are read on all cores: the sheet's head up to
// its <sheetData> goes before each piece and the closing tags after it. std::nullopt when the
// sheet is not laid out so (the rows are then read in one go).
std::optional<QList<SheetPiece>> readSheetInPieces(const QByteArray& data, const SheetContext& ctx)
{
    const qsizetype nameAt = data.indexOf("sheetData");
    if (nameAt < 1)
        return std::nullopt;
    const QByteArray dataName = qualifiedNameAt(data, nameAt, 9);
    const qsizetype headEnd = data.indexOf('>', nameAt);
    // A self-closing element has no rows and no closing tag to look for, so it is left to the
    // reading in one go.
    if (headEnd < 0 || data.at(headEnd - 1) == '/')
        return std::nullopt;
    const qsizetype bodyEnd = data.lastIndexOf(QByteArray("</" + dataName));
    if (bodyEnd < headEnd)
        return std::nullopt;
    qsizetype rootAt = 0;
    // Passes over the XML declaration, comments and a document type to reach the root element,
    // whose name is needed for the closing tag of each piece.
    while ((rootAt = data.indexOf('<', rootAt)) >= 0 &&
           (data.at(rootAt + 1) == '?' || data.at(rootAt + 1) == '!'))
        ++rootAt;
    if (rootAt < 0)
        return std::nullopt;
    qsizetype rootEnd = rootAt + 1;
    while (rootEnd < data.size() && !QChar::isSpace(uchar(data.at(rootEnd))) &&
           data.at(rootEnd) != '>')
        ++rootEnd;
    const QByteArray rootName = data.mid(rootAt + 1, rootEnd - rootAt - 1);
    // The 9 is the length of "sheetData": "x:sheetData" has 11 characters, which leaves the prefix
    // "x:". Row tags are then searched for with the same prefix.
    const QByteArray prefix = dataName.left(dataName.size() - 9);
    const QByteArray rowTag = "<" + prefix + "row";

    const QByteArrayView head = QByteArrayView(data).first(headEnd + 1);
    const QByteArray close = "</" + dataName + "></" + rootName + ">";
    const QByteArrayView body = QByteArrayView(data).sliced(headEnd + 1, bodyEnd - headEnd - 1);
    const int parts = int(std::max<qsizetype>(1, Pieces(body.size(), SheetBytePieces).count()));
    QList<QByteArrayView> cuts;
    qsizetype from = 0;
    for (int p = 1; p <= parts; ++p) {
        qsizetype to = body.size();
        if (p < parts) {
            // Cuts aim at equal sizes and then move on to the next row: with 900 bytes in 3 parts
            // the first aims at 300, and if a row begins at 320 the piece is bytes 0 to 319. The
            // maximum keeps a cut from falling behind the previous one when a long row has pushed
            // that past this aim.
            to = std::max(from, body.size() * p / parts);
            for (;;) {
                to = body.indexOf(QByteArrayView(rowTag), to);
                if (to < 0) {
                    to = body.size();
                    break;
                }
                // The character after the tag must end the name, otherwise a longer element name
                // beginning with "row" would be taken for a row.
                const char after = to + rowTag.size() < body.size() ? body[to + rowTag.size()] : 0;
                if (after == ' ' || after == '>' || after == '/' || after == '\t' ||
                    after == '\n' || after == '\r')
                    break;
                ++to;
            }
        }
        // One long row may cover several aims, which then fall on the same place; the empty pieces
        // are left out.
        if (to > from)
            cuts.append(body.sliced(from, to - from));
        from = to;
    }
    // The tail after the rows: the merged cells.
    const qsizetype tailAt = data.indexOf('>', bodyEnd);
    // One more than the cuts: the last piece reads what follows the rows.
    QList<SheetPiece> pieces(cuts.size() + 1);
    runParallel(pieces.size(), [&](qsizetype i) {
        // The scanner gets only unprefixed row pieces. Prefixed ones and the tail go straight to
        // the XML reader.
        if (i < cuts.size() && prefix.isEmpty()) {
            if (scanPiece(cuts.at(i), ctx, pieces[i]))
                return;
            // What the scanner counted before it gave up is counted again by the general reading.
            qsizetype cells = 0;
            // The subtraction is exact: a row is stored only after it was counted, and the row
            // unfinished when the scanner gave up was not counted yet.
            for (const TableRow& r : std::as_const(pieces[i].rows))
                cells += r.cells.size();
            ctx.rows -= pieces[i].rows.size();
            ctx.cells -= cells;
        }
        // Drops the rows the scanner had stored, which would otherwise appear twice.
        pieces[i] = SheetPiece();
        QXmlStreamReader xml;
        // The head makes each piece a whole document and carries the root's namespace
        // declarations, without which prefixed names would not parse. The bytes are not copied, so
        // data must stay unchanged until the pieces are done.
        xml.addData(QByteArray::fromRawData(head.data(), head.size()));
        if (i < cuts.size()) {
            xml.addData(QByteArray::fromRawData(cuts.at(i).data(), cuts.at(i).size()));
            xml.addData(close);
        } else {
            xml.addData(QByteArray("</" + dataName + ">"));
            if (tailAt >= 0)
                xml.addData(data.mid(tailAt + 1));
        }
        readSheetRows(xml, ctx, pieces[i], 1);
    });
    // Looked at before errors, so that a sheet past its bounds is reported at once and not read a
    // second time.
    for (const SheetPiece& p : std::as_const(pieces))
        if (p.overBounds)
            return pieces;
    for (const SheetPiece& p : std::as_const(pieces))
        if (p.rowsWithoutNumbers || !p.error.isEmpty())
            return std::nullopt; // read again in one go, for the right row numbers
    return pieces;
}

} // namespace

// Rows enter the table only at the very end, so a table returned with an error has none.
Table readXlsx(const QString& path)
{
    Table table;
    table.path = path;
    table.format = QStringLiteral("книга Excel (.xlsx)");
    ZipArchive zip;
    if (const QString error = zip.open(path); !error.isEmpty()) {
        table.error = tableFault(path, {}, error);
        return table;
    }
    Workbook book;
    if (const QString error = readWorkbook(zip, book); !error.isEmpty()) {
        table.error = tableFault(path, {}, error);
        return table;
    }
    // Set before the sheet is unpacked, so the faults reported from there on can name it.
    table.sheet = book.sheetName;
    QStringList strings;
    QList<bool> dateStyles;
    // The styles are read only if the shared strings succeeded, and error holds the message of
    // whichever failed.
    if (QString error = readSharedStrings(zip, strings);
        !error.isEmpty() || !(error = readDateStyles(zip, dateStyles)).isEmpty()) {
        table.error = tableFault(path, {}, error);
        return table;
    }
    QByteArray data;
    if (const QString error = zip.read(book.sheetPath, data, TableEntryMaxBytes);
        !error.isEmpty()) {
        table.error = tableFault(path, table.sheet, error);
        return table;
    }
    std::atomic<qsizetype> rowCount = 0, cellCount = 0;
    const SheetContext ctx{path,          table.sheet, strings,  dateStyles,
                           book.from1904, rowCount,    cellCount};
    QList<SheetPiece> pieces;
    if (auto inPieces = readSheetInPieces(data, ctx)) {
        pieces = std::move(*inPieces);
    } else {
        // The attempt in pieces may have counted rows already; without the reset they would count
        // twice against the bounds.
        rowCount = 0;
        cellCount = 0;
        pieces.resize(1);
        QXmlStreamReader xml(data);
        readSheetRows(xml, ctx, pieces[0], 1);
    }
    QStringList merged;
    // The pieces are checked for bounds up to the first one that is over, before any error text is
    // looked at.
    for (const SheetPiece& p : std::as_const(pieces)) {
        if (p.overBounds) {
            table.error =
                tableFault(path, table.sheet,
                           ctx.rows > TableMaxRows ? tooManyRowsText() : tooManyCellsText());
            return table;
        }
    }
    for (const SheetPiece& p : std::as_const(pieces)) {
        if (!p.error.isEmpty()) {
            table.error =
                tableFault(path, table.sheet, QStringLiteral("лист повреждён: ") + p.error,
                           p.errorRow, p.errorColumn);
            return table;
        }
        merged += p.merged;
    }
    // By now the counter equals the number of rows kept, since each was counted once and none was
    // refused.
    table.rows.reserve(rowCount);
    // Pieces stand in the order of the sheet whatever order the threads finished in, so joining
    // them keeps the rows in place.
    for (SheetPiece& p : pieces)
        for (TableRow& row : p.rows)
            table.rows.append(std::move(row));
    if (!merged.isEmpty())
        table.mergedRanges = merged;
    return table;
}

} // namespace veritan
