// Creating a repository on the current account.
#include "repodesk/Unit1.h"
#include "ui_Unit1.h"

namespace repodesk {

void TForm1::CreateClick() {}
bool TForm1::createGithubRepo(const QString&, const QString&) { return false; }
bool TForm1::createGiteaRepo(const QString&) { return false; }
bool TForm1::createGitlabRepo(const QString&) { return false; }
bool TForm1::createBitbucketRepo(const QString&) { return false; }

}  // namespace repodesk
