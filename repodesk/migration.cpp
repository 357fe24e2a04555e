// Migrating the checked repositories to a gitea or github target account.
#include "common/captions.h"
#include "repodesk/Unit1.h"
#include "repodesk/answer_text.h"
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

// -1: the name is taken (rename and retry); 0: migrated; 1: failed, with why in failure.
// Only a success status means migrated: a successful migration whose answer happens to
// hold "same" (in a description, say) must not be repeated under a second name, and an
// error answer that does not say "message" is still an error.
int outcomeOf(const HttpResponse& answer, const QString& text, QString* failure)
{
    if (answer.status >= 200 && answer.status < 300)
        return 0;
    if (failure)
        *failure = refusalOf(answer);
    return text.contains(QLatin1String("same")) ? -1 : 1;
}

// Says so when failure is given; the attempt then counts as failed.
int failed(const QString& why, QString* failure)
{
    if (failure)
        *failure = why;
    return 1;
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

    if (!rowsBelongToCurrentAccount())
        return;

    std::deque<MigrationItem> queue;
    for (const RepoRecord& row : checked) {
        queue.push_back({row.name, row.clone_url, row.description});
        ui->Memo2->appendPlainText(QStringLiteral("path : ") + shownLine(row.name) + QStringLiteral(" url : ") +
                                   shownLine(row.clone_url));
    }
    const int queued = static_cast<int>(queue.size());
    int migrated = 0;
    while (!queue.empty()) {
        const MigrationItem item = queue.front();
        queue.pop_front();
        QString name = item.name;
        if (ui->cprefix->isChecked())
            name = currentKind_ + QLatin1Char('-') + name;
        QString failure;
        int outcome = migrateRepository(name, item.cloneUrl, item.description, &failure);
        if (outcome < 0) {
            name = currentKind_ + name;
            failure.clear();
            outcome = migrateRepository(name, item.cloneUrl, item.description, &failure);
            if (outcome == 0)
                ui->Memo2->appendPlainText(QStringLiteral("path is renamed to: ") + shownLine(name));
        }
        // One line for every copy that was not made, whatever stopped it; a name still
        // taken after the retry included.
        if (outcome == 0)
            ++migrated;
        else
            ui->Memo2->appendPlainText(QStringLiteral("migrate failed for ") + shownLine(item.cloneUrl) +
                                       QStringLiteral(": ") + failure);
        ui->Memo2->appendPlainText(QStringLiteral("migrate cycle finished for ") + shownLine(item.cloneUrl));
    }
    ui->Memo2->appendPlainText(QStringLiteral("migrated %1 of %2").arg(migrated).arg(queued));
}

int TForm1::migrateRepository(const QString& name, const QString& cloneUrl, const QString& description,
                              QString* failure)
{
    if (currentTarget_ < 0 || currentTarget_ >= targets_.size()) {
        prompts_.message(this, kNoTarget);
        return failed(kNoTarget, failure);
    }
    const QString targetLabel = targets_.labels.at(currentTarget_);
    const bool github = targetLabel.contains(QLatin1String("github"));
    if (!github && accounts_.labels.value(currentAccount_) == targetLabel) {
        const QString sameServer = QStringLiteral("Migrating between same gitea server is not allowed");
        prompts_.message(this, sameServer);
        return failed(sameServer, failure);
    }
    // The target service fetches from the address with the source token: refused ones go nowhere.
    const QString refusal = cloneAddressRefusal(cloneUrl, accounts_.urls.value(currentAccount_));
    if (!refusal.isEmpty())
        return failed(refusal, failure);
    if (github)
        return importToGithub(name, cloneUrl, description, failure);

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
        shownLine(giteaMigrationBody({source.user, masked(source.password)}, cloneUrl, name, description, owner)));

    http.addCustomHeader(QStringLiteral("accept: application/json"));
    http.setContentType(QStringLiteral("application/json"));
    // After a transport failure there is no answer: empty text, status 0. Whether the
    // service migrated is unknown, so the attempt counts as failed.
    HttpResponse answer;
    QString cutOff;
    try {
        // gitea answers only once its clone is done: no stall rule, a long overall limit.
        answer = http.post(address, body.toUtf8(), migrationLimits_);
    } catch (const HttpTransportError& error) {
        cutOff = transportFailureLine(error);
        ui->Memo1->appendPlainText(cutOff);
    }
    const QString text = answerText(answer.body);
    ui->Memo1->appendPlainText(shownText(text));
    common::setCaption(ui->Label5, QString::number(answer.status));
    http.disconnect();
    return cutOff.isEmpty() ? outcomeOf(answer, text, failure) : failed(cutOff, failure);
}

