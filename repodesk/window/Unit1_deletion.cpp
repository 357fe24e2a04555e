// Deleting the checked repositories of the current account.
#include "common/widgets/captions.h"
#include "repodesk/engine/http/answer_text.h"
#include "repodesk/window/Unit1.h"
#include "repodesk/window/key_chord.h"
#include "repodesk/window/prompts.h"
#include "ui_Unit1.h"

#include "repodesk/engine/run/deletion_run.h"

#include <atomic>
#include <memory>
#include <vector>

namespace repodesk {

// The window's view of a deletion queue that runs on a run's thread. A transport failure's
// box holds the next request until it is closed, and offers to stop the queue there; a
// later failure of the same kind shows no box again (a server that is down fails every
// row alike), only its line in Memo2.
class TForm1::DeletionShown : public DeletionView {
public:
    DeletionShown(TForm1& form, RunContext& run) : form_(form), run_(run) {}

    void deleted(const DeletionItem& item, const DeletionResult& result, const QString& marking) override
    {
        TForm1* form = &form_;
        const Outcome& outcome = result.outcome;
        if (!outcome.answered() && !boxed_.contains(outcome.failureClass)) {
            boxed_ << outcome.failureClass;
            run_.askWindow([form, name = item.repository.name, result] {
                if (form->askToStopDeleting(name, result))
                    form->CancelClick();
            });
        } else if (!outcome.answered()) {
            run_.toWindow([form, address = result.address] { common::setCaption(form->ui->Label2, address); });
        } else {
            run_.toWindow([form, result] { form->showDeletion(result); });
        }
        const QString name = item.repository.name;
        QString line;
        if (!outcome.answered())
            line = QStringLiteral("delete failed for ") + shownLine(name) + QStringLiteral(": ") + outcome.failureLine;
        else if (!outcome.succeeded())
            line = QStringLiteral("delete refused for ") + shownLine(name) + QStringLiteral(": ") +
                   refusalOf(outcome.answer);
        run_.toWindow([form, name, line, marking] {
            if (!line.isEmpty())
                form->ui->Memo2->appendLine(line);
            if (!marking.isEmpty())
                form->ui->Memo2->appendLine(marking);
            form->ui->Memo2->appendLine(QStringLiteral("delete cycle finished for ") + shownLine(name));
        });
    }
    void alreadyMarked(const DeletionItem&, const QString& line) override
    {
        run_.toWindow([memo = form_.ui->Memo2, line] { memo->appendLine(line); });
    }
    void ended(const QStringList& notSent, const QString& summary) override
    {
        run_.toWindow([form = &form_, notSent, summary] {
            if (!notSent.isEmpty())
                form->ui->Memo2->appendLine(notSent.join(QLatin1Char('\n')));
            // The listing that follows replaces Memo1, where a refusal's answer stood.
            form->ui->Memo2->appendLine(summary);
        });
    }

private:
    TForm1& form_;
    RunContext& run_;
    QStringList boxed_; // the kinds of transport failure already shown in a box
};

void TForm1::DeleteClick()
{
    if (run_->isRunning())
        return;
    // There is no confirmation dialog: holding Ctrl and the left Alt key is the confirmation.
    const bool held = deleteChordHeld_ ? deleteChordHeld_() : deleteChordHeld();
    if (!held)
        return;

    if (!rowsBelongToCurrentAccount())
        return;

    std::vector<DeletionItem> queue;
    for (const RepoRecord& row : checkedRecords()) {
        queue.push_back({row.ref(), row.markedOn.has_value()});
        ui->Memo2->appendLine(QStringLiteral("path : ") + shownLine(row.name) + QStringLiteral("pushed"));
    }
    const int index = currentAccount_;
    const Account account = chosenAccount(index);
    startRun([this, queue, index, account, listed = accounts_.at(index)](RunContext& run) {
        const std::unique_ptr<HostingService> service = makeService(account, clients_);
        DeletionShown view(*this, run);
        deleteEach(*service, queue, run, view);
        // A cancelled deletion lists nothing more: the user asked to stop sending requests.
        if (run.stopRequested())
            return;
        // Shown before the pages are asked for; shared, as a stop ends the wait before it is shown.
        const auto known = std::make_shared<std::atomic<bool>>(false);
        run.askWindow([this, account, known] {
            *known = showListingStart(account);
            if (!*known)
                showAccountBoxes(account);
        });
        if (*known && !run.stopRequested())
            listOn(run, index, account, listed);
    });
}

bool TForm1::deleteRepository(const QString& name, const QString& path, QString* refusal)
{
    const std::unique_ptr<HostingService> service = makeService(chosenAccount(currentAccount_), clients_);
    if (!service) {
        common::setCaption(ui->Label2, QStringLiteral("unknown kind"));
        return false;
    }
    const DeletionResult result = service->remove({name, QString(), path});
    showDeletion(result);
    const bool deleted = deletionSucceeded(result);
    if (!deleted && refusal && result.outcome.answered())
        *refusal = refusalOf(result.outcome.answer);
    return deleted;
}

bool TForm1::askToStopDeleting(const QString& name, const DeletionResult& result)
{
    common::setCaption(ui->Label2, result.address);
    return prompts_.askToStop(
        this, result.outcome.failureClass,
        QStringLiteral("The deletion of \"%1\" failed: %2\n\nStop deleting? The checked rows after it are then "
                       "not sent. If you go on, a later failure of this kind shows no box, only its line in the "
                       "lower log.")
            .arg(shownLine(name), result.outcome.failureLine));
}

void TForm1::showDeletion(const DeletionResult& result)
{
    common::setCaption(ui->Label2, result.address);
    if (!result.outcome.answered()) {
        prompts_.message(this, result.outcome.failureClass);
        return;
    }
    // The answer replaces the log, as each deletion's answer always has.
    ui->Memo1->clear();
    const QString answer = shownText(answerText(result.outcome.answer.body));
    if (!answer.isEmpty())
        ui->Memo1->appendLine(answer);
}

} // namespace repodesk
