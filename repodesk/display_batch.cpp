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
    lines_.append(line);
    added_ = true;
}

void DisplayBatch::replaceAll(const QString& text)
{
    lines_.clear();
    if (!text.isEmpty())
        lines_.append(text);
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
    const QString text = lines_.join(QLatin1Char('\n'));
    if (replace_) {
        memo->setPlainText(text);
    } else if (!lines_.isEmpty()) {
        QTextCursor end(memo->document());
        end.movePosition(QTextCursor::End);
        end.insertText(memo->document()->isEmpty() ? text : QLatin1Char('\n') + text);
    }
    // Added lines leave the view at the end of the log, as adding a line to a memo does.
    if (added_) {
        memo->moveCursor(QTextCursor::End);
        memo->ensureCursorVisible();
    }
    lines_.clear();
    captions_.clear();
    replace_ = false;
    added_ = false;
}

}  // namespace repodesk
