#include "repodesk/window/display_batch.h"

#include "common/output_view/output_view.h"
#include "common/widgets/captions.h"

namespace repodesk {

void DisplayBatch::addLine(const QString& line)
{
    lines_ += line;
    lines_ += QLatin1Char('\n');
}

void DisplayBatch::replaceAll(const QString& text)
{
    lines_.clear();
    if (!text.isEmpty())
        addLine(text);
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

void DisplayBatch::add(DisplayBatch&& later)
{
    if (later.replace_) {
        lines_ = std::move(later.lines_);
        replace_ = true;
    } else {
        lines_ += std::move(later.lines_);
    }
    for (auto& [label, caption] : later.captions_)
        setCaption(label, caption);
    later = {};
}

void DisplayBatch::showIn(common::OutputView* memo)
{
    for (const auto& [label, caption] : captions_)
        common::setCaption(label, caption);
    if (replace_)
        memo->clear();
    memo->appendLines(lines_);
    *this = {};
}

} // namespace repodesk
