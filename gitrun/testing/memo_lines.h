#pragma once
// What a memo shows, line by line, for the windows' tests.
#include <QStringList>

class QPlainTextEdit;

namespace gitrun::testing
{

// One entry per line of the memo; an empty memo gives none.
QStringList memoLines(const QPlainTextEdit* memo);

} // namespace gitrun::testing
