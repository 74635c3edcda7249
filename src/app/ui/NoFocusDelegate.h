// Draws the cells of the document list without the focus rectangle: the whole focused row is
// highlighted instead.
#pragma once

#include <QStyledItemDelegate>

namespace veritan {

class NoFocusDelegate : public QStyledItemDelegate
{
    Q_OBJECT

public:
    using QStyledItemDelegate::QStyledItemDelegate;

protected:
    void initStyleOption(QStyleOptionViewItem* option, const QModelIndex& index) const override;
};

} // namespace veritan
