// Migrating the checked repositories to a gitea or github target account.
#include "common/captions.h"
#include "repodesk/Unit1.h"
#include "repodesk/answer_text.h"
#include "repodesk/clone_address.h"
#include "repodesk/git_copy.h"
#include "repodesk/kinds.h"
#include "repodesk/prompts.h"
#include "ui_Unit1.h"

#include <vector>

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
    setMigrateEnabled(targets_.labels.value(index).contains(QLatin1String("gitea")));
}

void TForm1::MigrateClick()
{
    struct MigrationItem {
        QString name;
        QString cloneUrl;
        QString description;
    };
    if (run_->isRunning())
        return;
    const std::vector<RepoRecord> checked = checkedRecords();
    if (checked.empty())
        return;
    if (!targets_.has(currentTarget_)) {
        prompts_.message(this, kNoTarget);
        return;
    }

    if (!rowsBelongToCurrentAccount())
        return;

    std::vector<MigrationItem> queue;
    for (const RepoRecord& row : checked) {
        queue.push_back({row.name, row.clone_url, row.description});
        ui->Memo2->appendLine(QStringLiteral("path : ") + shownLine(row.name) + QStringLiteral(" url : ") +
                                   shownLine(row.clone_url));
    }
    startRun([this, queue, job = migrationJob()](RunContext& run) {
        const int queued = static_cast<int>(queue.size());
        int migrated = 0;
        int done = 0;
        for (; done < queued && !run.stopRequested(); ++done) {
            const MigrationItem& item = queue[done];
            run.progress(done, queued,
                         QStringLiteral("migrating %1 of %2: %3").arg(done + 1).arg(queued).arg(shownLine(item.name)));
            QString name = item.name;
            if (job.prefixed)
                name = job.kindWord + QLatin1Char('-') + name;
            QString failure;
            int outcome = attemptMigration(run, job, name, item.cloneUrl, item.description, &failure);
            QString renamed;
            // The retry is a request of its own: a stop asked for meanwhile leaves it unsent.
            if (outcome < 0 && !run.stopRequested()) {
                name = job.kindWord + name;
                failure.clear();
                outcome = attemptMigration(run, job, name, item.cloneUrl, item.description, &failure);
                if (outcome == 0)
                    renamed = name;
            }
            if (outcome == 0)
                ++migrated;
            run.toWindow([this, outcome, renamed, failure, cloneUrl = item.cloneUrl] {
                if (!renamed.isEmpty())
                    ui->Memo2->appendLine(QStringLiteral("path is renamed to: ") + shownLine(renamed));
                // One line for every copy that was not made, whatever stopped it; a name still
                // taken after the retry included.
                if (outcome != 0)
                    ui->Memo2->appendLine(QStringLiteral("migrate failed for ") + shownLine(cloneUrl) +
                                               QStringLiteral(": ") + failure);
                ui->Memo2->appendLine(QStringLiteral("migrate cycle finished for ") + shownLine(cloneUrl));
            });
        }
        QStringList notSent;
        for (int i = done; i < queued; ++i)
            notSent << QStringLiteral("not migrated, cancelled: ") + shownLine(queue[i].cloneUrl);
        run.toWindow([this, notSent, migrated, queued] {
            if (!notSent.isEmpty())
                ui->Memo2->appendLine(notSent.join(QLatin1Char('\n')));
            ui->Memo2->appendLine(QStringLiteral("migrated %1 of %2").arg(migrated).arg(queued));
        });
    });
}

MigrationJob TForm1::migrationJob() const
{
    return {accounts_.at(currentAccount_), targets_.at(currentTarget_), currentKind_, ui->cprefix->isChecked(),
            ui->CheckBox1->isChecked()};
}

int TForm1::migrateRepository(const QString& name, const QString& cloneUrl, const QString& description,
                              QString* failure)
{
    if (!targets_.has(currentTarget_)) {
        prompts_.message(this, kNoTarget);
        return failed(kNoTarget, failure);
    }
    DirectRun run;
    return attemptMigration(run, migrationJob(), name, cloneUrl, description, failure);
}

