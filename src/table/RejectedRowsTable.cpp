/*
 * Presents the rows an import refused as a sheet that writeTable can pull row by row.
 * RejectedSheet keeps only references to the table, the heading and the list, so all three must
 * outlive it; writeRejectedRows holds it just for the one call. Headings and cells must agree on
 * the layout: row number, m_columns cells, reason.
 */
#include "table/RejectedRowsTable.h"

#include "table/TableWriter.h"

namespace veritan {
namespace {

class RejectedSheet final : public SheetSource
{
public:
    RejectedSheet(const Table& table, const TableHeading& heading, const QList<RejectedRow>& rows)
        : m_table(table), m_heading(heading), m_rows(rows),
          m_columns(std::max<int>(table.columnCount(), int(heading.texts.size())))
    {
    }
    QStringList headings() const override
    {
        QStringList out{QStringLiteral("Строка таблицы")};
        for (int c = 0; c < m_columns; ++c) {
            const QString h = c < m_heading.texts.size() ? m_heading.texts.at(c) : QString();
            out.append(h.isEmpty() ? columnLetter(c) : h);
        }
        out.append(QStringLiteral("Причина"));
        return out;
    }
    qsizetype rowCount() const override { return m_rows.size(); }
    void cells(qsizetype index, std::vector<OutCell>& out) override
    {
        const RejectedRow& rejected = m_rows.at(index);
        // rowIndex is a position in table.rows, while row.number is the number in the sheet; they
        // differ once blank rows were skipped.
        const TableRow& row = m_table.rows.at(rejected.rowIndex);
        m_texts.resize(size_t(m_columns) + 2);
        // Resets every cell, so a date from the row before does not linger.
        out.assign(size_t(m_columns) + 2, OutCell{});
        m_texts[0] = QByteArray::number(row.number);
        for (int c = 0; c < m_columns; ++c) {
            const TableCell& cell = row.cell(c);
            if (cell.kind == TableCell::Kind::Date)
                out[size_t(c) + 1].date =
                    QDate::fromString(cell.text, QStringLiteral("dd.MM.yyyy"));
            // A fault's text is a message and not the cell's content, so the cell is left blank.
            m_texts[size_t(c) + 1] =
                cell.kind == TableCell::Kind::Fault ? QByteArray() : cell.text.toUtf8();
        }
        m_texts.back() = rejected.reason.toUtf8();
        // The texts are held by the member, so they outlive this call and last until the next one.
        for (size_t i = 0; i < m_texts.size(); ++i)
            out[i].utf8 = m_texts[i];
    }

private:
    const Table& m_table;
    const TableHeading& m_heading;
    const QList<RejectedRow>& m_rows;
    int m_columns;
    std::vector<QByteArray> m_texts;
};

} // namespace

QString writeRejectedRows(const QString& path, const Table& table, const TableHeading& heading,
                          const QList<RejectedRow>& rows)
{
    RejectedSheet sheet(table, heading, rows);
    // The dean's rows are as private as the table they came in.
    return writeTable(path, QStringLiteral("Отклонённые строки"), sheet,
                      OutputMode::asPrivateAs(table.path));
}

} // namespace veritan
