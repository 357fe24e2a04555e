// Selection, copy and find, by keys and by mouse, and keeping the cursor on screen.
#include "common/output_view/output_view.h"

#include "common/output_view/terminal_line.h"

#include <QApplication>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMenu>
#include <QScrollBar>
#include <algorithm>
#include <cmath>

namespace common {
namespace {

bool isWordCharacter(QChar c)
{
    return c.isLetterOrNumber() || c == u'_';
}

} // namespace

QString OutputView::selectedText() const
{
    const TextPosition start = std::min(anchor_, cursor_);
    const TextPosition end = std::max(anchor_, cursor_);
    QString selected;
    std::string scratch;
    for (int64_t index = start.line; index <= end.line && index < lineCount(); ++index) {
        const std::string_view bytes = text_.line(index, scratch);
        const QString cameAs = decoder_->decode(bytes);
        const bool rewritten = bytes.find('\r') != std::string_view::npos;
        const QString shown = rewritten ? terminalLine(bytes, *decoder_).text : cameAs;
        const qsizetype from = index == start.line ? std::min(start.column, shown.size()) : 0;
        const qsizetype to = index == end.line ? std::min(end.column, shown.size()) : shown.size();
        if (from == 0 && to == shown.size())
            selected += cameAs;
        else
            selected += QStringView(shown).mid(from, to - from);
        if (index < end.line) {
            // The line end as it came: a carriage return before the line feed stays.
            if (cameAs.endsWith(u'\r') && !selected.endsWith(u'\r'))
                selected += u'\r';
            selected += u'\n';
        }
    }
    return selected;
}

void OutputView::selectAll()
{
    anchor_ = {};
    cursor_ = lineCount() == 0 ? TextPosition{} : TextPosition{lineCount() - 1, wholeShownLine(lineCount() - 1).size()};
    viewport()->update();
}

void OutputView::copy() const
{
    const QString selected = selectedText();
    if (!selected.isEmpty())
        QApplication::clipboard()->setText(selected);
}

bool OutputView::find(const QString& needle)
{
    const int64_t count = lineCount();
    if (needle.isEmpty() || count == 0)
        return false;
    const TextPosition start = std::max(anchor_, cursor_);
    // One turn round the text, the start line twice: after the start, then before it.
    for (int64_t step = 0; step <= count; ++step) {
        const int64_t index = (start.line + step) % count;
        const QString shown = wholeShownLine(index);
        const qsizetype from = step == 0 ? start.column : 0;
        const qsizetype at = shown.indexOf(needle, from, Qt::CaseInsensitive);
        if (at < 0 || (step == count && at >= start.column))
            continue;
        anchor_ = {index, at};
        cursor_ = {index, at + needle.size()};
        ensureVisible(anchor_);
        ensureVisible(cursor_);
        viewport()->update();
        return true;
    }
    return false;
}

void OutputView::showFindField()
{
    if (anchor_.line == cursor_.line && anchor_.column != cursor_.column) {
        const TextPosition start = std::min(anchor_, cursor_);
        const TextPosition end = std::max(anchor_, cursor_);
        findField_->setText(wholeShownLine(start.line).mid(start.column, end.column - start.column));
    }
    placeFindField();
    findField_->show();
    findField_->raise();
    findField_->selectAll();
    findField_->setFocus();
}

void OutputView::findNext()
{
    if (findField_->text().isEmpty()) {
        showFindField();
        return;
    }
    QPalette palette = this->palette();
    if (!find(findField_->text()))
        palette.setColor(QPalette::Text, Qt::red);
    findField_->setPalette(palette);
}

void OutputView::ensureVisible(const TextPosition& position)
{
    updateScrollBars();
    QScrollBar* vertical = verticalScrollBar();
    if (position.line < vertical->value())
        vertical->setValue(static_cast<int>(position.line));
    else if (position.line >= vertical->value() + visibleRows())
        vertical->setValue(static_cast<int>(position.line - visibleRows() + 1));

    std::string scratch;
    const TerminalLine line = terminalLine(text_.line(position.line, scratch), *decoder_, position.column + 1);
    const std::vector<qreal> x = charPositions(line.text);
    const qreal at = x[static_cast<size_t>(std::min(position.column, line.text.size()))];
    widest_ = std::max(widest_, at + charWidth_);
    updateScrollBars();
    QScrollBar* horizontal = horizontalScrollBar();
    const qreal visibleWidth = viewport()->width() - 2 * textMargin;
    if (at < horizontal->value())
        horizontal->setValue(static_cast<int>(at));
    else if (at + charWidth_ > horizontal->value() + visibleWidth)
        horizontal->setValue(static_cast<int>(std::ceil(at + charWidth_ - visibleWidth)));
}

void OutputView::moveCursor(Motion motion, bool select)
{
    const int64_t count = lineCount();
    if (count == 0)
        return;
    TextPosition to = cursor_;
    auto lineLength = [&](int64_t index) { return wholeShownLine(index).size(); };
    switch (motion) {
    case Motion::CharLeft:
        if (to.column > 0)
            --to.column;
        else if (to.line > 0)
            to = {to.line - 1, lineLength(to.line - 1)};
        break;
    case Motion::CharRight:
        if (to.column < lineLength(to.line))
            ++to.column;
        else if (to.line + 1 < count)
            to = {to.line + 1, 0};
        break;
    case Motion::LineUp:
        to.line = std::max<int64_t>(0, to.line - 1);
        break;
    case Motion::LineDown:
        to.line = std::min(count - 1, to.line + 1);
        break;
    case Motion::PageUp:
        to.line = std::max<int64_t>(0, to.line - visibleRows());
        break;
    case Motion::PageDown:
        to.line = std::min(count - 1, to.line + visibleRows());
        break;
    case Motion::LineStart:
        to.column = 0;
        break;
    case Motion::LineEnd:
        to.column = lineLength(to.line);
        break;
    case Motion::TextStart:
        to = {};
        break;
    case Motion::TextEnd:
        to = {count - 1, lineLength(count - 1)};
        break;
    }
    to.line = std::min(to.line, count - 1);
    to.column = std::min(to.column, lineLength(to.line));
    cursor_ = to;
    if (!select)
        anchor_ = cursor_;
    ensureVisible(cursor_);
    viewport()->update();
}

void OutputView::keyPressEvent(QKeyEvent* event)
{
    struct KeyMotion {
        QKeySequence::StandardKey move;
        QKeySequence::StandardKey select;
        Motion motion;
    };
    static const KeyMotion motions[] = {
        {QKeySequence::MoveToPreviousChar, QKeySequence::SelectPreviousChar, Motion::CharLeft},
        {QKeySequence::MoveToNextChar, QKeySequence::SelectNextChar, Motion::CharRight},
        {QKeySequence::MoveToPreviousLine, QKeySequence::SelectPreviousLine, Motion::LineUp},
        {QKeySequence::MoveToNextLine, QKeySequence::SelectNextLine, Motion::LineDown},
        {QKeySequence::MoveToPreviousPage, QKeySequence::SelectPreviousPage, Motion::PageUp},
        {QKeySequence::MoveToNextPage, QKeySequence::SelectNextPage, Motion::PageDown},
        {QKeySequence::MoveToStartOfLine, QKeySequence::SelectStartOfLine, Motion::LineStart},
        {QKeySequence::MoveToEndOfLine, QKeySequence::SelectEndOfLine, Motion::LineEnd},
        {QKeySequence::MoveToStartOfDocument, QKeySequence::SelectStartOfDocument, Motion::TextStart},
        {QKeySequence::MoveToEndOfDocument, QKeySequence::SelectEndOfDocument, Motion::TextEnd},
    };
    if (event->matches(QKeySequence::Copy)) {
        copy();
    } else if (event->matches(QKeySequence::SelectAll)) {
        selectAll();
    } else if (event->matches(QKeySequence::Find)) {
        showFindField();
    } else if (event->matches(QKeySequence::FindNext)) {
        findNext();
    } else {
        for (const KeyMotion& keyMotion : motions) {
            if (event->matches(keyMotion.move) || event->matches(keyMotion.select)) {
                moveCursor(keyMotion.motion, event->matches(keyMotion.select));
                return;
            }
        }
        event->ignore(); // Escape and the rest belong to the window
    }
}

void OutputView::mousePressEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton) {
        QAbstractScrollArea::mousePressEvent(event);
        return;
    }
    cursor_ = positionAt(event->position().toPoint());
    if (!(event->modifiers() & Qt::ShiftModifier))
        anchor_ = cursor_;
    viewport()->update();
}

