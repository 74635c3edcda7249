#include "reference/SpecWorkbook.h"

#include "reference/SettingsLocation.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cmath>

#ifdef VERITAN_HAVE_FREEXL
#include <freexl.h>
#endif

namespace veritan {

QString numberCellText(double value)
{
    if (std::isfinite(value) && value == std::trunc(value) && std::fabs(value) < 1e15)
        return QString::number(static_cast<qint64>(value));
    return QString::number(value, 'g', 15);
}

namespace {

QString unreadableMessage(const QString& fileLabel, const QString& path, const QString& why)
{
    return QStringLiteral("Не удалось прочитать классификатор специальностей \"") + fileLabel +
           QStringLiteral("\" (") + QDir::toNativeSeparators(path) + QStringLiteral("): ") + why;
}

#ifdef VERITAN_HAVE_FREEXL

// Closes the workbook however the reading ends.
struct XlsHandle
{
    const void* handle = nullptr;
    ~XlsHandle()
    {
        if (handle)
            freexl_close(handle);
    }
};

QString cellText(const FreeXL_CellValue& cell)
{
    switch (cell.type) {
    case FREEXL_CELL_INT:
        return QString::number(cell.value.int_value);
    case FREEXL_CELL_DOUBLE:
        return numberCellText(cell.value.double_value);
    case FREEXL_CELL_TEXT:
    case FREEXL_CELL_SST_TEXT:
    case FREEXL_CELL_DATE:
    case FREEXL_CELL_DATETIME:
    case FREEXL_CELL_TIME:
        return cell.value.text_value ? QString::fromUtf8(cell.value.text_value) : QString();
    default:
        return {};
    }
}

#endif

} // namespace

SpecWorkbook readSpecWorkbook(const QString& path, const QString& fileLabel)
{
    SpecWorkbook book;
    if (!QFileInfo::exists(path)) {
        book.error = SettingsLocation::missingFileMessage(fileLabel);
        return book;
    }
#ifdef VERITAN_HAVE_FREEXL
    XlsHandle xls;
    const QByteArray nativePath = QFile::encodeName(path);
    if (freexl_open(nativePath.constData(), &xls.handle) != FREEXL_OK) {
        book.error = unreadableMessage(fileLabel, path,
                                       QStringLiteral("файл не является книгой Excel 97-2003 "
                                                      "(.xls) или повреждён"));
        return book;
    }
    unsigned int rowCount = 0;
    unsigned short columnCount = 0;
    if (freexl_select_active_worksheet(xls.handle, 0) != FREEXL_OK ||
        freexl_worksheet_dimensions(xls.handle, &rowCount, &columnCount) != FREEXL_OK) {
        book.error = unreadableMessage(fileLabel, path, QStringLiteral("нет первого листа"));
        return book;
    }
    QList<std::array<QString, 3>> cells;
    qsizetype lastUsed = 0;
    for (unsigned int r = 0; r < rowCount; ++r) {
        std::array<QString, 3> row;
        for (unsigned short c = 0; c < 3 && c < columnCount; ++c) {
            FreeXL_CellValue cell;
            if (freexl_get_cell_value(xls.handle, r, c, &cell) != FREEXL_OK) {
                book.error = unreadableMessage(fileLabel, path,
                                               QStringLiteral("не читается ячейка строки ") +
                                                   QString::number(r + 1));
                return book;
            }
            row[c] = cellText(cell);
        }
        // A row counts as used when any of its cells holds something, not only A to C.
        bool used = !row[0].isEmpty() || !row[1].isEmpty() || !row[2].isEmpty();
        for (unsigned short c = 3; !used && c < columnCount; ++c) {
            FreeXL_CellValue cell;
            used = freexl_get_cell_value(xls.handle, r, c, &cell) == FREEXL_OK &&
                   cell.type != FREEXL_CELL_NULL;
        }
        cells.append(row);
        if (used)
            lastUsed = cells.size();
    }
    book.rows.reserve(lastUsed);
    for (qsizetype i = 0; i < lastUsed; ++i)
        book.rows.append(SpecSheetRow{cells[i][0], cells[i][1], cells[i][2]});
#else
    book.error = unreadableMessage(fileLabel, path,
                                   QStringLiteral("чтение книг Excel не включено в эту сборку"));
#endif
    return book;
}

} // namespace veritan
