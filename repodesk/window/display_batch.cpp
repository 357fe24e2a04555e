#include "repodesk/window/display_batch.h"

#include "common/output_view/output_view.h"
#include "common/widgets/captions.h"

namespace repodesk {

DisplayBatch::Scope::Scope(DisplayBatch& batch, common::OutputView* memo) : batch_(batch), memo_(memo)
{
    ++batch_.depth_;
}

DisplayBatch::Scope::~Scope()
{
    if (--batch_.depth_ == 0)
        batch_.show(memo_);
}

void DisplayBatch::addLine(const QString& line)
{
    lines_ << line;
}

void DisplayBatch::replaceAll(const QString& text)
{
    lines_.clear();
    if (!text.isEmpty())
        lines_ << text;
    replace_ = true;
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

void DisplayBatch::show(common::OutputView* memo)
{
    for (const auto& [label, caption] : captions_)
        common::setCaption(label, caption);
    if (replace_)
        memo->clear();
    for (const QString& line : lines_)
        memo->appendLine(line);
    lines_.clear();
    captions_.clear();
    replace_ = false;
}

} // namespace repodesk
