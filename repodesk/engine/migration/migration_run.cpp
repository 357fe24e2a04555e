#include "repodesk/engine/migration/migration_run.h"

#include "repodesk/engine/accounts/kinds.h"
#include "repodesk/engine/http/answer_text.h"
#include "repodesk/engine/migration/clone_address.h"
#include "repodesk/engine/run/deletion_run.h"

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

// A failed git copy leaves the repository it was made for, empty or half pushed, and the next
// run would meet its name as taken: it is deleted again. What became of it, to follow the
// copy's failure.
QString removeCopyTarget(HostingService& target, const QString& name, const CreationResult& creation)
{
    const DeletionResult removal = target.remove(name, QString());
    const QString where = shownLine(creation.newAddress.isEmpty() ? removal.address : creation.newAddress);
    if (deletionSucceeded(removal))
        return QStringLiteral("; the repository made for the copy, %1, was deleted again").arg(where);
    const QString why = removal.outcome.answered()
                            ? QStringLiteral("delete refused: ") + refusalOf(removal.outcome.answer)
                            : QStringLiteral("delete failed: ") + removal.outcome.failureLine;
    return QStringLiteral("; the repository made for the copy is left at %1 (%2)").arg(where, why);
}

} // namespace

int attemptMigration(const MigrationJob& job, const QString& name, const QString& cloneUrl, const QString& description,
                     ServiceClients& clients, RunContext& run, MigrationView& view, QString* failure)
{
    const Account& target = job.target;
    const Account& source = job.source;
    if (target.kind != HostKind::github && source.label == target.label) {
        const QString sameServer = QStringLiteral("Migrating between same gitea server is not allowed");
        view.sameServerRefused(sameServer);
        return failed(sameServer, failure);
    }
    // The target service fetches from the address with the source token: refused ones go nowhere.
    const QString refusal = cloneAddressRefusal(cloneUrl, source.url);
    if (!refusal.isEmpty())
        return failed(refusal, failure);

    const std::unique_ptr<HostingService> service = makeService(target, clients);
    // A github copy describes itself as its source does, not as the description box says.
    const NewRepository repository{name, description, job.isPrivate};
    const ImportResult result = service->importFrom({cloneUrl, source.id, source.pat}, repository);
    view.imported(target, name, result);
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
        view.gitCopyStarting(name, cloneUrl, targetClone);
        const GitCopyResult copy = copyWithGit(from, to, run.gitStop());
        view.gitCopied(copy);
        if (copy.exitCode == 0)
            return 0;
        // git that never ran (a refused address, no folder for the mirror) says why in its first line.
        const QString why = copy.exitCode == -1
                                ? shownLine(copy.output.section(QLatin1Char('\n'), 0, 0))
                                : QStringLiteral("git copy failed with exit code %1").arg(copy.exitCode);
        return failed(why + removeCopyTarget(*service, name, *result.creation), failure);
    }
    return outcomeOf(result.outcome.answer, answerText(result.outcome.answer.body), failure);
}

MigrationOutcome migrateItem(const MigrationJob& job, const MigrationItem& item, ServiceClients& clients,
                             RunContext& run, MigrationView& view)
{
    MigrationOutcome result;
    QString name = item.name;
    if (job.prefixed)
        name = job.kindWord + QLatin1Char('-') + name;
    result.outcome = attemptMigration(job, name, item.cloneUrl, item.description, clients, run, view, &result.failure);
    // The retry is a request of its own: a stop asked for meanwhile leaves it unsent.
    if (result.outcome < 0 && !run.stopRequested()) {
        name = job.kindWord + name;
        result.failure.clear();
        result.outcome =
            attemptMigration(job, name, item.cloneUrl, item.description, clients, run, view, &result.failure);
        if (result.outcome == 0)
            result.renamed = name;
    }
    result.name = name;
    // A name still taken after the retry (or a retry left unsent) counts as failed.
    if (result.outcome < 0)
        result.outcome = 1;
    return result;
}

BatchEnd migrateEach(const MigrationJob& job, const std::vector<MigrationItem>& items, ServiceClients& clients,
                     RunContext& run, MigrationView& view)
{
    QStringList names;
    for (const MigrationItem& item : items)
        names << item.name;
    const BatchEnd end = runBatch(run, QStringLiteral("migrating"), names, [&](int index) {
        const MigrationItem& item = items[std::size_t(index)];
        const MigrationOutcome outcome = migrateItem(job, item, clients, run, view);
        view.migrated(item, outcome);
        return outcome.outcome == 0;
    });
    QStringList notSent;
    for (int i = end.done; i < end.queued; ++i)
        notSent << QStringLiteral("not migrated, cancelled: ") + shownLine(items[std::size_t(i)].cloneUrl);
    view.ended(notSent, QStringLiteral("migrated %1 of %2").arg(end.succeeded).arg(end.queued));
    return end;
}

} // namespace repodesk
