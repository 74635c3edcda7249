// A read-only table of texts computed when the view asks for them: the rows of the import
// dialog's preview and rejected lists cost nothing until they are shown.
#pragma once

#include <QAbstractTableModel>
#include <QStringList>

#include <functional>

namespace veritan {

class TextTableModel final : public QAbstractTableModel
{
    Q_OBJECT

public:
    using CellText = std::function<QString(int row, int column)>;

    explicit TextTableModel(QObject* parent = nullptr) : QAbstractTableModel(parent) {}

    void reset(const QStringList& headings, int rows, CellText text)
    {
        beginResetModel();
        m_headings = headings;
        m_rows = rows;
        m_text = std::move(text);
        endResetModel();
    }

    int rowCount(const QModelIndex& parent = {}) const override
    {
        return parent.isValid() ? 0 : m_rows;
    }
    int columnCount(const QModelIndex& parent = {}) const override
    {
        return parent.isValid() ? 0 : int(m_headings.size());
    }
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override
    {
        // A text cut at the column's edge (a long reason of a rejected row) reads in full on
        // hover.
        if ((role != Qt::DisplayRole && role != Qt::ToolTipRole) || !index.isValid() || !m_text)
            return {};
        return m_text(index.row(), index.column());
    }
    QVariant headerData(int section, Qt::Orientation orientation,
                        int role = Qt::DisplayRole) const override
    {
        if (role != Qt::DisplayRole)
            return {};
        if (orientation == Qt::Horizontal)
            return section < m_headings.size() ? m_headings.at(section) : QString();
        return section + 1;
    }

private:
    QStringList m_headings;
    int m_rows = 0;
    CellText m_text;
};

} // namespace veritan
