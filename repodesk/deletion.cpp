// Deleting the checked repositories of the current account.
#include "repodesk/Unit1.h"
#include "ui_Unit1.h"

namespace repodesk {

void TForm1::DeleteClick() {}
void TForm1::deleteRepository(const QString&, const QString&) {}

}  // namespace repodesk
