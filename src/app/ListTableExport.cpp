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
    std::array<QByteArray, 256> bytes;
    Utf8OfCp1251()
    {
        for (int b = 0; b < 256; ++b) {
            const char c = char(b);
            bytes[size_t(b)] = cp1251::decode(QByteArrayView(&c, 1)).toUtf8();
        }
    }
    void append(QByteArray& out, QByteArrayView text) const
    {
        for (const char c : text) {
            if (uchar(c) < 0x80)
                out.append(c);
            else
                out.append(bytes[uchar(c)]);
        }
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
    void cells(qsizetype row, std::vector<OutCell>& out) override
    {
        static const Utf8OfCp1251 utf8;
        const RecordFieldViews fields = splitRecordViews(m_records.at(m_order[size_t(row)]));
        out.resize(m_columns.size());
        for (size_t i = 0; i < m_columns.size(); ++i) {
            const int column = m_columns[i];
            const QByteArrayView cell = m_cells.cell(fields, column);
            out[i].date = column == IssueDate ? parseDateText(cell) : QDate();
            m_texts[i].clear();
            utf8.append(m_texts[i], cell);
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
                        const std::vector<int>& columns, GeneratedFile::Durability durability)
{
    ListSheet sheet(records, order, cells, columns);
    return writeTable(path, QStringLiteral("Реестр"), sheet, durability);
}

QString exportTableDoneMessage(const QString& path, qsizetype rows)
{
    return QStringLiteral("Сформирован файл ") + QDir::toNativeSeparators(path) +
           QStringLiteral(" (строк: ") + QString::number(rows) + u')';
}

} // namespace veritan