void OutputView::mouseMoveEvent(QMouseEvent* event)
{
    if (!(event->buttons() & Qt::LeftButton))
        return;
    // Dragging past the top or bottom edge scrolls a line at a time.
    const QPoint point = event->position().toPoint();
    if (point.y() < 0)
        verticalScrollBar()->setValue(verticalScrollBar()->value() - 1);
    else if (point.y() >= viewport()->height())
        verticalScrollBar()->setValue(verticalScrollBar()->value() + 1);
    cursor_ = positionAt(point);
    viewport()->update();
}

void OutputView::mouseDoubleClickEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton || lineCount() == 0)
        return;
    const TextPosition at = positionAt(event->position().toPoint());
    const QString shown = wholeShownLine(at.line);
    qsizetype begin = std::min(at.column, shown.size());
    qsizetype end = begin;
    while (begin > 0 && isWordCharacter(shown[begin - 1]))
        --begin;
    while (end < shown.size() && isWordCharacter(shown[end]))
        ++end;
    anchor_ = {at.line, begin};
    cursor_ = {at.line, end};
    viewport()->update();
}

void OutputView::contextMenuEvent(QContextMenuEvent* event)
{
    QMenu menu(this);
    QAction* copyAction = menu.addAction(tr("Copy"), this, &OutputView::copy);
    copyAction->setShortcut(QKeySequence::Copy);
    copyAction->setEnabled(anchor_ != cursor_);
    menu.addAction(tr("Select All"), this, &OutputView::selectAll)->setShortcut(QKeySequence::SelectAll);
    menu.addAction(tr("Find"), this, &OutputView::showFindField)->setShortcut(QKeySequence::Find);
    menu.exec(event->globalPos());
}

bool OutputView::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == findField_ && event->type() == QEvent::KeyPress) {
        auto* key = static_cast<QKeyEvent*>(event);
        if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter || key->matches(QKeySequence::FindNext)) {
            findNext();
            return true;
        }
        if (key->key() == Qt::Key_Escape) {
            findField_->hide();
            setFocus();
            return true;
        }
    }
    return QAbstractScrollArea::eventFilter(watched, event);
}

void OutputView::placeFindField()
{
    const QRect area = viewport()->geometry();
    const int width = std::min(area.width() - 8, 240);
    findField_->setGeometry(area.right() - width - 4, area.top() + 4, width, findField_->sizeHint().height());
}

} // namespace common
