#include "reference/SpecWorkbook.h"

#include "reference/BoundedChild.h"
#include "reference/SettingsLocation.h"
#include "io/ReadableFile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QThreadPool>

#include <cmath>
#include <cstring>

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

QString damagedText()
{
    return QStringLiteral("файл не является книгой Excel 97-2003 (.xls) или повреждён");
}

#endif

} // namespace

#ifdef VERITAN_HAVE_FREEXL
namespace {

// Columns A to C of rows 1 to the last used row; the reason when the workbook cannot be read.
QString readCells(const QString& path, QList<SpecSheetRow>& rows)
{
    XlsHandle xls;
    const QByteArray nativePath = QFile::encodeName(path);
    if (freexl_open(nativePath.constData(), &xls.handle) != FREEXL_OK)
        return damagedText();
    unsigned int rowCount = 0;
    unsigned short columnCount = 0;
    if (freexl_select_active_worksheet(xls.handle, 0) != FREEXL_OK ||
        freexl_worksheet_dimensions(xls.handle, &rowCount, &columnCount) != FREEXL_OK)
        return QStringLiteral("нет первого листа");
    QList<SpecSheetRow> cells;
    qsizetype lastUsed = 0;
    for (unsigned int r = 0; r < rowCount; ++r) {
        std::array<QString, 3> row;
        for (unsigned short c = 0; c < 3 && c < columnCount; ++c) {
            FreeXL_CellValue cell;
            if (freexl_get_cell_value(xls.handle, r, c, &cell) != FREEXL_OK)
                return QStringLiteral("не читается ячейка строки ") + QString::number(r + 1);
            row[c] = cellText(cell);
        }
        // A row counts as used when any of its cells holds something, not only A to C.
        bool used = !row[0].isEmpty() || !row[1].isEmpty() || !row[2].isEmpty();
        for (unsigned short c = 3; !used && c < columnCount; ++c) {
            FreeXL_CellValue cell;
            used = freexl_get_cell_value(xls.handle, r, c, &cell) == FREEXL_OK &&
                   cell.type != FREEXL_CELL_NULL;
        }
        cells.append(SpecSheetRow{row[0], row[1], row[2]});
        if (used)
            lastUsed = cells.size();
    }
    cells.resize(lastUsed);
    rows = std::move(cells);
    return {};
}

// What the reading child hands back through the pipe: 'R' and the rows, or 'E' and the reason;
// every text as its UTF-8 length (4 bytes) and bytes.
void appendText(QByteArray& out, const QString& text)
{
    const QByteArray utf8 = text.toUtf8();
    const quint32 n = quint32(utf8.size());
    out.append(reinterpret_cast<const char*>(&n), sizeof n);
    out.append(utf8);
}

bool takeText(QByteArrayView& in, QString& text)
{
    quint32 n = 0;
    if (in.size() < qsizetype(sizeof n))
        return false;
    memcpy(&n, in.data(), sizeof n);
    in = in.sliced(sizeof n);
    if (qsizetype(n) > in.size())
        return false;
    text = QString::fromUtf8(in.first(n));
    in = in.sliced(n);
    return true;
}

// FreeXL runs in a child process: a damaged workbook on which the library crashes, allocates
// without end or loops costs the reading, never the application. The child may take 512 MiB
// beyond what the application holds, or sixteen times the workbook where that is more (the
// largest sheet of this format is 65536 rows of 256 cells), and 20 seconds. Gives the reason
// when the workbook could not be read.
QString readCellsApart(const QString& path, qint64 fileSize, QList<SpecSheetRow>& rows)
{
    ChildLimits limits;
    limits.memoryBytes = qMax(limits.memoryBytes, 16 * fileSize);
    const ChildOutcome child = runBoundedChild(
        [&] {
            QList<SpecSheetRow> read;
            const QString why = readCells(path, read);
            QByteArray out(1, why.isEmpty() ? 'R' : 'E');
            if (why.isEmpty()) {
                for (const SpecSheetRow& row : read) {
                    appendText(out, row.code);
                    appendText(out, row.name);
                    appendText(out, row.qualification);
                }
            } else {
                appendText(out, why);
            }
            return out;
        },
        limits);
    if (child.kind == ChildOutcome::NotStarted)
        return readCells(path, rows); // no child: read here rather than not at all
    if (child.kind != ChildOutcome::Finished || child.output.isEmpty())
        return damagedText();
    QByteArrayView in(child.output);
    const char kind = in.front();
    in = in.sliced(1);
    if (kind == 'E') {
        QString why;
        return takeText(in, why) ? why : damagedText();
    }
    QList<SpecSheetRow> read;
    while (!in.isEmpty()) {
        SpecSheetRow row;
        if (!takeText(in, row.code) || !takeText(in, row.name) || !takeText(in, row.qualification))
            return damagedText();
        read.append(row);
    }
    rows = std::move(read);
    return {};
}

} // namespace
#endif

SpecWorkbook readSpecWorkbook(const QString& path, const QString& fileLabel)
{
    SpecWorkbook book;
    if (!QFileInfo::exists(path)) {
        book.error = SettingsLocation::missingFileMessage(fileLabel);
        return book;
    }
    qint64 fileSize = 0;
    {
        // FreeXL opens the path itself: it is checked first to be a regular file of a sane size,
        // so that a FIFO or a device under the name cannot hang or flood the reading.
        QFile file;
        if (const QString error = openRegularFile(file, path, ReferenceFileMaxBytes);
            !error.isEmpty()) {
            book.error = unreadableMessage(fileLabel, path, error);
            return book;
        }
        fileSize = file.size();
    }
#ifdef VERITAN_HAVE_FREEXL
    if (const QString why = readCellsApart(path, fileSize, book.rows); !why.isEmpty()) {
        book.rows.clear();
        book.error = unreadableMessage(fileLabel, path, why);
    }
#else
    Q_UNUSED(fileSize);
    book.error = unreadableMessage(fileLabel, path,
                                   QStringLiteral("чтение книг Excel не включено в эту сборку"));
#endif
    return book;
}

} // namespace veritan
