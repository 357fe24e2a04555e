// Listing the repositories of the current account.
#include "repodesk/Unit1.h"
#include "ui_Unit1.h"

namespace repodesk {

void TForm1::ListClick() {}
void TForm1::listRepositories(const QString&, const QString&, const QString&) {}
bool TForm1::readRepository(int) { return false; }
bool TForm1::isBitbucketRepoEmpty(const QString&) { return false; }

}  // namespace repodesk
