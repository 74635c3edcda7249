// A table as the readers give it: the non-empty rows of one sheet with the texts of their cells,
// whatever file it came from (".xlsx", ".ods", ".xls" or ".csv").
#pragma once

#include <QList>
#include <QString>
#include <QStringList>

#include <utility>

namespace veritan {

struct TableCell
{
    enum class Kind : quint8 {
        Empty,
        Text,   // text as written
        Number, // text as a spreadsheet shows a number in a general cell: 1750101, 2.5
        Date,   // text dd.MM.yyyy of a date cell
        Fault,  // a cell without a usable value (a formula never calculated, an error value):
                // text says why
    };
    Kind kind = Kind::Empty;
    QString text;

    bool isEmpty() const { return kind == Kind::Empty || (kind == Kind::Text && text.isEmpty()); }
};

struct TableRow
{
    qsizetype number = 0; // the row's number in the sheet (the record's in a CSV file), from 1
    QList<TableCell> cells;

    bool isEmpty() const;
    // The cell of column, an empty one past the row's last cell.
    const TableCell& cell(int column) const;
};

struct Table
{
    QString path;  // the file read
    QString sheet; // the name of the sheet read; empty for a CSV file
    QString format; // what was recognised, for the operator: "CSV, разделитель «;», Windows-1251"
    QList<TableRow> rows; // the rows holding at least one cell, in sheet order
    // Merged cells as ranges "A1:C1": harmless in a title above the heading row, refused in
    // the heading and the rows, where all but the first cell of a range read empty.
    QStringList mergedRanges;
    QString error; // empty when read; otherwise names file, sheet, row and column
    bool ok() const { return error.isEmpty(); }
    // The widest row's cell count.
    int columnCount() const;
};

// Every table file is read only when it is a regular file of at most this size.
inline constexpr qint64 TableFileMaxBytes = qint64(256) << 20;
// The most that one zip entry of a table (a sheet, the shared strings) may unpack to.
inline constexpr qint64 TableEntryMaxBytes = qint64(1) << 30;
// The most rows holding anything that a table may have: far above any graduating class, and
// a sheet filled to its last row (1 048 576) is refused before it fills the memory.
inline constexpr qsizetype TableMaxRows = 500000;
inline constexpr int TableMaxColumns = 16384;
// The most cells (empty ones within a row counted) all rows together may have: a few rows of
// repeated cells cannot fill the memory either.
inline constexpr qsizetype TableMaxCells = qsizetype(1) << 25;
// Why a table past those bounds is refused.
QString tooManyRowsText();
QString tooManyCellsText();

// The text of UTF-8 bytes, a U+FEFF at their start kept as a character of the text (QString's
// own decoding drops it as a byte-order mark).
QString utf8Text(QByteArrayView bytes);

// "A", "B", ..., "Z", "AA": the letter name of a 0-based column.
QString columnLetter(int column);
// The 0-based column of a cell reference "B12" or a letter name "B"; -1 when it is none.
int columnOfReference(QStringView reference);

// The first and last row (from 1) of a range "A1:C2", or {0, 0} when it is none.
std::pair<qsizetype, qsizetype> rangeRows(QStringView range);

// Where in a table something is: «таблица "PATH", лист "S", строка N, столбец C», the parts
// that are known (row and column from 1 and from 0; below that, left out).
QString tablePlace(const QString& path, const QString& sheet, qsizetype row = 0, int column = -1);
// A message naming the place: place + ": " + what.
QString tableFault(const QString& path, const QString& sheet, const QString& what,
                   qsizetype row = 0, int column = -1);

} // namespace veritan
