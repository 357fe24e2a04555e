#include "gitrun/testing/memo_lines.h"

#include "common/output_view.h"

#include <QPlainTextEdit>
#include <QTextBlock>

namespace gitrun::testing
{

QStringList memoLines(const QPlainTextEdit* memo)
{
    QStringList lines;
    if (memo->document()->isEmpty())
        return lines;
    for (QTextBlock block = memo->document()->begin(); block.isValid(); block = block.next())
        lines << block.text();
    return lines;
}

QStringList memoLines(const common::OutputView* memo)
{
    QStringList lines;
    for (int64_t index = 0; index < memo->lineCount(); ++index)
        lines << memo->lineText(index);
    return lines;
}

} // namespace gitrun::testing
