// The "on target" column: once the user chooses a migration target, the target is listed in
// the background (a run: its progress in the status strip, Cancel as usual) and each row
// says whether the target already holds the name Migrate would give its copy first.
#include "repodesk/engine/migration/target_holdings.h"
#include "repodesk/window/Unit1.h"
#include "repodesk/window/repo_table_model.h"
#include "ui_Unit1.h"

namespace repodesk {

void TForm1::checkOnTarget()
{
    if (run_->isRunning() || !targets_.has(currentTarget_) || table_->rowCount() == 0)
        return;
    const Account target = targets_.at(currentTarget_);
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
                table_->setOnTarget([](const RepoRecord&) { return std::nullopt; });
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