int TForm1::importToGithub(const QString& name, const QString& cloneUrl, const QString& description, QString* failure)
{
    const QString targetUrl = targets_.urls.at(currentTarget_);
    const QString targetPat = targets_.pats.at(currentTarget_);
    ui->LabeledEdit1->setText(name);
    // The copy describes itself as its source does, not as the description box says.
    GithubCreation creation{description, {}, {}};
    if (!createGithubRepo(targetUrl, targetPat, &creation)) {
        if (failure)
            *failure = creation.failure;
        return -1;
    }
    const QString targetClone = creation.cloneAddress;

    HttpClient& http = idHttp1_;
    http.clearCustomHeaders();
    http.addCustomHeader(QStringLiteral("Content-Type: application/json"));
    http.addCustomHeader(QStringLiteral("Authorization: token ") + targetPat);

    const QString address = targetUrl + QStringLiteral("/repos/") + targets_.ids.at(currentTarget_) + QLatin1Char('/') +
                            percentEncodedSegment(name) + QStringLiteral("/import");
    const SourceCredentials source{accounts_.ids.value(currentAccount_), accounts_.pats.value(currentAccount_)};
    const QString body = githubImportBody(source, cloneUrl);
    ui->Memo1->appendPlainText(address);
    ui->Memo1->appendPlainText(shownLine(githubImportBody({source.user, masked(source.password)}, cloneUrl)));

    http.addCustomHeader(QStringLiteral("accept: application/json"));
    http.setContentType(QStringLiteral("application/json"));
    HttpResponse answer;
    QString cutOff;
    try {
        answer = http.put(address, body.toUtf8());
    } catch (const HttpTransportError& error) {
        cutOff = transportFailureLine(error);
        ui->Memo1->appendPlainText(cutOff);
    }
    const QString text = answerText(answer.body);
    ui->Memo1->appendPlainText(shownText(text));
    http.disconnect();
    if (!cutOff.isEmpty())
        return failed(cutOff, failure);
    // github retired the import API (404, or 410 while it was being retired): copy with git instead.
    if (answer.status == 404 || answer.status == 410)
        return copyToGithubWithGit(cloneUrl, targetClone, failure) == 0 ? 0 : 1;
    return outcomeOf(answer, text, failure);
}

// targetClone comes from the creation answer; copyWithGit refuses it when empty or unsafe.
int TForm1::copyToGithubWithGit(const QString& cloneUrl, const QString& targetClone, QString* failure)
{
    const QString sourceId = accounts_.ids.value(currentAccount_);
    const bool bitbucket =
        kindWord(accounts_.labels.value(currentAccount_), kRequestOrder) == QLatin1String("bitbucket");
    const GitRemote source{cloneUrl, bitbucket ? splitBitbucketId(sourceId).user : sourceId,
                           accounts_.pats.value(currentAccount_), accounts_.urls.value(currentAccount_)};
    const GitRemote target{targetClone, targets_.ids.at(currentTarget_), targets_.pats.at(currentTarget_),
                           targets_.urls.at(currentTarget_)};

    ui->Memo2->appendPlainText(QStringLiteral("git copy started: ") + shownLine(cloneUrl) + QStringLiteral(" to ") +
                               shownLine(targetClone));
    const GitCopyResult copy = copyWithGit(source, target);
    if (!copy.output.isEmpty())
        ui->Memo1->appendPlainText(shownText(copy.output));
    ui->Memo2->appendPlainText(QStringLiteral("git copy finished with exit code ") + QString::number(copy.exitCode));
    // git that never ran (a refused address, no folder for the mirror) says why in its first line.
    if (copy.exitCode != 0 && failure)
        *failure = copy.exitCode == -1 ? shownLine(copy.output.section(QLatin1Char('\n'), 0, 0))
                                       : QStringLiteral("git copy failed with exit code %1").arg(copy.exitCode);
    return copy.exitCode;
}

} // namespace repodesk
