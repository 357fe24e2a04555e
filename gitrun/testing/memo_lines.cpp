#include "gitrun/testing/memo_lines.h"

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

} // namespace gitrun::testing
