/*
 * Holds what the table readers and writers share: access to rows and cells, conversion between
 * column numbers and letters, and the wording of messages. Columns count from 0 and rows from 1
 * throughout, so -1 and 0 can stand for "none".
 */
#include "table/TableData.h"

#include <QDir>
#include <QStringDecoder>

#include <algorithm>

namespace veritan {

bool TableRow::isEmpty() const
{
    return std::all_of(cells.begin(), cells.end(), [](const TableCell& c) { return c.isEmpty(); });
}

const TableCell& TableRow::cell(int column) const
{
    // Shared by all calls, so the reference returned for a column outside a short row stays valid.
    static const TableCell empty;
    return column >= 0 && column < cells.size() ? cells.at(column) : empty;
}

int Table::columnCount() const
{
    qsizetype most = 0;
    for (const TableRow& row : rows)
        most = std::max(most, row.cells.size());
    return int(most);
}

QString utf8Text(QByteArrayView bytes)
{
    if (!bytes.startsWith("\xEF\xBB\xBF"))
        return QString::fromUtf8(bytes);
    // QString::fromUtf8 would drop a leading byte-order mark; this decoder keeps it as a
    // character.
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::ConvertInitialBom);
    return decoder.decode(bytes);
}

QString tooManyRowsText()
{
    return QStringLiteral("в таблице больше ") + QString::number(TableMaxRows) +
           QStringLiteral(" заполненных строк; столько выпускников не принимается за один импорт");
}

QString tooManyCellsText()
{
    return QStringLiteral("в таблице больше ") + QString::number(TableMaxCells) +
           QStringLiteral(" ячеек в заполненных строках");
}

QString columnLetter(int column)
{
    QString letters;
    // There is no digit for zero, hence the c - 1: column 27 starts with c = 28, gives "B", then c
    // = 1 gives "A", so "AB".
    for (int c = column + 1; c > 0; c = (c - 1) / 26)
        letters.prepend(QChar(u'A' + (c - 1) % 26));
    return letters;
}

int columnOfReference(QStringView reference)
{
    // Accepts small letters and a reference without a row: "bc12" gives 54 and "B" gives 1.
    qint64 column = 0;
    qsizetype i = 0;
    for (; i < reference.size(); ++i) {
        const char16_t c = reference[i].toUpper().unicode();
        if (c < u'A' || c > u'Z')
            break;
        column = column * 26 + (c - u'A' + 1);
        // Tested at each letter, so a long word cannot overflow the number.
        if (column > TableMaxColumns)
            return -1;
    }
    if (i == 0)
        return -1;
    for (qsizetype j = i; j < reference.size(); ++j)
        if (!reference[j].isDigit())
            return -1;
    return int(column - 1);
}

std::pair<qsizetype, qsizetype> rangeRows(QStringView range)
{
    auto rowOf = [](QStringView ref) -> qsizetype {
        qsizetype i = 0;
        while (i < ref.size() && ref[i].isLetter())
            ++i;
        bool ok = false;
        const qsizetype row = ref.sliced(i).toLongLong(&ok);
        return ok && row > 0 ? row : 0;
    };
    const qsizetype colon = range.indexOf(u':');
    const qsizetype first = rowOf(colon < 0 ? range : range.first(colon));
    const qsizetype last = colon < 0 ? first : rowOf(range.sliced(colon + 1));
    // "B7:D3" gives {3, 7} and "C5" gives {5, 5}; "A:C" names no rows and gives {0, 0}.
    if (first == 0 || last == 0)
        return {0, 0};
    return {std::min(first, last), std::max(first, last)};
}

QString tablePlace(const QString& path, const QString& sheet, qsizetype row, int column)
{
    QString place = QStringLiteral("таблица \"") + QDir::toNativeSeparators(path) + u'"';
    if (!sheet.isEmpty())
        place += QStringLiteral(", лист \"") + sheet + u'"';
    if (row > 0)
        place += QStringLiteral(", строка ") + QString::number(row);
    if (column >= 0)
        place += QStringLiteral(", столбец ") + columnLetter(column);
    return place;
}

QString tableFault(const QString& path, const QString& sheet, const QString& what, qsizetype row,
                   int column)
{
    QString place = tablePlace(path, sheet, row, column);
    // The place starts with a small letter for use inside a sentence; here it opens one. It is
    // never empty, so place[0] exists.
    place[0] = place[0].toUpper();
    return place + QStringLiteral(": ") + what;
}

} // namespace veritan
