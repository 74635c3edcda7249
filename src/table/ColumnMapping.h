// Which column of a table fills which field of a record, or which value every row gets for a
// field the table lacks; the guess from the heading row, and the small file that keeps a
// mapping for the next table of the same kind.
#pragma once

#include "register/DocumentRecord.h"
#include "table/TableData.h"

#include <QString>
#include <QStringList>

#include <array>

namespace veritan {

struct FieldSource
{
    int column = -1;  // the table column, -1 when none
    QString constant; // the value of every row when no column fills the field
};

struct ColumnMapping
{
    std::array<FieldSource, FieldCount> fields;

    // Whether the field gets anything, a column or a value.
    bool isSet(int field) const
    {
        return fields[size_t(field)].column >= 0 || !fields[size_t(field)].constant.isEmpty();
    }
};

// The name of a field as the record editor and the mapping show it: "Фамилия".
QString fieldTitle(int field);

struct TableHeading
{
    qsizetype rowIndex = -1; // in Table::rows; -1 when the sheet has no heading row
    QStringList texts;       // per column
};

// The heading row: the first of the sheet's first rows in which at least two cells name a
// field, or the first row that holds only texts when the table is a single-column one.
TableHeading findHeading(const Table& table);
// The field a heading names ("Фамилия", "ФАМИЛИЯ", "Рег. номер", "Дата выдачи диплома"), or -1.
int guessField(const QString& heading);
ColumnMapping guessMapping(const TableHeading& heading);

// The mapping file: Windows-1251 text, CR LF, a first line "<Соответствие столбцов таблицы>",
// then one line per field that gets something, "FIELD<TAB>столбец<TAB>HEADING" or
// "FIELD<TAB>значение<TAB>VALUE", FIELD being the field's title. Columns are kept by their
// headings, so a table with its columns in another order maps alike.
QByteArray mappingFileContent(const ColumnMapping& mapping, const TableHeading& heading);

struct MappingFile
{
    // Per field: the heading of its column, or empty.
    std::array<QString, FieldCount> headings;
    std::array<QString, FieldCount> constants;
    QString error; // names the file and the line
    bool ok() const { return error.isEmpty(); }
};
MappingFile readMappingFile(const QString& path);
// The mapping of a file applied to a table's heading; error names a heading the table lacks.
ColumnMapping applyMappingFile(const MappingFile& file, const TableHeading& heading,
                               QString* error);

} // namespace veritan
