/*
 * Reads the first worksheet of a workbook through FreeXL and hands it back as a table, with the
 * library kept inside a bounded child process. The child turns the sheet into one flat byte string
 * of numbers and length-prefixed texts, and the parent takes it apart again in the same order, so
 * the writing and the taking functions must change together. The first byte tells a table from an
 * error message. The parent checks each length and kind before using it, because the child may
 * have died or sent damaged bytes. Without FreeXL in the build only an error comes back.
 */
#include "table/XlsReader.h"

#include "io/ReadableFile.h"
#include "reference/BoundedChild.h"
#include "reference/SpecWorkbook.h"
#include "table/SheetXml.h"

#include <QFile>
#include <QFileInfo>

#include <cstring>

#ifdef VERITAN_HAVE_FREEXL
#include <freexl.h>
#endif

namespace veritan {
namespace {

#ifdef VERITAN_HAVE_FREEXL

// The four bytes go out in the machine's own order, which suffices because takeNumber reads them
// back in the same program on the same machine.
void appendNumber(QByteArray& out, quint32 n)
{
    out.append(reinterpret_cast<const char*>(&n), sizeof n);
}

void appendText(QByteArray& out, const QString& text)
{
    const QByteArray utf8 = text.toUtf8();
    appendNumber(out, quint32(utf8.size()));
    out.append(utf8);
}

// Leaves the view untouched when fewer than four bytes remain; otherwise moves it past the number.
bool takeNumber(QByteArrayView& in, quint32& n)
{
    if (in.size() < qsizetype(sizeof n))
        return false;
    memcpy(&n, in.data(), sizeof n);
    in = in.sliced(sizeof n);
    return true;
}

// The length is compared with what is left before slicing, since slicing beyond the view is not
// allowed. On failure the number may already be consumed, so the caller must give up on the data.
bool takeText(QByteArrayView& in, QString& text)
{
    quint32 n = 0;
    if (!takeNumber(in, n) || qsizetype(n) > in.size())
        return false;
    text = utf8Text(in.first(n));
    in = in.sliced(n);
    return true;
}

// Closes the workbook on each way out of readInChild; a null handle is skipped.
struct XlsHandle
{
    const void* handle = nullptr;
    ~XlsHandle()
    {
        if (handle)
            freexl_close(handle);
    }
};

// Types not named here, such as an empty cell, leave the cell as constructed, and readInChild then
// drops it if it counts as empty.
TableCell cellOf(const FreeXL_CellValue& v)
{
    TableCell cell;
    auto text = [&] { return v.value.text_value ? utf8Text(v.value.text_value) : QString(); };
    switch (v.type) {
    case FREEXL_CELL_INT:
        cell.kind = TableCell::Kind::Number;
        cell.text = QString::number(v.value.int_value);
        break;
    case FREEXL_CELL_DOUBLE:
        cell.kind = TableCell::Kind::Number;
        cell.text = numberCellText(v.value.double_value);
        break;
    case FREEXL_CELL_TEXT:
    case FREEXL_CELL_SST_TEXT:
        cell.kind = TableCell::Kind::Text;
        cell.text = text();
        break;
    // FreeXL delivers dates as text with the year first. One that parses is rewritten, so
    // 2024-03-05 becomes 05.03.2024; one that does not stays as the text it was.
    case FREEXL_CELL_DATE:
    case FREEXL_CELL_DATETIME: {
        const QString iso = text();
        const QDate date = parseIsoDate(iso);
        cell.kind = date.isValid() ? TableCell::Kind::Date : TableCell::Kind::Text;
        cell.text = date.isValid() ? date.toString(QStringLiteral("dd.MM.yyyy")) : iso;
        break;
    }
    case FREEXL_CELL_TIME:
        cell.kind = TableCell::Kind::Text;
        cell.text = text();
        break;
    default:
        break;
    }
    return cell;
}

QString damagedMessage(const QString& path)
{
    return tableFault(path, {},
                      QStringLiteral("файл не является книгой Excel 97-2003 (.xls) или "
                                     "повреждён"));
}

// In the child: 'R', the sheet's name and its non-empty rows (number, cell count, per cell its
// kind and text), or 'E' and the message.
QByteArray readInChild(const QString& path)
{
    XlsHandle xls;
    const QByteArray native = QFile::encodeName(path);
    // Starts as an error reply, so the early returns only have to append their message.
    QByteArray out(1, 'E');
    if (freexl_open(native.constData(), &xls.handle) != FREEXL_OK) {
        appendText(out, damagedMessage(path));
        return out;
    }
    const char* name = nullptr;
    unsigned int rows = 0;
    unsigned short columns = 0;
    // The sheet must be made active first: the dimensions and the cell values are those of the
    // active sheet.
    if (freexl_select_active_worksheet(xls.handle, 0) != FREEXL_OK ||
        freexl_worksheet_dimensions(xls.handle, &rows, &columns) != FREEXL_OK) {
        appendText(out, tableFault(path, {}, QStringLiteral("в книге нет ни одного листа")));
        return out;
    }
    QString sheet;
    if (freexl_get_worksheet_name(xls.handle, 0, &name) == FREEXL_OK && name)
        sheet = QString::fromUtf8(name);
    QByteArray body;
    quint32 kept = 0;
    for (unsigned int r = 0; r < rows; ++r) {
        QList<TableCell> cells;
        for (unsigned short c = 0; c < columns; ++c) {
            FreeXL_CellValue v;
            if (freexl_get_cell_value(xls.handle, r, c, &v) != FREEXL_OK) {
                out = QByteArray(1, 'E');
                appendText(out,
                           tableFault(path, sheet, QStringLiteral("ячейка не читается"), r + 1, c));
                return out;
            }
            TableCell cell = cellOf(v);
            if (!cell.isEmpty()) {
                // The row grows only as far as its last filled cell: values in columns 0 and 3
                // give four cells, the two between them empty, and nothing is sent for the columns
                // after.
                cells.resize(c + 1);
                cells[c] = std::move(cell);
            }
        }
        if (cells.isEmpty())
            continue;
        if (++kept > quint32(TableMaxRows))
            break;
        // FreeXL counts rows from 0, the sheet's own numbering from 1.
        appendNumber(body, r + 1);
        appendNumber(body, quint32(cells.size()));
        for (const TableCell& cell : std::as_const(cells)) {
            body.append(char(cell.kind));
            appendText(body, cell.text);
        }
    }
    // The reply becomes a table only here, after the loop over the cells, so an unreadable cell
    // never leaves half a table before its message.
    out = QByteArray(1, 'R');
    appendText(out, sheet);
    out += body;
    return out;
}

#endif

} // namespace

Table readXls(const QString& path)
{
    Table table;
    table.path = path;
    table.format = QStringLiteral("книга Excel 97-2003 (.xls)");
    {
        // FreeXL opens the path itself: it is checked first.
        QFile file;
        if (const QString error = openRegularFile(file, path, TableFileMaxBytes);
            !error.isEmpty()) {
            table.error = tableFault(path, {}, error);
            return table;
        }
    }
#ifdef VERITAN_HAVE_FREEXL
    const QString damaged = damagedMessage(path);
    // FreeXL crashes, loops or allocates without end on some damaged workbooks: it reads in a
    // child process with a memory and a time limit.
    ChildLimits limits;
    // Larger files get more memory: a 100 MB workbook may use 1600 MB, while a small one keeps the
    // default limit.
    limits.memoryBytes = qMax(limits.memoryBytes, 16 * QFileInfo(path).size());
    const ChildOutcome child = runBoundedChild([&path] { return readInChild(path); }, limits);
    QByteArray data;
    if (child.kind == ChildOutcome::NotStarted)
        data = readInChild(path); // no child: read here rather than not at all
    else if (child.kind == ChildOutcome::Finished)
        data = child.output;
    // Also reached when the child was started but did not finish, since data is then left empty.
    if (data.isEmpty()) {
        table.error = damaged;
        return table;
    }
    QByteArrayView in(data);
    const char kind = in.front();
    in = in.sliced(1);
    if (kind == 'E') {
        QString why;
        table.error = takeText(in, why) ? why : damaged;
        return table;
    }
    if (!takeText(in, table.sheet)) {
        table.error = damaged;
        return table;
    }
    while (!in.isEmpty()) {
        TableRow row;
        quint32 number = 0, count = 0;
        // The cell count is bounded before the resize below, so a damaged number cannot ask for a
        // huge allocation.
        if (!takeNumber(in, number) || !takeNumber(in, count) || count > quint32(TableMaxColumns)) {
            table.error = damaged;
            table.rows.clear();
            return table;
        }
        row.number = number;
        row.cells.resize(count);
        for (TableCell& cell : row.cells) {
            // An empty view gives -1, which ends the condition before sliced(1) is evaluated. The
            // range check comes before the cast below, so no value outside the enumeration is
            // stored.
            const int cellKind = in.isEmpty() ? -1 : int(in.front());
            if (cellKind < 0 || cellKind > int(TableCell::Kind::Fault) ||
                !takeText(in = in.sliced(1), cell.text)) {
                // Rows already taken are dropped, so an error is not returned together with part
                // of a table.
                table.error = damaged;
                table.rows.clear();
                return table;
            }
            cell.kind = TableCell::Kind(cellKind);
        }
        table.rows.append(std::move(row));
        if (table.rows.size() > TableMaxRows) {
            table.error = tableFault(path, table.sheet, tooManyRowsText());
            table.rows.clear();
            return table;
        }
    }
#else
    table.error = tableFault(path, {},
                             QStringLiteral("чтение книг Excel 97-2003 не включено в эту "
                                            "сборку"));
#endif
    return table;
}

} // namespace veritan
