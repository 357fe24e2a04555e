#include "repodesk/window/cut_text_tips.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QHelpEvent>
#include <QPainter>
#include <QStaticText>
#include <QStyle>
#include <QToolTip>

namespace repodesk {

namespace {

// Characters a tip shows on one line; longer texts wrap.
constexpr qsizetype kOneLine = 100;
// Cut texts kept: a few screens of cells; past it the store starts again.
constexpr qsizetype kCutTextsKept = 4096;

} // namespace

void CutTextTips::paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    QStyleOptionViewItem cell = option;
    initStyleOption(&cell, index);
    const QWidget* widget = cell.widget;
    const QStyle* style = widget ? widget->style() : QApplication::style();
    const QString text = cell.text;
    // Without its text the style lays nothing out: the panel, the check box and the focus.
    cell.text.clear();
    style->drawControl(QStyle::CE_ItemViewItem, &cell, painter, widget);
    if (text.isEmpty())
        return;

    // As the style draws a cell's text: its margins, colour, font and alignment.
    const int margin = style->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, widget) + 1;
    const QRect area =
        style->subElementRect(QStyle::SE_ItemViewItemText, &cell, widget).adjusted(margin, 0, -margin, 0);
    QPalette::ColorGroup group = cell.state & QStyle::State_Enabled ? QPalette::Normal : QPalette::Disabled;
    if (group == QPalette::Normal && !(cell.state & QStyle::State_Active))
        group = QPalette::Inactive;
    painter->save();
    painter->setPen(
        cell.palette.color(group, cell.state & QStyle::State_Selected ? QPalette::HighlightedText : QPalette::Text));
    painter->setFont(cell.font);
    const QStaticText& line = cut(cell, text, area.width());
    const QSizeF size = line.size();
    const Qt::Alignment alignment = QStyle::visualAlignment(cell.direction, cell.displayAlignment);
    qreal x = area.left();
    if (alignment & Qt::AlignRight)
        x = area.right() + 1 - size.width();
    else if (alignment & Qt::AlignHCenter)
        x = area.left() + (area.width() - size.width()) / 2;
    qreal y = area.top() + (area.height() - size.height()) / 2;
    if (alignment & Qt::AlignTop)
        y = area.top();
    else if (alignment & Qt::AlignBottom)
        y = area.bottom() + 1 - size.height();
    painter->drawStaticText(QPointF(x, y), line);
    painter->restore();
}

const QStaticText& CutTextTips::cut(const QStyleOptionViewItem& option, const QString& text, int width) const
{
    QString key = text;
    key += QChar(0);
    key += QString::number(width);
    key += QChar(0);
    key += option.font.key();
    const auto kept = cut_.constFind(key);
    if (kept != cut_.constEnd())
        return *kept;
    if (cut_.size() >= kCutTextsKept)
        cut_.clear();
    QStaticText line(QFontMetrics(option.font).elidedText(text, option.textElideMode, width));
    line.setTextFormat(Qt::PlainText);
    line.prepare(QTransform(), option.font);
    return *cut_.insert(key, line);
}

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
