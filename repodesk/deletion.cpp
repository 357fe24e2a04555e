// Deleting the checked repositories of the current account.
#include "common/captions.h"
#include "repodesk/Unit1.h"
#include "repodesk/answer_text.h"
#include "repodesk/key_chord.h"
#include "repodesk/prompts.h"
#include "ui_Unit1.h"

#include <deque>

namespace repodesk {

void TForm1::DeleteClick()
{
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
    std::deque<Queued> queue;
    for (const RepoRecord& row : checkedRecords()) {
        queue.push_back({row.name, row.path});
        ui->Memo2->appendPlainText(QStringLiteral("path : ") + shownLine(row.name) + QStringLiteral("pushed"));
    }
    const int queued = static_cast<int>(queue.size());
    int deleted = 0;
    while (!queue.empty()) {
        const Queued next = queue.front();
        QString refusal;
        if (deleteRepository(next.name, next.path, &refusal))
            ++deleted;
        else if (!refusal.isEmpty())
            ui->Memo2->appendPlainText(QStringLiteral("delete refused for ") + shownLine(next.name) +
                                       QStringLiteral(": ") + refusal);
        ui->Memo2->appendPlainText(QStringLiteral("delete cycle finished for ") + shownLine(next.name));
        queue.pop_front();
    }
    // The listing that follows replaces Memo1, where a refusal's answer stood.
    ui->Memo2->appendPlainText(QStringLiteral("deleted %1 of %2").arg(deleted).arg(queued));
    ListClick();
}

bool TForm1::deleteRepository(const QString& name, const QString& path, QString* refusal)
{
    const std::unique_ptr<HostingService> service = makeService(accounts_.at(currentAccount_), clients_);
    if (!service) {
        common::setCaption(ui->Label2, QStringLiteral("unknown kind"));
        return false;
    }
    return showDeletion(service->remove(name, path), refusal);
}

bool TForm1::showDeletion(const DeletionResult& result, QString* refusal)
{
    common::setCaption(ui->Label2, result.address);
    if (!result.outcome.answered()) {
        prompts_.message(this, result.outcome.failureClass);
        return false;
    }
    ui->Memo1->setPlainText(shownText(answerText(result.outcome.answer.body)));
    const bool deleted = result.outcome.succeeded();
    if (!deleted && refusal)
        *refusal = refusalOf(result.outcome.answer);
    return deleted;
}

} // namespace repodesk
