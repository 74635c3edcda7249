// Tables made by hand for the table tests: a minimal ".xlsx" whose sheet XML is given as it
// stands, written with QuaZip, and the texts of a read table's cells.
#pragma once

#include "table/TableData.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <quazip.h>
#include <quazipfile.h>
#include <quazipnewinfo.h>

namespace veritan::test {

// Writes a zip holding entries (name, bytes) in the order given.
inline bool writeZip(const QString& path, const QList<std::pair<QString, QByteArray>>& entries)
{
    QuaZip zip(path);
    if (!zip.open(QuaZip::mdCreate))
        return false;
    for (const auto& [name, bytes] : entries) {
        QuaZipFile file(&zip);
        if (!file.open(QIODevice::WriteOnly, QuaZipNewInfo(name)) ||
            file.write(bytes) != bytes.size())
            return false;
        file.close();
    }
    zip.close();
    return zip.getZipError() == 0;
}

// A workbook of one sheet "Лист1": sheetData is the inside of <sheetData>, tail what follows it
// (such as <mergeCells>); shared the <si> entries of the shared strings.
inline bool writeSimpleXlsx(const QString& path, const QByteArray& sheetData,
                            const QByteArray& tail = {}, const QByteArray& shared = {})
{
    const QByteArray ns = "xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\"";
    const QByteArray rels =
        "xmlns:r=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships\"";
    QList<std::pair<QString, QByteArray>> entries{
        {QStringLiteral("xl/workbook.xml"),
         "<?xml version=\"1.0\" encoding=\"UTF-8\"?><workbook " + ns + " " + rels +
             "><sheets><sheet name=\"\xD0\x9B\xD0\xB8\xD1\x81\xD1\x82\x31\" sheetId=\"1\" "
             "r:id=\"rId1\"/></sheets></workbook>"},
        {QStringLiteral("xl/_rels/workbook.xml.rels"),
         "<?xml version=\"1.0\" encoding=\"UTF-8\"?><Relationships "
         "xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\"><Relationship "
         "Id=\"rId1\" Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/"
         "worksheet\" Target=\"worksheets/sheet1.xml\"/></Relationships>"},
        {QStringLiteral("xl/worksheets/sheet1.xml"),
         "<?xml version=\"1.0\" encoding=\"UTF-8\"?><worksheet " + ns + "><sheetData>" + sheetData +
             "</sheetData>" + tail + "</worksheet>"},
    };
    if (!shared.isEmpty())
        entries.append(
            {QStringLiteral("xl/sharedStrings.xml"),
             "<?xml version=\"1.0\" encoding=\"UTF-8\"?><sst " + ns + ">" + shared + "</sst>"});
    return writeZip(path, entries);
}

// A row of inline text cells, from column A on: <row r="N"><c r="A1" t="inlineStr">...
inline QByteArray inlineRow(int row, const QStringList& texts)
{
    QByteArray out = "<row r=\"" + QByteArray::number(row) + "\">";
    for (int c = 0; c < texts.size(); ++c) {
        if (texts.at(c).isEmpty())
            continue;
        out += "<c r=\"" + columnLetter(c).toLatin1() + QByteArray::number(row) +
               "\" t=\"inlineStr\"><is><t>" + texts.at(c).toHtmlEscaped().toUtf8() +
               "</t></is></c>";
    }
    return out + "</row>";
}

// The cells of a row as "K:text" with K one of E T N D F (empty, text, number, date, fault).
inline QStringList cellTexts(const TableRow& row)
{
    QStringList out;
    for (const TableCell& cell : row.cells)
        out.append(QString(QChar(u"ETNDF"[int(cell.kind)])) + u':' + cell.text);
    while (!out.isEmpty() && out.last() == u"E:")
        out.removeLast();
    return out;
}

} // namespace veritan::test
