#include "repodesk/window/cut_text_tips.h"

#include <QAbstractItemView>
#include <QHelpEvent>
#include <QToolTip>

namespace repodesk {

namespace {

// Characters a tip shows on one line; longer texts wrap.
constexpr qsizetype kOneLine = 100;

} // namespace

bool CutTextTips::helpEvent(QHelpEvent* event, QAbstractItemView* view, const QStyleOptionViewItem& option,
                            const QModelIndex& index)
{
    if (event->type() != QEvent::ToolTip || !index.isValid())
        return QStyledItemDelegate::helpEvent(event, view, option, index);
    const QString text = index.data(Qt::DisplayRole).toString();
    // The width the cell would need for its whole text, check box and margins included.
    if (text.isEmpty() || sizeHint(option, index).width() <= option.rect.width()) {
        // A cell shown whole needs no tip; the table's own shows over its header and free room.
        QToolTip::hideText();
        event->accept();
        return true;
    }
    // The text comes from a service's answer: escaped, so no markup in it is ever read. Rich
    // text wraps, which a long description needs; a short one stays on one line.
    const QString escaped = text.toHtmlEscaped();
    const QString tip = text.size() <= kOneLine ? QStringLiteral("<nobr>") + escaped + QStringLiteral("</nobr>")
                                                : QStringLiteral("<p>") + escaped + QStringLiteral("</p>");
    QToolTip::showText(event->globalPos(), tip, view->viewport(), option.rect);
    return true;
}

} // namespace repodesk
