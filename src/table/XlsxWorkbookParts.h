// The parts of an .xlsx workbook other than its sheet's rows: which sheet comes first and where
// it lies, the shared strings, and which cell styles are dates.
#pragma once

#include "table/ZipArchive.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <QXmlStreamReader>

namespace veritan::xlsxparts {

struct Workbook
{
    QString sheetName;
    QString sheetPath; // inside the archive
    bool from1904 = false;
};

// The first sheet of the workbook and where it lies; empty sheetPath with error set otherwise.
QString readWorkbook(const ZipArchive& zip, Workbook& book);
// The texts of <t> inside the current element (an <si> or <is>), phonetic runs left out.
QString readRichText(QXmlStreamReader& xml);
QString readSharedStrings(const ZipArchive& zip, QStringList& strings);
// Per cell style (the "s" of a cell): whether it shows a date.
QString readDateStyles(const ZipArchive& zip, QList<bool>& dateStyles);

} // namespace veritan::xlsxparts
