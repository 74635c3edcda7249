/*
 * Writes the document list as a table by handing writeTable a source of rows that reads the stored
 * records directly. For each row ListSheet goes through the display order to a record, splits it,
 * takes the text of each chosen column from RecordCells and converts it to UTF-8 with a byte
 * table. It keeps references to the records, cells and columns, so these must outlive it.
 */
#include "app/ListTableExport.h"

#include "io/Cp1251.h"
#include "io/DateText.h"
#include "list/ListColumns.h"
#include "list/RecordCells.h"
#include "table/TableWriter.h"

#include <QDir>

#include <array>

namespace veritan {
namespace {

// The UTF-8 bytes of each Windows-1251 byte, looked up instead of decoded cell by cell.
struct Utf8OfCp1251
{
    std::array<std::array<char, 4>, 256> bytes{}; // the bytes, then their count in [3]
    Utf8OfCp1251()
    {
        for (int b = 0; b < 256; ++b) {
            const char c = char(b);
            const QByteArray utf8 = cp1251::decode(QByteArrayView(&c, 1)).toUtf8();
            // Three bytes are enough, as the characters of Windows-1251 lie in the basic plane,
            // where UTF-8 takes at most three.
            for (qsizetype i = 0; i < utf8.size() && i < 3; ++i)
                bytes[size_t(b)][size_t(i)] = utf8.at(i);
            bytes[size_t(b)][3] = char(std::min<qsizetype>(utf8.size(), 3));
        }
    }
    // Copies three bytes for each character without a branch, then advances by the real count, so
    // the next character overwrites the surplus and truncate cuts the last of it. A Cyrillic
    // letter and a digit reserve 6 bytes and keep 2 + 1 = 3.
    void assign(QByteArray& out, QByteArrayView text) const
    {
        out.resize(text.size() * 3);
        char* p = out.data();
        for (const char c : text) {
            const auto& u = bytes[uchar(c)];
            p[0] = u[0];
            p[1] = u[1];
            p[2] = u[2];
            p += u[3];
        }
        out.truncate(p - out.constData());
    }
};

class ListSheet final : public SheetSource
{
public:
    ListSheet(const QList<QByteArray>& records, std::span<const quint32> order,
              const RecordCells& cells, const std::vector<int>& columns)
        : m_records(records), m_order(order), m_cells(cells), m_columns(columns),
          m_texts(columns.size())
    {
    }

    QStringList headings() const override
    {
        QStringList out;
        for (const int c : m_columns)
            out.append(columnCaption(c));
        return out;
    }
    qsizetype rowCount() const override { return qsizetype(m_order.size()); }
    // The copy refers to the same records but has its own m_texts, so filling a row in one sheet
    // leaves the other's buffers alone.
    std::unique_ptr<SheetSource> copy() const override
    {
        return std::make_unique<ListSheet>(m_records, m_order, m_cells, m_columns);
    }
    void cells(qsizetype row, std::vector<OutCell>& out) override
    {
        // Built on the first row and shared by all sheets, as the table depends on no record.
        static const Utf8OfCp1251 utf8;
        const RecordFieldViews fields = splitRecordViews(m_records.at(m_order[size_t(row)]));
        out.resize(m_columns.size());
        for (size_t i = 0; i < m_columns.size(); ++i) {
            const int column = m_columns[i];
            const QByteArrayView cell = m_cells.cell(fields, column);
            // Other columns get a null date, which also clears one left in a reused out.
            out[i].date = column == IssueDate ? parseDateText(cell) : QDate();
            // Each column has its own buffer because the cells of a row are handed out together;
            // the next row refills it.
            utf8.assign(m_texts[i], cell);
            out[i].utf8 = m_texts[i];
        }
    }

private:
    const QList<QByteArray>& m_records;
    std::span<const quint32> m_order;
    const RecordCells& m_cells;
    const std::vector<int>& m_columns;
    std::vector<QByteArray> m_texts;
};

} // namespace

QString exportListTable(const QString& path, const QList<QByteArray>& records,
                        std::span<const quint32> order, const RecordCells& cells,
                        const std::vector<int>& columns, const OutputMode& mode,
                        GeneratedFile::Durability durability)
{
    ListSheet sheet(records, order, cells, columns);
    return writeTable(path, QStringLiteral("Реестр"), sheet, mode, durability);
}

QString exportTableDoneMessage(const QString& path, qsizetype rows)
{
    return QStringLiteral("Сформирован файл ") + QDir::toNativeSeparators(path) +
           QStringLiteral(" (строк: ") + QString::number(rows) + u')';
}

} // namespace veritan
