// Migrating the checked repositories to a gitea or github target account.
#include "repodesk/Unit1.h"
#include "ui_Unit1.h"

namespace repodesk {

void TForm1::MigrateClick() {}
void TForm1::ComboBox2Change(int) {}
int TForm1::migrateRepository(const QString&, const QString&, const QString&) { return 0; }
int TForm1::importToGithub(const QString&, const QString&, const QString&) { return 0; }

}  // namespace repodesk
