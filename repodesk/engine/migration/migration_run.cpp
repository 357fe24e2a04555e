#include "repodesk/engine/migration/migration_run.h"

#include "repodesk/engine/http/answer_text.h"
#include "repodesk/engine/migration/clone_address.h"

#include <QRegularExpression>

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

// gitea's rule for repository names (AlphaDashDot, at most 100).
bool giteaTakes(const QString& name)
{
    static const QRegularExpression rule(QStringLiteral("^[A-Za-z0-9_.-]{1,100}$"));
    return rule.match(name).hasMatch();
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
        return failed(copy.exitCode == -1 ? shownLine(copy.output.section(QLatin1Char('\n'), 0, 0))
                                          : QStringLiteral("git copy failed with exit code %1").arg(copy.exitCode),
                      failure);
    }
    return outcomeOf(result.outcome.answer, answerText(result.outcome.answer.body), failure);
}

MigrationOutcome migrateItem(const MigrationJob& job, const MigrationItem& item, ServiceClients& clients,
                             RunContext& run, MigrationView& view)
{
    MigrationOutcome result;
    QString name = item.name;
    if (job.target.kind != HostKind::github && !giteaTakes(name) && giteaTakes(item.path)) {
        name = item.path;
        result.namedAfterPath =
            QStringLiteral("copy of %1 named after its path: %2").arg(shownLine(item.name), shownLine(item.path));
    }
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
