#include "repodesk/window/display_batch.h"

#include "common/output_view/output_view.h"
#include "common/widgets/captions.h"

namespace repodesk {

void DisplayBatch::addLine(const QString& line)
{
    if (lines_.empty())
        lines_.emplace_back();
    lines_.back() += line;
    lines_.back() += QLatin1Char('\n');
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
        lines_.clear();
        replace_ = true;
    }
    lines_.insert(lines_.end(), std::make_move_iterator(later.lines_.begin()),
                  std::make_move_iterator(later.lines_.end()));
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
    for (const QString& lines : lines_)
        memo->appendLines(lines);
    *this = {};
}

} // namespace repodesk
