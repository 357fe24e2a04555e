// Migrating the checked repositories to a gitea or github target account.
#include "common/widgets/captions.h"
#include "repodesk/engine/http/answer_text.h"
#include "repodesk/engine/migration/migration_run.h"
#include "repodesk/window/Unit1.h"
#include "repodesk/window/owner_selector.h"
#include "repodesk/window/prompts.h"
#include "ui_Unit1.h"

#include <vector>

namespace repodesk {

namespace {

// Says so when failure is given; the attempt then counts as failed.
int failed(const QString& why, QString* failure)
{
    // A caller that passes null learns of the failure from the returned 1 alone.
    if (failure)
        *failure = why;
    return 1;
}

// Serves both as the text of the message box and as the failure text that migrateRepository gives
// its caller.
const QString kNoTarget = QStringLiteral("no migration target: choose a gitea or github account in the target list");

} // namespace

// The window's view of a migration that runs on a run's thread: each step shown through a
// queued call; the same-server refusal is a message box the run waits for.
class TForm1::MigrationShown : public MigrationView {
public:
    // The form and the run must outlive this view. The queued calls below capture the form or its
    // memo and copies of the values, never the view itself, because the view is a local of the
    // run's function and may be gone when a call is carried out.
    MigrationShown(TForm1& form, RunContext& run) : form_(form), run_(run) {}

