/*
 * Turns the bytes of a CSV file into a Table, working out the encoding and the separator from the
 * bytes themselves. parseCsv asks recogniseCsvFormat first, then goes through the data once,
 * splitting it as bytes and decoding each field when it ends. That works because separators,
 * quotes and line breaks are single ASCII bytes, which never occur inside a longer UTF-8
 * character. endField and endRow share the row and field being built. On a fault the error is set
 * and the rows are cleared, so no partly read table is returned.
 */
#include "table/CsvReader.h"

#include "io/Cp1251.h"

#include <QStringDecoder>

namespace veritan {
namespace {

// Three bytes, the same three that parseCsv cuts off.
constexpr char Utf8Mark[] = "\xEF\xBB\xBF";

bool isValidUtf8(QByteArrayView data)
{
    // Decoding in pieces keeps the memory small; the decoder reports any bad sequence.
    constexpr qsizetype Piece = 1 << 20;
    // One decoder serves all pieces, since it carries its state over: a character split at the
    // edge of a piece is continued in the next one and not taken for a bad sequence.
    QStringDecoder whole(QStringDecoder::Utf8);
    for (qsizetype at = 0; at < data.size(); at += Piece) {
        const QString piece = whole.decode(data.sliced(at, std::min(Piece, data.size() - at)));
        if (whole.hasError())
            return false;
    }
    const QString end = whole.decode(QByteArrayView());
    return !whole.hasError();
}

} // namespace

CsvFormat recogniseCsvFormat(QByteArrayView data)
{
    // Windows-1251 is the fallback, as it has no mark to be known by. Pure ASCII counts as UTF-8,
    // which reads it the same way.
    CsvFormat format;
    if (data.startsWith(Utf8Mark))
        format.encoding = CsvFormat::Encoding::Utf8WithMark;
    else
        format.encoding =
            isValidUtf8(data) ? CsvFormat::Encoding::Utf8 : CsvFormat::Encoding::Windows1251;
    qsizetype counts[3] = {};
    bool quoted = false;
    for (const char c : data) {
        // Only the first record is looked at, and quoted bytes are not counted: "a,b";c;d gives
        // two semicolons and no comma. A doubled quote flips the flag twice and so changes
        // nothing.
        if (c == '"')
            quoted = !quoted;
        else if (!quoted && (c == '\n' || c == '\r'))
            break;
        else if (!quoted && c == ';')
            ++counts[0];
        else if (!quoted && c == ',')
            ++counts[1];
        else if (!quoted && c == '\t')
            ++counts[2];
    }
    const char separators[3] = {';', ',', '\t'};
    // Only a strictly greater count replaces the choice, so a tie goes to the earlier separator,
    // and a line with none of them gives the semicolon.
    int best = 0;
    for (int i = 1; i < 3; ++i)
        if (counts[i] > counts[best])
            best = i;
    format.separator = separators[best];
    return format;
}

QString csvFormatText(const CsvFormat& format)
{
    const QString separator =
        format.separator == '\t'
            ? QStringLiteral("табуляция")
            : QStringLiteral("«") + QChar(char16_t(format.separator)) + QStringLiteral("»");
    const QString encoding = format.encoding == CsvFormat::Encoding::Windows1251
                                 ? QStringLiteral("Windows-1251")
                             : format.encoding == CsvFormat::Encoding::Utf8WithMark
                                 ? QStringLiteral("UTF-8 с меткой порядка байтов")
                                 : QStringLiteral("UTF-8");
    return QStringLiteral("CSV, разделитель ") + separator + QStringLiteral(", кодировка ") +
           encoding;
}

Table parseCsv(QByteArrayView data, const QString& path)
{
    Table table;
    table.path = path;
    const CsvFormat format = recogniseCsvFormat(data);
    table.format = csvFormatText(format);
    // Left in, the mark would become part of the first cell's text, and a quote after it would no
    // longer open a quoted field.
    if (format.encoding == CsvFormat::Encoding::Utf8WithMark)
        data = data.sliced(3);
    const bool utf8 = format.encoding != CsvFormat::Encoding::Windows1251;
    auto decode = [utf8](QByteArrayView bytes) {
        return utf8 ? utf8Text(bytes) : cp1251::decode(bytes);
    };
    const char sep = format.separator;

    TableRow row;
    // Counts records, not lines of the file: a break inside quotes does not raise it, but a blank
    // line does, although no row is stored for it.
    row.number = 1;
    QByteArray field;
    // Tells "" from nothing at all: the first gives a Text cell without characters, the second an
    // Empty one.
    bool fieldQuoted = false;
    auto endField = [&] {
        TableCell cell;
        cell.text = decode(field);
        cell.kind =
            cell.text.isEmpty() && !fieldQuoted ? TableCell::Kind::Empty : TableCell::Kind::Text;
        row.cells.append(std::move(cell));
        field.clear();
        fieldQuoted = false;
    };
    qsizetype cellCount = 0;
    // Closes the last field itself, as no separator follows it: "a;" gives two cells, the second
    // empty. On false the caller must clear the rows.
    auto endRow = [&]() -> bool {
        endField();
        if (!row.isEmpty()) {
            cellCount += row.cells.size();
            // The row limit is tested before the row is added and the cell count already includes
            // it, so a table of exactly either limit is still accepted.
            if (table.rows.size() >= TableMaxRows || cellCount > TableMaxCells) {
                table.error = tableFault(path, {},
                                         table.rows.size() >= TableMaxRows ? tooManyRowsText()
                                                                           : tooManyCellsText(),
                                         row.number);
                return false;
            }
            table.rows.append(std::move(row));
        }
        const qsizetype next = row.number + 1;
        const qsizetype width = table.rows.isEmpty() ? 0 : table.rows.last().cells.size();
        row = TableRow();
        row.number = next;
        row.cells.reserve(width); // rows are mostly as wide as the one before
        return true;
    };

    const char* p = data.data();
    const qsizetype n = data.size();
    qsizetype i = 0;
    while (i < n) {
        const char c = p[i];
        // A quote opens a quoted field only as its first byte; after even a blank it is an
        // ordinary character.
        if (c == '"' && field.isEmpty() && !fieldQuoted) {
            // A quoted field: up to the closing quote, "" standing for one quote.
            const qsizetype openedAt = row.number;
            ++i;
            for (;;) {
                if (i >= n) {
                    table.error = tableFault(path, {},
                                             QStringLiteral("кавычка, открытая в этой строке, не "
                                                            "закрыта до конца файла"),
                                             openedAt, int(row.cells.size()));
                    table.rows.clear();
                    return table;
                }
                if (p[i] == '"') {
                    // "a""b" is read as a"b. A quote that is the last byte of the data has nothing
                    // after it and so closes the field.
                    if (i + 1 < n && p[i + 1] == '"') {
                        field.append('"');
                        i += 2;
                        continue;
                    }
                    ++i;
                    break;
                }
                field.append(p[i]); // a line break inside quotes belongs to the field
                ++i;
            }
            fieldQuoted = true;
            // The separator or break is only looked at here, not passed over: the next turn of the
            // main loop finds it and ends the field.
            if (i < n && p[i] != sep && p[i] != '\r' && p[i] != '\n') {
                table.error = tableFault(path, {},
                                         QStringLiteral("после закрывающей кавычки поля стоит "
                                                        "текст, а не разделитель"),
                                         row.number, int(row.cells.size()));
                table.rows.clear();
                return table;
            }
            continue;
        }
        if (c == sep) {
            endField();
            if (row.cells.size() > TableMaxColumns) {
                table.error =
                    tableFault(path, {},
                               QStringLiteral("в строке больше ") +
                                   QString::number(TableMaxColumns) + QStringLiteral(" столбцов"),
                               row.number);
                table.rows.clear();
                return table;
            }
            ++i;
            continue;
        }
        if (c == '\r' || c == '\n') {
            // CR LF is one break, a lone CR or LF is one too. Taken as two, CR LF would add a
            // blank record after every row and put the row numbers out.
            i += c == '\r' && i + 1 < n && p[i + 1] == '\n' ? 2 : 1;
            if (!endRow()) {
                table.rows.clear();
                return table;
            }
            continue;
        }
        // A run of plain bytes at once.
        qsizetype j = i;
        while (j < n && p[j] != sep && p[j] != '\r' && p[j] != '\n' && p[j] != '"')
            ++j;
        // Separators and breaks were dealt with above, so an empty run means a quote; stepping
        // over it keeps the loop moving.
        if (j == i) {
            // A quote inside an unquoted field is kept as a character.
            field.append(c);
            ++i;
        } else {
            field.append(p + i, j - i);
            i = j;
        }
    }
    // The last row may lack a line break. After a final break all three tests fail, so no extra
    // row is made; fieldQuoted covers data that ends in "".
    if (!field.isEmpty() || fieldQuoted || !row.cells.isEmpty()) {
        if (!endRow())
            table.rows.clear();
    }
    return table;
}

} // namespace veritan
