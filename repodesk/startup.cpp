// Start-up: repository name, credentials file choice, key prompt, account loading.
#include "repodesk/Unit1.h"
#include "ui_Unit1.h"

namespace repodesk {

void TForm1::startUp(const QStringList&, const QString&) {}
void TForm1::loadAccounts(const QString&, bool) {}
void TForm1::ComboBox1Change(int) {}

}  // namespace repodesk
