/*
 * Picks the reader by the file's extension, in capitals or small letters, and not by its content.
 * The .xlsx, .ods and .xls readers are given the path alone, while the bytes of a CSV file are
 * read here and handed to parseCsv. A failure met here comes back as a Table with its error set.
 */
#include "table/TableReader.h"

#include "io/ReadableFile.h"
#include "table/CsvReader.h"
#include "table/OdsReader.h"
#include "table/XlsReader.h"
#include "table/XlsxReader.h"

#include <QFile>
#include <QFileInfo>

namespace veritan {

QString tableOpenFilter()
{
    return QStringLiteral("Таблицы|*.xlsx *.ods *.xls *.csv");
}

bool isReadableTableName(const QString& path)
{
    const QString ext = QFileInfo(path).suffix().toLower();
    return ext == u"xlsx" || ext == u"ods" || ext == u"xls" || ext == u"csv";
}

Table readTable(const QString& path)
{
    const QString ext = QFileInfo(path).suffix().toLower();
    if (ext == u"xlsx")
        return readXlsx(path);
    if (ext == u"ods")
        return readOds(path);
    if (ext == u"xls")
        return readXls(path);
    Table table;
    table.path = path;
    if (ext != u"csv") {
        table.error = tableFault(path, {},
                                 QStringLiteral("неизвестный вид таблицы: читаются файлы .xlsx, "
                                                ".ods, .xls и .csv"));
        return table;
    }
    QFile file;
    if (const QString error = openRegularFile(file, path, TableFileMaxBytes); !error.isEmpty()) {
        table.error = error;
        return table;
    }
    const QByteArray data = file.readAll();
    // readAll returns what it got even when reading broke off, so the error is asked for before a
    // cut-off file is parsed as a whole one.
    if (file.error() != QFileDevice::NoError) {
        table.error = tableFault(path, {}, file.errorString());
        return table;
    }
    return parseCsv(data, path);
}

} // namespace veritan
