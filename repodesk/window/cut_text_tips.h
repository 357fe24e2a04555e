#pragma once
// The table's cells as the default delegate draws them, with a tooltip that shows a cell's
// whole text when its column is too narrow for it: long names, addresses and descriptions
// are cut off at the column's edge.
#include <QStyledItemDelegate>

namespace repodesk {

class CutTextTips : public QStyledItemDelegate {
    Q_OBJECT

public:
    using QStyledItemDelegate::QStyledItemDelegate;

    bool helpEvent(QHelpEvent* event, QAbstractItemView* view, const QStyleOptionViewItem& option,
                   const QModelIndex& index) override;
};

} // namespace repodesk
