#pragma once
// The selectors keep their width on the form; their lists open as wide as the longest
// entry, so every account and owner can be told apart.
class QComboBox;

namespace repodesk {

void widenListToLongestItem(QComboBox* box);

} // namespace repodesk
