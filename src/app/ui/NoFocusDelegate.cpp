/*
 * Clears the focus flag after the base class has filled in the cell's options.
 */
#include "app/ui/NoFocusDelegate.h"

namespace veritan {

void NoFocusDelegate::initStyleOption(QStyleOptionViewItem* option, const QModelIndex& index) const
{
    QStyledItemDelegate::initStyleOption(option, index);
    option->state &= ~QStyle::State_HasFocus;
}

} // namespace veritan
