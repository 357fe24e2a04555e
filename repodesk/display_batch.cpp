#include "repodesk/display_batch.h"

#include "common/captions.h"

#include <QPlainTextEdit>
#include <QTextCursor>
#include <QTextDocument>

namespace repodesk {

DisplayBatch::Scope::Scope(DisplayBatch& batch, QPlainTextEdit* memo) : batch_(batch), memo_(memo) { ++batch_.depth_; }

DisplayBatch::Scope::~Scope()
{
    if (--batch_.depth_ == 0)
        batch_.show(memo_);
}

void DisplayBatch::addLine(const QString& line)
{
    if (hasLines_)
        text_ += newParagraph_ ? QChar(u'\n') : QChar(QChar::LineSeparator);
    text_ += line;
    hasLines_ = true;
    newParagraph_ = false;
    added_ = true;
}

void DisplayBatch::replaceAll(const QString& text)
{
    text_ = text;
    hasLines_ = !text.isEmpty();
    newParagraph_ = true;
    replace_ = true;
    added_ = false;
}

void DisplayBatch::setCaption(QLabel* label, const QString& text)
{
    for (auto& [pending, caption] : captions_)
        if (pending == label) {
            caption = text;
            return;
        }
    captions_.emplace_back(label, text);
}

void DisplayBatch::show(QPlainTextEdit* memo)
{
    for (const auto& [label, caption] : captions_)
        common::setCaption(label, caption);
    if (replace_) {
        memo->setPlainText(text_);
    } else if (hasLines_) {
        QTextCursor end(memo->document());
        end.movePosition(QTextCursor::End);
        end.insertText(memo->document()->isEmpty() ? text_ : QLatin1Char('\n') + text_);
    }
    // Added lines leave the view at the end of the log, as adding a line to a memo does.
    if (added_) {
        memo->moveCursor(QTextCursor::End);
        memo->ensureCursorVisible();
    }
    text_.clear();
    captions_.clear();
    replace_ = false;
    added_ = false;
    newParagraph_ = true;
    hasLines_ = false;
}

}  // namespace repodesk
