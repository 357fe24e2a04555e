// Deleting the checked repositories of the current account.
#include "common/widgets/captions.h"
#include "repodesk/window/Unit1.h"
#include "repodesk/engine/http/answer_text.h"
#include "repodesk/window/key_chord.h"
#include "repodesk/window/prompts.h"
#include "ui_Unit1.h"

#include <atomic>
#include <memory>
#include <vector>

namespace repodesk {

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

    struct Queued {
        QString name;
        QString path;
    };
    std::vector<Queued> queue;
    for (const RepoRecord& row : checkedRecords()) {
        queue.push_back({row.name, row.path});
        ui->Memo2->appendLine(QStringLiteral("path : ") + shownLine(row.name) + QStringLiteral("pushed"));
    }
    const int index = currentAccount_;
    const Account account = accounts_.at(index);
    startRun([this, queue, index, account](RunContext& run) {
        const std::unique_ptr<HostingService> service = makeService(account, clients_);
        const int queued = static_cast<int>(queue.size());
        int deleted = 0;
        int done = 0;
        for (; done < queued && !run.stopRequested(); ++done) {
            const Queued& next = queue[done];
            run.progress(done, queued,
                         QStringLiteral("deleting %1 of %2: %3").arg(done + 1).arg(queued).arg(shownLine(next.name)));
            QString refusal;
            if (removeOne(run, service.get(), next.name, next.path, &refusal))
                ++deleted;
            run.toWindow([this, name = next.name, refusal] {
                if (!refusal.isEmpty())
                    ui->Memo2->appendLine(QStringLiteral("delete refused for ") + shownLine(name) +
                                               QStringLiteral(": ") + refusal);
                ui->Memo2->appendLine(QStringLiteral("delete cycle finished for ") + shownLine(name));
            });
        }
        QStringList notSent;
        for (int i = done; i < queued; ++i)
            notSent << QStringLiteral("not deleted, cancelled: ") + shownLine(queue[i].name);
        run.toWindow([this, notSent, deleted, queued] {
            if (!notSent.isEmpty())
                ui->Memo2->appendLine(notSent.join(QLatin1Char('\n')));
            // The listing that follows replaces Memo1, where a refusal's answer stood.
            ui->Memo2->appendLine(QStringLiteral("deleted %1 of %2").arg(deleted).arg(queued));
        });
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
            listOn(run, index, account);
    });
}

bool TForm1::deleteRepository(const QString& name, const QString& path, QString* refusal)
{
    DirectRun run;
    const std::unique_ptr<HostingService> service = makeService(accounts_.at(currentAccount_), clients_);
    return removeOne(run, service.get(), name, path, refusal);
}

bool TForm1::removeOne(RunContext& run, HostingService* service, const QString& name, const QString& path,
                       QString* refusal)
{
    if (!service) {
        run.toWindow([this] { common::setCaption(ui->Label2, QStringLiteral("unknown kind")); });
        return false;
    }
    const DeletionResult result = service->remove(name, path);
    if (!result.outcome.answered()) {
        // A message box: the next request waits until it is closed.
        run.askWindow([this, result] { showDeletion(result); });
        return false;
    }
    run.toWindow([this, result] { showDeletion(result); });
    const bool deleted = result.outcome.succeeded();
    if (!deleted && refusal)
        *refusal = refusalOf(result.outcome.answer);
    return deleted;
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
