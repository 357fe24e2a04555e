#pragma once
// What a memo shows, line by line, for the windows' tests.
#include <QStringList>

namespace common {
class OutputView;
}

namespace common::testing {

// One entry per line of the memo as shown; an empty memo gives none.
QStringList memoLines(const common::OutputView* memo);

} // namespace common::testing