    void sameServerRefused(const QString& message) override
    {
        run_.askWindow([form = &form_, message] { form->prompts_.message(form, message); });
    }
    void imported(const Account& target, const QString& name, const ImportResult& result) override
    {
        run_.toWindow([form = &form_, target, name, result] { form->showImport(target, name, result); });
    }
    void gitCopyStarting(const QString& name, const QString& cloneUrl, const QString& targetClone) override
    {
        // The log gets both addresses, while the name goes only into the progress text.
        run_.toWindow([form = &form_, cloneUrl, targetClone] { form->showGitCopyStart(cloneUrl, targetClone); });
        run_.progress(-1, -1, QStringLiteral("copying with git: ") + shownLine(name));
    }
    void gitCopied(const GitCopyResult& copy) override
    {
        run_.toWindow([form = &form_, copy] { form->showGitCopy(copy); });
    }
    void migrated(const MigrationItem& item, const MigrationOutcome& outcome) override
    {
        // The lines keep this order, and the last one is written after a failure too. A renamed
        // copy that then failed gives "path is renamed to", "migrate failed for" and "migrate
        // cycle finished for".
        run_.toWindow([memo = form_.ui->Memo2, outcome, cloneUrl = item.cloneUrl] {
            if (!outcome.namedAfterPath.isEmpty())
                memo->appendLine(outcome.namedAfterPath);
            if (!outcome.renamed.isEmpty())
                memo->appendLine(QStringLiteral("path is renamed to: ") + shownLine(outcome.renamed));
            // One line for every copy that was not made, whatever stopped it; a name still
            // taken after the retry included.
            if (outcome.outcome != 0)
                memo->appendLine(QStringLiteral("migrate failed for ") + shownLine(cloneUrl) + QStringLiteral(": ") +
                                 outcome.failure);
            memo->appendLine(QStringLiteral("migrate cycle finished for ") + shownLine(cloneUrl));
        });
    }
    void ended(const QStringList& notSent, const QString& summary) override
    {
        run_.toWindow([memo = form_.ui->Memo2, notSent, summary] {
            if (!notSent.isEmpty())
                memo->appendLine(notSent.join(QLatin1Char('\n')));
            memo->appendLine(summary);
        });
    }

private:
    TForm1& form_;
    RunContext& run_;
};

// The button follows the label's text, not the account's kind: "my-gitea" turns it on, "my-github"
// turns it off with the reason naming that label. An index outside the list gives an empty label,
// so the button goes off as well. Listing a github or gitlab account afterwards turns it on again,
// whatever the target.
void TForm1::ComboBox2Change(int index)
{
    currentTarget_ = index;
    targetOwnerSelector_->showAccount(index);
    const QString label = targets_.labels.value(index);
    setMigrateEnabled(label.contains(QLatin1String("gitea")),
                      targets_.has(index) ? QStringLiteral("the target \"%1\" is no gitea account").arg(label)
                                          : QStringLiteral("the target list names no account"));
}

// Each check that can refuse comes before the first line in Memo2, so a refused click leaves no
// "path" lines there. The records come from checkedRecords, so a checked row that the filter hides
// is not migrated.
void TForm1::MigrateClick()
{
    if (run_->isRunning())
        return;
    const std::vector<RepoRecord> checked = checkedRecords();
    if (checked.empty())
        return;
    if (!targets_.has(currentTarget_)) {
        prompts_.message(this, kNoTarget);
        return;
    }

    // Has to come before the queue is built: the job takes the selected account's credentials,
    // while the rows may come from another account's listing.
    if (!rowsBelongToCurrentAccount())
        return;

    std::vector<MigrationItem> queue;
    for (const RepoRecord& row : checked) {
        // The same four fields, in the same order, that checkOnTarget gives to holdsCopyOf; a
        // change to one place needs the other, or the "on target" column would judge by a
        // different item than Migrate sends.
        queue.push_back({row.name, row.clone_url, row.description, row.ref().addressName()});
        ui->Memo2->appendLine(QStringLiteral("path : ") + shownLine(row.name) + QStringLiteral(" url : ") +
                              shownLine(row.clone_url));
    }
    // The job is made while this lambda is created, still in the window, because migrationJob
    // reads check boxes. The run keeps its own copy of the job and the queue, so changing the
    // target, the owner or a check box meanwhile does not affect the copies under way.
    startRun([this, queue, job = migrationJob()](RunContext& run) {
        MigrationShown view(*this, run);
        migrateEach(job, queue, clients_, run, view);
        // The copies made are on the target now, unless the user stopped.
        if (!run.stopRequested())
            run.toWindow([this] { onTargetDue_ = true; });
    });
}

// The values are matched to the job's fields by position. The last two are both check box states,
// so swapping them would still compile and silently exchange the two options.
MigrationJob TForm1::migrationJob() const
{
    return {chosenAccount(currentAccount_), chosenTarget(), currentKind_, ui->cprefix->isChecked(),
            ui->CheckBox1->isChecked()};
}

// Copies one repository without startRun and returns the attempt's result to the caller, 1 when no
// target is chosen. It checks for a target only; the checks on a run going on and on whose rows
// are shown are made in MigrateClick. failure may be null when no target is chosen.
int TForm1::migrateRepository(const QString& name, const QString& cloneUrl, const QString& description,
                              QString* failure)
{
    if (!targets_.has(currentTarget_)) {
        prompts_.message(this, kNoTarget);
        return failed(kNoTarget, failure);
    }
    DirectRun run;
    MigrationShown view(*this, run);
    return attemptMigration(migrationJob(), name, cloneUrl, description, clients_, run, view, failure);
}

// An import that carries a creation is shown through showCreation first, and when that returns
// false, nothing more is written.
void TForm1::showImport(const Account& target, const QString& name, const ImportResult& result)
{
    if (result.creation) {
        ui->LabeledEdit1->setText(name);
        if (!showCreation(HostKind::github, target.url, *result.creation))
            return;
    }
    ui->Memo1->appendLine(result.address);
    ui->Memo1->appendLine(shownLine(result.shownBody));
    // Without an answer the failure line goes between the sent body and the answer's text.
    if (!result.outcome.answered())
        ui->Memo1->appendLine(result.outcome.failureLine);
    ui->Memo1->appendLine(shownText(answerText(result.outcome.answer.body)));
    // With a creation, Label5 is left as it stands after showCreation; otherwise it gets the
    // status of this request.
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
    // A git copy without output adds nothing to Memo1, but its exit code is still logged in Memo2.
    if (!copy.output.isEmpty())
        ui->Memo1->appendLine(shownText(copy.output));
    ui->Memo2->appendLine(QStringLiteral("git copy finished with exit code ") + QString::number(copy.exitCode));
}

} // namespace repodesk
