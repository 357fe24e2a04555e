#pragma once
// The table's cells as the default delegate draws them, with a tooltip that shows a cell's
// whole text when its column is too narrow for it: long names, addresses and descriptions
// are cut off at the column's edge.
//
// The style lays a cell's text out two or three times a paint (its size, its place, then
// cut to fit), which made a paint of the table take over 10 ms; the style still draws the
// cell's panel, check box and focus, and the cut text is drawn here, kept per text and width
// for the next paint.
#include <QHash>
#include <QStaticText>
#include <QStyledItemDelegate>

namespace repodesk {

class CutTextTips : public QStyledItemDelegate {
    Q_OBJECT

public:
    using QStyledItemDelegate::QStyledItemDelegate;

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    bool helpEvent(QHelpEvent* event, QAbstractItemView* view, const QStyleOptionViewItem& option,
                   const QModelIndex& index) override;

private:
    // The text as it fits the width, laid out once.
    const QStaticText& cut(const QStyleOptionViewItem& option, const QString& text, int width) const;

    mutable QHash<QString, QStaticText> cut_; // text, width and font -> the text as it fits
};

} // namespace repodesk
