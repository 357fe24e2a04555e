// The "on target" column: once the user chooses a migration target (or its owner), the target
// is listed in the background (a run: its progress in the status strip, Cancel as usual) and
// each row says whether the target already holds the name Migrate would give its copy first.
// A listing or a migration that was not cancelled asks again, once its run has ended.
#include "repodesk/engine/migration/target_holdings.h"
#include "repodesk/window/Unit1.h"
#include "repodesk/window/repo_table_model.h"
#include "ui_Unit1.h"

namespace repodesk {

void TForm1::targetChosen()
{
    onTargetWanted_ = true;
    checkOnTarget();
}

void TForm1::checkOnTarget()
{
    if (!onTargetWanted_ || !targets_.has(currentTarget_))
        return;
    // One run at a time: this one follows the run going on, which may bring rows.
    if (run_->isRunning()) {
        onTargetDue_ = true;
        return;
    }
    if (table_->rowCount() == 0)
        return;
    const Account target = chosenTarget();
    // What another target or owner holds says nothing of this one.
    table_->setOnTarget([](const RepoRecord&) { return std::nullopt; });
    startRun([this, target, job = migrationJob()](RunContext& run) {
        const std::unique_ptr<HostingService> service = makeService(target, clients_);
        auto holdings = std::make_shared<TargetHoldings>(target);
        const ListingResult result = listAccount(*service, clients_, run, [holdings](ListingRows rows) {
            for (const ListedRepository& repository : rows.repositories)
                holdings->add(repository.name, repository.owner);
        });
        QString unknown = !result.refused.isEmpty() ? result.refused
                          : !result.cut.isEmpty()   ? result.cut
                                                    : result.cancelled;
        if (result.failure && unknown.isEmpty())
            unknown = QStringLiteral("the target's listing failed");
        run.toWindow([this, holdings, job, unknown] {
            if (!unknown.isEmpty()) {
                ui->Memo1->appendLine(QStringLiteral("on target not known: ") + unknown);
                return;
            }
            table_->setOnTarget([&](const RepoRecord& record) -> std::optional<bool> {
                return holdings->holdsCopyOf(
                    job, {record.name, record.clone_url, record.description, record.ref().addressName()});
            });
        });
    });
}

} // namespace repodesk
