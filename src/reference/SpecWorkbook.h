// The classifier of specialities delivered as the workbook spec.xls: codes, names and
// qualifications in columns A to C of its first worksheet. The workbook is only read.
#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

#include <array>
#include <functional>
#include <optional>

namespace veritan {

struct SpecSheetRow
{
    QString code;          // column A
    QString name;          // column B
    QString qualification; // column C, empty when the cell is
};

struct SpecWorkbook
{
    // Rows 1 to the last used row of the first worksheet, the last one included.
    QList<SpecSheetRow> rows;
    QString error; // empty when read
    bool ok() const { return error.isEmpty(); }
};

// fileLabel is the name shown in messages ("spec.xls").
SpecWorkbook readSpecWorkbook(const QString& path, const QString& fileLabel);

// A number as the spreadsheet shows it in a general cell: 1750101, 2.5 (no trailing ".0").
QString numberCellText(double value);

} // namespace veritan