int TForm1::attemptMigration(RunContext& run, const MigrationJob& job, const QString& name, const QString& cloneUrl,
                             const QString& description, QString* failure)
{
    const Account& target = job.target;
    const Account& source = job.source;
    if (target.kind != HostKind::github && source.label == target.label) {
        const QString sameServer = QStringLiteral("Migrating between same gitea server is not allowed");
        run.askWindow([this, sameServer] { prompts_.message(this, sameServer); });
        return failed(sameServer, failure);
    }
    // The target service fetches from the address with the source token: refused ones go nowhere.
    const QString refusal = cloneAddressRefusal(cloneUrl, source.url);
    if (!refusal.isEmpty())
        return failed(refusal, failure);

    const std::unique_ptr<HostingService> service = makeService(target, clients_);
    // A github copy describes itself as its source does, not as the description box says.
    const NewRepository repository{name, description, job.isPrivate};
    const ImportResult result = service->importFrom({cloneUrl, source.id, source.pat}, repository);
    run.toWindow([this, target, name, result] { showImport(target, name, result); });
    if (result.creation && !result.creation->created) {
        // The name may be taken: the caller renames and retries.
        const Outcome& creation = result.creation->outcome;
        if (failure)
            *failure = creation.answered() ? refusalOf(creation.answer) : creation.failureLine;
        return -1;
    }
    if (!result.outcome.answered())
        return failed(result.outcome.failureLine, failure);
    // github retired the import API (404, or 410 while it was being retired): copy with git instead.
    if (target.kind == HostKind::github && result.importGone()) {
        // The target's clone address comes from the creation answer; copyWithGit refuses it when empty or unsafe.
        const QString targetClone = result.creation->cloneAddress;
        const bool bitbucket = source.kind == HostKind::bitbucket;
        const GitRemote from{cloneUrl, bitbucket ? splitBitbucketId(source.id).user : source.id, source.pat,
                             source.url};
        const GitRemote to{targetClone, target.id, target.pat, target.url};
        run.toWindow([this, cloneUrl, targetClone] { showGitCopyStart(cloneUrl, targetClone); });
        run.progress(-1, -1, QStringLiteral("copying with git: ") + shownLine(name));
        const GitCopyResult copy = copyWithGit(from, to, run.gitStop());
        run.toWindow([this, copy] { showGitCopy(copy); });
        if (copy.exitCode == 0)
            return 0;
        // git that never ran (a refused address, no folder for the mirror) says why in its first line.
        return failed(copy.exitCode == -1 ? shownLine(copy.output.section(QLatin1Char('\n'), 0, 0))
                                          : QStringLiteral("git copy failed with exit code %1").arg(copy.exitCode),
                      failure);
    }
    return outcomeOf(result.outcome.answer, answerText(result.outcome.answer.body), failure);
}

void TForm1::showImport(const Account& target, const QString& name, const ImportResult& result)
{
    if (result.creation) {
        ui->LabeledEdit1->setText(name);
        if (!showCreation(HostKind::github, target.url, *result.creation))
            return;
    }
    ui->Memo1->appendLine(result.address);
    ui->Memo1->appendLine(shownLine(result.shownBody));
    if (!result.outcome.answered())
        ui->Memo1->appendLine(result.outcome.failureLine);
    ui->Memo1->appendLine(shownText(answerText(result.outcome.answer.body)));
    if (!result.creation)
        common::setCaption(ui->Label5, QString::number(result.outcome.status()));
}

void TForm1::showGitCopyStart(const QString& cloneUrl, const QString& targetClone)
{
    ui->Memo2->appendLine(QStringLiteral("git copy started: ") + shownLine(cloneUrl) + QStringLiteral(" to ") +
                               shownLine(targetClone));
}

void TForm1::showGitCopy(const GitCopyResult& copy)
{
    if (!copy.output.isEmpty())
        ui->Memo1->appendLine(shownText(copy.output));
    ui->Memo2->appendLine(QStringLiteral("git copy finished with exit code ") + QString::number(copy.exitCode));
}

} // namespace repodesk
