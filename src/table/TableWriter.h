// Writes one sheet as a table file, the kind named by the extension: ".xlsx" (libxlsxwriter),
// ".ods" (a zip written with QuaZip) or ".csv" (UTF-8 with a byte-order mark, semicolons,
// CR LF). A heading row that stays in view, every text cell a text (a leading zero survives),
// dates as the spreadsheet's own dates, and columns as wide as their texts. The file is
// written under a temporary name beside its place and renamed over it only when complete.
#pragma once

#include "io/GeneratedFile.h"

#include <QByteArrayView>
#include <QDate>
#include <QStringList>

#include <memory>
#include <vector>

namespace veritan {

struct OutCell
{
    QByteArrayView utf8; // the text, when no date
    QDate date;          // valid: a date cell
};

class SheetSource
{
public:
    virtual ~SheetSource() = default;
    virtual QStringList headings() const = 0;
    virtual qsizetype rowCount() const = 0;
    // One cell per heading for row; the views stay valid until the next call.
    virtual void cells(qsizetype row, std::vector<OutCell>& out) = 0;
    // A copy whose cells may be asked for on another thread at the same time, or null when
    // the rows must be asked for one after the other.
    virtual std::unique_ptr<SheetSource> copy() const { return nullptr; }
};

// Empty when written; otherwise an error text naming the file.
// mode: who may read the table (as private as the register or table it is made from).
QString writeTable(const QString& path, const QString& sheetName, SheetSource& source,
                   const OutputMode& mode,
                   GeneratedFile::Durability durability = GeneratedFile::Durability::WaitForDisk);

// "Книга Excel|*.xlsx|Таблица OpenDocument|*.ods|Текст CSV|*.csv"
QString tableSaveFilter();
bool isWritableTableName(const QString& path);

} // namespace veritan
