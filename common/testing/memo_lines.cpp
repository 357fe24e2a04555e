#include "common/testing/memo_lines.h"

#include "common/output_view/output_view.h"

namespace common::testing {

QStringList memoLines(const common::OutputView* memo)
{
    QStringList lines;
    for (int64_t index = 0; index < memo->lineCount(); ++index)
        lines << memo->lineText(index);
    return lines;
}

} // namespace common::testing
