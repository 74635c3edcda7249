// CSV tables: rows or a message naming the table, and the rows written as CSV by the table
// writer read back alike (the writer's UTF-8 with its mark and semicolons).
#include "FuzzSupport.h"

#include "table/CsvReader.h"
#include "table/TableReader.h"
#include "table/TableWriter.h"

using namespace veritan;

namespace {

class RowsSheet final : public SheetSource
{
public:
    explicit RowsSheet(const Table& table) : m_table(table), m_columns(table.columnCount()) {}
    QStringList headings() const override
    {
        QStringList out;
        for (int c = 0; c < m_columns; ++c)
            out.append(QStringLiteral("c") + QString::number(c));
        return out;
    }
    qsizetype rowCount() const override { return m_table.rows.size(); }
    void cells(qsizetype row, std::vector<OutCell>& out) override
    {
        out.assign(size_t(m_columns), OutCell{});
        m_bytes.assign(size_t(m_columns), QByteArray());
        for (int c = 0; c < m_columns; ++c) {
            m_bytes[size_t(c)] = m_table.rows.at(row).cell(c).text.toUtf8();
            out[size_t(c)].utf8 = m_bytes[size_t(c)];
        }
    }

private:
    const Table& m_table;
    int m_columns;
    std::vector<QByteArray> m_bytes;
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QString label = QStringLiteral("fuzz.csv");
    const Table table =
        parseCsv(QByteArrayView(reinterpret_cast<const char*>(data), qsizetype(size)), label);
    if (!table.ok()) {
        fuzz::check(fuzz::isOperatorMessage(table.error, label), "a message naming the table",
                    table.error);
        fuzz::check(table.rows.isEmpty(), "no rows with a message");
        return 0;
    }
    for (const TableRow& row : table.rows)
        fuzz::check(!row.isEmpty() && row.number > 0, "only rows holding something, numbered");
    if (table.rows.isEmpty() || table.columnCount() > 64)
        return 0;
    // Texts that are not valid UTF-8 or Windows-1251 come back as they were decoded; blanks and
    // empty quoted cells are kept as texts.
    const QString copy = fuzz::scratchPath(QStringLiteral("copy.csv"));
    RowsSheet sheet(table);
    const QString written = writeTable(copy, QStringLiteral("s"), sheet, OutputMode());
    fuzz::check(written.isEmpty(), "the rows are written", written);
    const Table again = readTable(copy);
    fuzz::check(again.ok() && again.rows.size() == table.rows.size() + 1,
                "a written table reads back its rows", again.error);
    for (qsizetype r = 0; r < table.rows.size(); ++r)
        for (int c = 0; c < table.columnCount(); ++c)
            fuzz::check(again.rows.at(r + 1).cell(c).text == table.rows.at(r).cell(c).text,
                        "every cell reads back alike");
    return 0;
}
