// Painting the lines on screen, and where on screen each character of a line stands.
#include "common/output_view/output_view.h"

#include "common/output_view/terminal_line.h"

#include <QPainter>
#include <QScrollBar>
#include <algorithm>
#include <cmath>

namespace common {

// Enough UTF-16 units of a line to reach the x coordinate `right` (relative to the text's
// start): tabs and wide characters only make units wider than the character width.
qsizetype OutputView::columnLimit(qreal right) const
{
    return static_cast<qsizetype>(std::max<qreal>(0, right) / charWidth_) + 2;
}

qreal OutputView::advance(QChar c) const
{
    if (c.unicode() >= 32 && c.unicode() < 127)
        return charWidth_;
    if (c.isLowSurrogate())
        return 0; // measured with its high surrogate
    auto found = advances_.constFind(c.unicode());
    if (found != advances_.constEnd())
        return *found;
    const qreal width = QFontMetricsF(font()).horizontalAdvance(QString(c));
    advances_.insert(c.unicode(), width);
    return width;
}

// x of the start of every unit of the text, and of its end, from the start of the line.
std::vector<qreal> OutputView::charPositions(const QString& text) const
{
    const qreal tabWidth = tabColumns * charWidth_;
    std::vector<qreal> positions;
    positions.reserve(static_cast<size_t>(text.size()) + 1);
    qreal x = 0;
    for (qsizetype i = 0; i < text.size(); ++i) {
        positions.push_back(x);
        const QChar c = text[i];
        if (c == u'\t') {
            x = (std::floor(x / tabWidth) + 1) * tabWidth;
        } else if (c.isHighSurrogate() && i + 1 < text.size() && text[i + 1].isLowSurrogate()) {
            x += QFontMetricsF(font()).horizontalAdvance(text.mid(i, 2));
        } else {
            x += advance(c);
        }
    }
    positions.push_back(x);
    return positions;
}

void OutputView::paintEvent(QPaintEvent*)
{
    QPainter painter(viewport());
    painter.setFont(font());
    const qreal widestBefore = widest_;
    const int64_t first = verticalScrollBar()->value();
    for (int row = 0; row <= visibleRows() && first + row < lineCount(); ++row)
        paintLine(painter, first + row, row * lineHeight_);
    // The scroll bar learns of wider lines as they come on screen.
    if (widest_ > widestBefore)
        QMetaObject::invokeMethod(this, &OutputView::updateScrollBars, Qt::QueuedConnection);
}

void OutputView::paintLine(QPainter& painter, int64_t index, int top)
{
    const qreal scrolled = horizontalScrollBar()->value();
    const qreal left = textMargin - scrolled;
    const qreal right = viewport()->width();
    std::string scratch;
    const std::string_view bytes = text_.line(index, scratch);
    const TerminalLine line = terminalLine(bytes, *decoder_, columnLimit(right - left));
    const std::vector<qreal> x = charPositions(line.text);
    // A line cut short is at most as wide as its bytes (tabs aside): enough to scroll to.
    widest_ = std::max(widest_, line.whole ? x.back() : std::max(x.back(), bytes.size() * charWidth_));
    auto xOf = [&](qsizetype column) { return left + x[static_cast<size_t>(std::min(column, line.text.size()))]; };

    const TextPosition selectionStart = std::min(anchor_, cursor_);
    const TextPosition selectionEnd = std::max(anchor_, cursor_);
    QRectF selected;
    if (selectionStart != selectionEnd && index >= selectionStart.line && index <= selectionEnd.line) {
        const qsizetype from = index == selectionStart.line ? selectionStart.column : 0;
        const qreal start = from > line.text.size() && !line.whole ? right : xOf(from);
        // A selected line end shows as one character's width after the text.
        const qreal lineEnd = line.whole ? xOf(line.text.size()) + charWidth_ : right;
        const qreal end = index < selectionEnd.line ? lineEnd : xOf(selectionEnd.column);
        selected = QRectF(start, top, std::max<qreal>(0, end - start), lineHeight_);
        painter.fillRect(selected, palette().brush(QPalette::Highlight));
    }

    // The text in runs between tabs, from the first unit that reaches the screen to the last.
    auto drawRuns = [&] {
        const auto firstOnScreen = std::upper_bound(x.begin(), x.end() - 1, scrolled) - x.begin();
        qsizetype runStart = std::max<qsizetype>(0, firstOnScreen - 1);
        for (qsizetype i = runStart; i <= line.text.size(); ++i) {
            const bool pastScreen = i < line.text.size() && xOf(i) >= right;
            if (i < line.text.size() && line.text[i] != u'\t' && !pastScreen)
                continue;
            if (i > runStart)
                painter.drawText(QPointF(xOf(runStart), top + ascent_), line.text.mid(runStart, i - runStart));
            if (pastScreen)
                break;
            runStart = i + 1;
        }
    };
    painter.setPen(palette().color(QPalette::Text));
    drawRuns();
    if (!selected.isEmpty()) {
        painter.save();
        painter.setClipRect(selected);
        painter.setPen(palette().color(QPalette::HighlightedText));
        drawRuns();
        painter.restore();
    }
    if (hasFocus() && index == cursor_.line)
        painter.fillRect(QRectF(std::round(xOf(cursor_.column)), top, 1, lineHeight_), palette().brush(QPalette::Text));
}

TextPosition OutputView::positionAt(const QPoint& point) const
{
    if (lineCount() == 0)
        return {};
    const int64_t index = std::clamp<int64_t>(
        verticalScrollBar()->value() + point.y() / lineHeight_ - (point.y() < 0 ? 1 : 0), 0, lineCount() - 1);
    const qreal target = point.x() - textMargin + horizontalScrollBar()->value();
    std::string scratch;
    const TerminalLine line = terminalLine(text_.line(index, scratch), *decoder_, columnLimit(target + charWidth_));
    const std::vector<qreal> x = charPositions(line.text);
    for (qsizetype column = 0; column < line.text.size(); ++column) {
        if (target < (x[column] + x[column + 1]) / 2)
            return {index, column};
    }
    return {index, line.text.size()};
}

} // namespace common
