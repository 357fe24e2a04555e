#pragma once
// What a memo shows, line by line, for the windows' tests.
#include <QStringList>

class QPlainTextEdit;

namespace common
{
class OutputView;
}

namespace gitrun::testing
{

// One entry per line of the memo as shown; an empty memo gives none.
QStringList memoLines(const QPlainTextEdit* memo);
QStringList memoLines(const common::OutputView* memo);

} // namespace gitrun::testing
