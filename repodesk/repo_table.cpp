// The repository table: order, empty marks, check boxes, clicks.
#include "repodesk/Unit1.h"
#include "ui_Unit1.h"

namespace repodesk {

void TForm1::SelectAllClick() {}
void TForm1::ListView1Click() {}
std::vector<RepoRecord> TForm1::checkedRecords() const { return {}; }

}  // namespace repodesk
