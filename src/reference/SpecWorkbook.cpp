#include "reference/SpecWorkbook.h"

#include "reference/SettingsLocation.h"
#include "io/ReadableFile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QThreadPool>

#include <cerrno>
#include <cmath>
#include <cstring>

#ifdef VERITAN_HAVE_FREEXL
#include <freexl.h>

#include <sys/wait.h>
#include <unistd.h>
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

bool writeAll(int fd, const QByteArray& data)
{
    qsizetype done = 0;
    while (done < data.size()) {
        const ssize_t n = ::write(fd, data.constData() + done, size_t(data.size() - done));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        done += n;
    }
    return true;
}

} // namespace

std::optional<QByteArray> runApart(const std::function<QByteArray()>& work)
{
    // The child has only the forking thread. A worker of the pool still ending its last task
    // may hold a lock of the allocator at the fork (AddressSanitizer's is not reset in the
    // child), and the child would wait for it for ever: the workers are ended first.
    QThreadPool::globalInstance()->waitForDone();
    int fds[2];
    if (::pipe(fds) != 0)
        return work(); // no pipe: read here rather than not at all
    const pid_t child = ::fork();
    if (child < 0) {
        ::close(fds[0]);
        ::close(fds[1]);
        return work();
    }
    if (child == 0) {
        ::close(fds[0]);
        const QByteArray out = work();
        ::_exit(writeAll(fds[1], out) ? 0 : 1);
    }
    ::close(fds[1]);
    QByteArray data;
    char buffer[65536];
    while (true) {
        const ssize_t n = ::read(fds[0], buffer, sizeof buffer);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        data.append(buffer, n);
    }
    ::close(fds[0]);
    int status = 0;
    while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
        return std::nullopt;
    return data;
}

namespace {

// FreeXL runs in a child process: a damaged workbook on which the library crashes costs the
// reading, never the application. Gives the reason when the workbook could not be read.
QString readCellsApart(const QString& path, QList<SpecSheetRow>& rows)
{
    const std::optional<QByteArray> data = runApart([&path] {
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
    });
    if (!data || data->isEmpty())
        return damagedText();
    QByteArrayView in(*data);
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
    {
        // FreeXL opens the path itself: it is checked first to be a regular file of a sane size,
        // so that a FIFO or a device under the name cannot hang or flood the reading.
        QFile file;
        if (const QString error = openRegularFile(file, path, ReferenceFileMaxBytes);
            !error.isEmpty()) {
            book.error = unreadableMessage(fileLabel, path, error);
            return book;
        }
    }
#ifdef VERITAN_HAVE_FREEXL
    if (const QString why = readCellsApart(path, book.rows); !why.isEmpty()) {
        book.rows.clear();
        book.error = unreadableMessage(fileLabel, path, why);
    }
#else
    book.error = unreadableMessage(fileLabel, path,
                                   QStringLiteral("чтение книг Excel не включено в эту сборку"));
#endif
    return book;
}

} // namespace veritan
