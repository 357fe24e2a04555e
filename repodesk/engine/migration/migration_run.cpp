#include "repodesk/engine/migration/migration_run.h"

#include "repodesk/engine/http/answer_text.h"
#include "repodesk/engine/migration/clone_address.h"
#include "repodesk/engine/migration/copy_name.h"
#include "repodesk/engine/run/deletion_run.h"
#include "repodesk/engine/run/in_flight.h"
#include "repodesk/engine/run/paced_run.h"

#include <functional>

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

// The user name git takes with the source's token. bitbucket's REST interface takes the
// account's e-mail, its git over HTTPS never does: with an API token it takes this fixed name.
QString sourceGitUser(const Account& source)
{
    return source.kind == HostKind::bitbucket ? QStringLiteral("x-bitbucket-api-token-auth") : source.id;
}

// What a migration in flight beside others shows, kept until its turn in the queue's order.
class DeferredView : public MigrationView {
public:
    void sameServerRefused(const QString& message) override
    {
        calls_.push_back([message](MigrationView& view) { view.sameServerRefused(message); });
    }
    void imported(const Account& target, const QString& name, const ImportResult& result) override
    {
        calls_.push_back([target, name, result](MigrationView& view) { view.imported(target, name, result); });
    }
    void gitCopyStarting(const QString& name, const QString& cloneUrl, const QString& targetClone) override
    {
        calls_.push_back(
            [name, cloneUrl, targetClone](MigrationView& view) { view.gitCopyStarting(name, cloneUrl, targetClone); });
    }
    void gitCopied(const GitCopyResult& copy) override
    {
        calls_.push_back([copy](MigrationView& view) { view.gitCopied(copy); });
    }
    void migrated(const MigrationItem& item, const MigrationOutcome& outcome) override
    {
        calls_.push_back([item, outcome](MigrationView& view) { view.migrated(item, outcome); });
    }
    void ended(const QStringList& notSent, const QString& summary) override
    {
        calls_.push_back([notSent, summary](MigrationView& view) { view.ended(notSent, summary); });
    }

    void showIn(MigrationView& view)
    {
        for (const auto& call : calls_)
            call(view);
        calls_.clear();
    }

private:
    std::vector<std::function<void(MigrationView&)>> calls_;
};

// A failed git copy leaves the repository it was made for, empty or half pushed, and the next
// run would meet its name as taken: it is deleted again. What became of it, to follow the
// copy's failure.
QString removeCopyTarget(HostingService& target, const QString& name, const CreationResult& creation)
{
    // Made in the target's chosen owner (an organisation) when it has one: a repository of the
    // same name of the account's own is never the one deleted.
    RepositoryRef made{name};
    if (target.account().owner)
        made.owner = target.account().owner->name;
    const DeletionResult removal = target.remove(made);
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
    const QString address = withoutUserInfo(cloneUrl);
    const QString refusal = cloneAddressRefusal(address, source.url);
    if (!refusal.isEmpty())
        return failed(refusal, failure);

    const std::unique_ptr<HostingService> service = makeService(target, clients);
    // A github copy describes itself as its source does, not as the description box says.
    const NewRepository repository{name, description, job.isPrivate};
    const QString user = sourceGitUser(source);
    const ImportResult result = service->importFrom({address, user, source.pat}, repository);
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
        const GitRemote from{address, user, source.pat, source.url};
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
    QString name = firstCopyName(job, item);
    if (namedAfterPath(job, item))
        result.namedAfterPath =
            QStringLiteral("copy of %1 named after its path: %2").arg(shownLine(item.name), shownLine(item.path));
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
    PacedRun paced(run, clients, job.target.kind);
    QStringList names;
    for (const MigrationItem& item : items)
        names << item.name;
    std::vector<MigrationOutcome> outcomes(items.size());
    BatchSteps steps;
    steps.count = int(items.size());
    steps.inFlight = migrationsInFlight(job.target.kind);
    // Beside others, what a migration shows waits for its turn.
    std::vector<DeferredView> deferred(steps.inFlight > 1 ? items.size() : 0);
    const auto viewOf = [&](int index) -> MigrationView& {
        return deferred.empty() ? view : deferred[std::size_t(index)];
    };
    steps.progressText = countedProgress(QStringLiteral("migrating"), names);
    steps.send = [&](ServiceClients& slot, int index) {
        outcomes[std::size_t(index)] = migrateItem(job, items[std::size_t(index)], slot, paced, viewOf(index));
    };
    steps.report = [&](int index) {
        if (!deferred.empty())
            deferred[std::size_t(index)].showIn(view);
        const MigrationOutcome& outcome = outcomes[std::size_t(index)];
        view.migrated(items[std::size_t(index)], outcome);
        return outcome.outcome == 0 ? ItemEnd::succeeded : ItemEnd::failed;
    };
    const BatchEnd end = runBatch(paced, clients, steps);
    QStringList notSent;
    for (const int index : end.notDone)
        notSent << QStringLiteral("not migrated, cancelled: ") + shownLine(items[std::size_t(index)].cloneUrl);
    view.ended(notSent, QStringLiteral("migrated %1 of %2").arg(end.succeeded).arg(end.queued));
    return end;
}

} // namespace repodesk
