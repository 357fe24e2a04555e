#include "gitrun/testing/memo_lines.h"

#include "common/output_view.h"

namespace gitrun::testing
{

QStringList memoLines(const common::OutputView* memo)
{
    QStringList lines;
    for (int64_t index = 0; index < memo->lineCount(); ++index)
        lines << memo->lineText(index);
    return lines;
}

} // namespace gitrun::testing
