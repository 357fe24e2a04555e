// Migrating the checked repositories to a gitea or github target account.
#include "common/captions.h"
#include "repodesk/Unit1.h"
#include "repodesk/clone_address.h"
#include "repodesk/git_copy.h"
#include "repodesk/kinds.h"
#include "repodesk/prompts.h"
#include "repodesk/request_bodies.h"
#include "repodesk/request_text.h"
#include "repodesk/transport_failure.h"
#include "ui_Unit1.h"

#include <deque>

namespace repodesk {

namespace {

// -1: the name is taken (rename and retry); 0: no objection found; 1: an error answer.
// Only a refused answer can object: a successful migration whose answer happens to
// hold "same" (in a description, say) must not be repeated under a second name.
int outcomeOf(const HttpResponse& answer, const QString& text)
{
    if (answer.status >= 200 && answer.status < 300)
        return 0;
    if (text.contains(QLatin1String("same")))
        return -1;
    if (text.contains(QLatin1String("message")))
        return 1;
    return 0;
}

// Text from an answer shown in one memo line: a line break in it must not start a line of its own.
QString onOneLine(QString text)
{
    for (QChar& c : text)
        if (c.category() == QChar::Other_Control || c == QChar::LineSeparator || c == QChar::ParagraphSeparator)
            c = QLatin1Char('?');
    return text;
}

const QString kNoTarget = QStringLiteral("no migration target: choose a gitea or github account in the target list");

} // namespace

void TForm1::ComboBox2Change(int index)
{
    currentTarget_ = index;
    ui->Migrate->setEnabled(targets_.labels.value(index).contains(QLatin1String("gitea")));
}

void TForm1::MigrateClick()
{
    struct MigrationItem {
        QString name;
        QString cloneUrl;
        QString description;
    };
    const std::vector<RepoRecord> checked = checkedRecords();
    if (checked.empty())
        return;
    if (currentTarget_ < 0 || currentTarget_ >= targets_.size()) {
        prompts_.message(this, kNoTarget);
        return;
    }

    std::deque<MigrationItem> queue;
    for (const RepoRecord& row : checked) {
        queue.push_back({row.name, row.clone_url, row.description});
        ui->Memo2->appendPlainText(QStringLiteral("path : ") + row.name + QStringLiteral(" url : ") + row.clone_url);
    }
    while (!queue.empty()) {
        const MigrationItem item = queue.front();
        queue.pop_front();
        QString name = item.name;
        if (ui->cprefix->isChecked())
            name = currentKind_ + QLatin1Char('-') + name;
        if (migrateRepository(name, item.cloneUrl, item.description) < 0) {
            name = currentKind_ + name;
            if (migrateRepository(name, item.cloneUrl, item.description) == 0)
                ui->Memo2->appendPlainText(QStringLiteral("path is renamed to: ") + name);
        }
        ui->Memo2->appendPlainText(QStringLiteral("migrate cycle finished for ") + item.cloneUrl);
    }
}

int TForm1::migrateRepository(const QString& name, const QString& cloneUrl, const QString& description)
{
    if (currentTarget_ < 0 || currentTarget_ >= targets_.size()) {
        prompts_.message(this, kNoTarget);
        return 1;
    }
    const QString targetLabel = targets_.labels.at(currentTarget_);
    const bool github = targetLabel.contains(QLatin1String("github"));
    if (!github && accounts_.labels.value(currentAccount_) == targetLabel) {
        prompts_.message(this, QStringLiteral("Migrating between same gitea server is not allowed"));
        return 1;
    }
    // The target service fetches from the address with the source token: refused ones go nowhere.
    const QString refusal = cloneAddressRefusal(cloneUrl, accounts_.urls.value(currentAccount_));
    if (!refusal.isEmpty()) {
        ui->Memo2->appendPlainText(QStringLiteral("migrate failed for ") + onOneLine(cloneUrl) + QStringLiteral(": ") +
                                   refusal);
        return 1;
    }
    if (github)
        return importToGithub(name, cloneUrl, description);

    const QString targetPat = targets_.pats.at(currentTarget_);
    HttpClient& http = idHttp1_;
    http.clearCustomHeaders();
    http.addCustomHeader(QStringLiteral("Content-Type: application/json"));
    http.addCustomHeader(QStringLiteral("Authorization: token ") + targetPat);

    const QString address = targets_.urls.at(currentTarget_) + QStringLiteral("/repos/migrate");
    const SourceCredentials source{accounts_.ids.value(currentAccount_), accounts_.pats.value(currentAccount_)};
    // The new repository belongs to the target account, whoever that is.
    const QString owner = targets_.ids.at(currentTarget_);
    const QString body = giteaMigrationBody(source, cloneUrl, name, description, owner);
    ui->Memo1->appendPlainText(address);
    ui->Memo1->appendPlainText(
        giteaMigrationBody({source.user, masked(source.password)}, cloneUrl, name, description, owner));

    http.addCustomHeader(QStringLiteral("accept: application/json"));
    http.setContentType(QStringLiteral("application/json"));
    // After a transport failure there is no answer: empty text, status 0.
    HttpResponse answer;
    try {
        // gitea answers only once its clone is done: no stall rule, a long overall limit.
        answer = http.post(address, body.toUtf8(), migrationLimits_);
    } catch (const HttpTransportError& failure) {
        ui->Memo1->appendPlainText(transportFailureLine(failure));
    }
    const QString text = QString::fromUtf8(answer.body);
    ui->Memo1->appendPlainText(text);
    common::setCaption(ui->Label5, QString::number(answer.status));
    http.disconnect();
    return outcomeOf(answer, text);
}

int TForm1::importToGithub(const QString& name, const QString& cloneUrl, const QString& description)
{
    Q_UNUSED(description); // the new repository takes the window's description box, as creation does
    const QString targetUrl = targets_.urls.at(currentTarget_);
    const QString targetPat = targets_.pats.at(currentTarget_);
    ui->LabeledEdit1->setText(name);
    QString targetClone;
    if (!createGithubRepo(targetUrl, targetPat, &targetClone))
        return -1;

    HttpClient& http = idHttp1_;
    http.clearCustomHeaders();
    http.addCustomHeader(QStringLiteral("Content-Type: application/json"));
    http.addCustomHeader(QStringLiteral("Authorization: token ") + targetPat);

    const QString address = targetUrl + QStringLiteral("/repos/") + targets_.ids.at(currentTarget_) + QLatin1Char('/') +
                            percentEncodedSegment(name) + QStringLiteral("/import");
    const SourceCredentials source{accounts_.ids.value(currentAccount_), accounts_.pats.value(currentAccount_)};
    const QString body = githubImportBody(source, cloneUrl);
    ui->Memo1->appendPlainText(address);
    ui->Memo1->appendPlainText(githubImportBody({source.user, masked(source.password)}, cloneUrl));

    http.addCustomHeader(QStringLiteral("accept: application/json"));
    http.setContentType(QStringLiteral("application/json"));
    HttpResponse answer;
    try {
        answer = http.put(address, body.toUtf8());
    } catch (const HttpTransportError& failure) {
        ui->Memo1->appendPlainText(transportFailureLine(failure));
    }
    const QString text = QString::fromUtf8(answer.body);
    ui->Memo1->appendPlainText(text);
    http.disconnect();
    // github retired the import API (404, or 410 while it was being retired): copy with git instead.
    if (answer.status == 404 || answer.status == 410)
        return copyToGithubWithGit(cloneUrl, targetClone) == 0 ? 0 : 1;
    return outcomeOf(answer, text);
}

// targetClone comes from the creation answer; copyWithGit refuses it when empty or unsafe.
int TForm1::copyToGithubWithGit(const QString& cloneUrl, const QString& targetClone)
{
    const QString sourceId = accounts_.ids.value(currentAccount_);
    const bool bitbucket =
        kindWord(accounts_.labels.value(currentAccount_), kRequestOrder) == QLatin1String("bitbucket");
    const GitRemote source{cloneUrl, bitbucket ? splitBitbucketId(sourceId).user : sourceId,
                           accounts_.pats.value(currentAccount_), accounts_.urls.value(currentAccount_)};
    const GitRemote target{targetClone, targets_.ids.at(currentTarget_), targets_.pats.at(currentTarget_),
                           targets_.urls.at(currentTarget_)};

    ui->Memo2->appendPlainText(QStringLiteral("git copy started: ") + cloneUrl + QStringLiteral(" to ") + targetClone);
    const GitCopyResult copy = copyWithGit(source, target);
    if (!copy.output.isEmpty())
        ui->Memo1->appendPlainText(copy.output);
    ui->Memo2->appendPlainText(QStringLiteral("git copy finished with exit code ") + QString::number(copy.exitCode));
    return copy.exitCode;
}

} // namespace repodesk
