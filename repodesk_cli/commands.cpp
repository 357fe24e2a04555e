#include "repodesk_cli/commands.h"

#include "repodesk/engine/accounts/kinds.h"
#include "repodesk/engine/http/answer_text.h"
#include "repodesk/engine/listing/listing_run.h"
#include "repodesk/engine/migration/migration_run.h"
#include "repodesk/engine/migration/target_holdings.h"
#include "repodesk/engine/run/creation_run.h"
#include "repodesk/engine/run/deletion_run.h"
#include "repodesk_cli/credentials_session.h"
#include "repodesk_cli/interruption.h"
#include "repodesk_cli/listing_output.h"
#include "repodesk_cli/owner_commands.h"
#include "repodesk_cli/terminal.h"
#include "repodesk_cli/terminal_run.h"

#include <algorithm>
#include <cstdio>
#include <functional>
#include <iterator>
#include <unistd.h>

namespace repodesk::cli {

namespace {

void write(std::FILE* stream, const QByteArray& bytes)
{
    std::fwrite(bytes.constData(), 1, std::size_t(bytes.size()), stream);
}

void print(std::FILE* stream, const QString& text)
{
    write(stream, text.toUtf8());
}

void printLine(std::FILE* stream, const QString& line)
{
    print(stream, line + QLatin1Char('\n'));
}

bool showsProgress(const Options& options)
{
    return !options.quiet && isTerminal(STDERR_FILENO);
}

std::unique_ptr<HostingService> serviceOf(const Account& account, ServiceClients& clients)
{
    std::unique_ptr<HostingService> service = makeService(account, clients);
    if (!service)
        throw UsageError("the label \"" + account.label.toStdString() +
                         "\" names no kind of service (github, gitlab, gitea, bitbucket)");
    return service;
}

struct Listing {
    Listing() = default;
    // repositories point into pages: a copy would point into the original's.
    Listing(const Listing&) = delete;
    Listing& operator=(const Listing&) = delete;
    Listing(Listing&&) = default;

    std::vector<std::vector<ListedRepository>> pages;  // as they arrived: kept where they are
    std::vector<const ListedRepository*> repositories; // the pages' repositories in the table's order
    bool whole = true;                                 // every page was read; else said on standard error
};

// Lists the account, handing over each page's repositories as they arrive; false when the
// listing was refused, cut or failed, which is said on standard error.
bool listEach(HostingService& service, ServiceClients& clients, const Options& options,
              const std::function<void(std::vector<ListedRepository>)>& take)
{
    TerminalRun run(showsProgress(options));
    const ListingResult result =
        listAccount(service, clients, run, [&](ListingRows rows) { take(std::move(rows.repositories)); });
    QString failure;
    if (result.failure) {
        try {
            std::rethrow_exception(result.failure);
        } catch (const HttpTransportError& error) {
            failure = QStringLiteral("listing failed: ") + transportFailureLine(error);
        }
    } else if (!result.refused.isEmpty()) {
        failure = result.refused;
    } else if (!result.cut.isEmpty()) {
        failure = result.cut;
    } else if (!result.cancelled.isEmpty()) {
        failure = result.cancelled;
    }
    if (failure.isEmpty())
        return true;
    printLine(stderr, QStringLiteral("repodesk-cli: ") + failure);
    return false;
}

Listing listAll(HostingService& service, ServiceClients& clients, const Options& options)
{
    Listing listing;
    listing.whole = listEach(service, clients, options,
                             [&](std::vector<ListedRepository> page) { listing.pages.push_back(std::move(page)); });
    listing.repositories = inTableOrder(listing.pages);
    return listing;
}

int accounts(const AccountFile& file)
{
    const AccountLists& accounts = file.accounts;
    qsizetype labelWidth = 0;
    for (const QString& label : accounts.labels)
        labelWidth = std::max(labelWidth, shownLine(label).size());
    for (int i = 0; i < accounts.size(); ++i)
        printLine(stdout, QStringLiteral("%1  %2  %3  %4")
                              .arg(i, 2)
                              .arg(shownLine(accounts.labels[i]).leftJustified(labelWidth))
                              .arg(kindName(accounts.kinds[i]).leftJustified(9))
                              .arg(shownLine(accounts.urls[i])));
    return 0;
}

int list(const Options& options, const Account& account)
{
    ServiceClients clients;
    const std::unique_ptr<HostingService> service = serviceOf(account, clients);
    PrintedListing listing(options.format);
    const bool whole =
        listEach(*service, clients, options, [&](std::vector<ListedRepository> page) { listing.add(page); });
    // Only a whole listing is printed: a script that keeps the output (list --json > file) must
    // not take part of one, or an empty "[]", for the account's repositories.
    if (!whole)
        return 1;
    listing.print(stdout);
    return 0;
}

int create(const Options& options, const Account& account)
{
    ServiceClients clients;
    const std::unique_ptr<HostingService> service = serviceOf(account, clients);
    TerminalRun run(showsProgress(options));
    const NewRepository repository{options.names.first(), options.description, !options.isPublic};
    const std::optional<CreationResult> made = createOn(*service, run, repository);
    run.clearLine();
    if (!made) {
        printLine(stderr, QStringLiteral("repodesk-cli: not created, cancelled: ") + shownLine(repository.name));
        return 1;
    }
    const CreationResult& result = *made;
    if (!result.created) {
        printLine(stderr, QStringLiteral("repodesk-cli: ") + creationFailure(result));
        return 1;
    }
    const QString address = account.kind == HostKind::github ? result.cloneAddress : result.newAddress;
    if (address.isEmpty())
        printLine(stderr,
                  QStringLiteral("repodesk-cli: created, but the answer has no \"%1\"").arg(result.addressMember));
    else
        printLine(stdout, shownLine(address));
    return 0;
}

// Without --yes the user types the account's label back on the terminal.
bool confirmed(const Options& options, const Account& account, const std::vector<ListedRepository>& doomed)
{
    if (options.yes)
        return true;
    if (!isTerminal(STDIN_FILENO))
        throw UsageError("delete asks for a confirmation on a terminal; give --yes to delete without one");
    printLine(stderr, QStringLiteral("About to delete on %1 (%2, %3):")
                          .arg(shownLine(account.label), kindName(account.kind), shownLine(account.url)));
    for (const ListedRepository& repository : doomed)
        printLine(stderr, QStringLiteral("  ") + shownLine(repository.fullName.value_or(repository.name)));
    const std::optional<QString> typed = readTerminalLine(QStringLiteral("Type the account's label to delete them: "));
    if (typed && *typed == account.label)
        return true;
    printLine(stderr, QStringLiteral("repodesk-cli: not confirmed; nothing was deleted"));
    return false;
}

// What a repository answers to: its name, gitlab's path, bitbucket's slug, each also after its
// owner and a "/", and its full name; a project marked for deletion also to the name and path
// it had before gitlab renamed it.
bool answersTo(const ListedRepository& repository, const QString& given)
{
    QStringList names{repository.name};
    if (repository.path)
        names << *repository.path;
    if (!repository.slug.isEmpty())
        names << repository.slug;
    if (repository.markedOn)
        for (const QString& name : QStringList(names))
            names << beforeDeletionSuffix(name);
    for (const QString& name : names)
        if (given == name || (repository.owner && given == *repository.owner + QLatin1Char('/') + name))
            return true;
    return repository.fullName && given == *repository.fullName;
}

// The account's repositories that the names name, from a listing: every name must be there,
// or nothing is done (said on standard error, with notDone); with --skip-missing a name no
// longer there is said on standard output ("already gone: <name>") and left out. A name that
// several repositories answer to (the same name under two owners) is a usage error naming them.
std::optional<std::vector<ListedRepository>> listedByName(HostingService& service, ServiceClients& clients,
                                                          const Options& options, const Account& account,
                                                          const char* notDone)
{
    const Listing listing = listAll(service, clients, options);
    if (!listing.whole)
        return std::nullopt;
    std::vector<ListedRepository> repositories;
    for (const QString& name : options.names) {
        std::vector<const ListedRepository*> found;
        std::copy_if(listing.repositories.begin(), listing.repositories.end(), std::back_inserter(found),
                     [&](const ListedRepository* repository) { return answersTo(*repository, name); });
        if (found.empty() && options.skipMissing) {
            printLine(stdout, QStringLiteral("already gone: ") + shownLine(name));
            continue;
        }
        if (found.empty()) {
            printLine(stderr, QStringLiteral("repodesk-cli: %1 has no repository \"%2\"; nothing was %3")
                                  .arg(shownLine(account.label), shownLine(name), QString::fromLatin1(notDone)));
            return std::nullopt;
        }
        if (found.size() > 1) {
            QStringList fullNames;
            for (const ListedRepository* repository : found)
                fullNames << shownLine(repository->fullName.value_or(repository->name));
            throw UsageError(QStringLiteral("\"%1\" names %2 repositories: %3; give OWNER/NAME")
                                 .arg(shownLine(name))
                                 .arg(found.size())
                                 .arg(fullNames.join(QStringLiteral(", ")))
                                 .toStdString());
        }
        repositories.push_back(*found.front());
    }
    return repositories;
}

// Each repository's line on standard output as its operation ends, the progress
// ("deleting 3 of 8: name") cleared before it; then the summary. 0 when every one succeeded.
int exitCodeOf(const BatchEnd& end)
{
    return end.succeeded == end.queued ? 0 : 1;
}

void printEnd(TerminalRun& run, const QStringList& notSent, const QString& summary)
{
    run.clearLine();
    for (const QString& line : notSent)
        printLine(stdout, line);
    printLine(stdout, summary);
}

class TerminalDeletionView : public DeletionView {
public:
    explicit TerminalDeletionView(TerminalRun& run) : run_(run) {}
    void deleted(const DeletionItem& item, const DeletionResult& result, const QString& marking) override
    {
        run_.clearLine();
        const QString name = shownLine(item.repository.name);
        if (!marking.isEmpty())
            printLine(stdout, marking);
        else if (deletionSucceeded(result))
            printLine(stdout, QStringLiteral("deleted ") + name);
        else
            printLine(stdout, QStringLiteral("delete failed for %1: %2").arg(name, outcomeLine(result.outcome)));
    }
    void alreadyMarked(const DeletionItem&, const QString& line) override
    {
        run_.clearLine();
        printLine(stdout, line);
    }
    void ended(const QStringList& notSent, const QString& summary) override { printEnd(run_, notSent, summary); }

private:
    TerminalRun& run_;
};

int remove(const Options& options, const Account& account)
{
    ServiceClients clients;
    const std::unique_ptr<HostingService> service = serviceOf(account, clients);
    // The listing says which names exist, whose they are, and gitlab's path of each.
    const std::optional<std::vector<ListedRepository>> doomed =
        listedByName(*service, clients, options, account, "deleted");
    // Nothing left to delete needs no confirmation (--skip-missing).
    if (!doomed || (!doomed->empty() && !confirmed(options, account, *doomed)))
        return 1;
    std::vector<DeletionItem> queue;
    for (const ListedRepository& repository : *doomed)
        queue.push_back({repositoryRef(repository), repository.markedOn.has_value()});
    TerminalRun run(showsProgress(options));
    TerminalDeletionView view(run);
    return exitCodeOf(deleteEach(*service, queue, run, view, options.permanently));
}

// A terminal shows a migration's git copy as progress; the rest is in each repository's line.
class TerminalMigrationView : public MigrationView {
public:
    explicit TerminalMigrationView(TerminalRun& run) : run_(run) {}
    void sameServerRefused(const QString&) override {}
    void imported(const Account&, const QString&, const ImportResult&) override {}
    void gitCopyStarting(const QString& name, const QString&, const QString&) override
    {
        run_.progress(-1, -1, QStringLiteral("copying with git: ") + name);
    }
    void gitCopied(const GitCopyResult&) override {}
    void migrated(const MigrationItem& item, const MigrationOutcome& outcome) override
    {
        run_.clearLine();
        const QString name = shownLine(item.name);
        if (outcome.outcome != 0)
            printLine(stdout, QStringLiteral("migrate failed for %1: %2").arg(name, outcome.failure));
        else if (outcome.name == item.name)
            printLine(stdout, QStringLiteral("migrated ") + name);
        else
            printLine(stdout, QStringLiteral("migrated %1 as %2").arg(name, shownLine(outcome.name)));
    }
    void ended(const QStringList& notSent, const QString& summary) override { printEnd(run_, notSent, summary); }

private:
    TerminalRun& run_;
};

// The target among the migration targets: an account whose label names gitea or github.
Account migrationTarget(const AccountFile& file, const QString& labelOrIndex)
{
    const QString label = file.accounts.labels[accountIndex(file.accounts, labelOrIndex)];
    const int target = int(file.targets.labels.indexOf(label));
    if (target < 0)
        throw UsageError("\"" + label.toStdString() + "\" is no migration target: its label must name gitea or github");
    return file.targets.at(target);
}

// --all: every repository of a whole listing, in the table's order.
std::optional<std::vector<ListedRepository>> everyListed(HostingService& service, ServiceClients& clients,
                                                         const Options& options)
{
    const Listing listing = listAll(service, clients, options);
    if (!listing.whole)
        return std::nullopt;
    std::vector<ListedRepository> repositories;
    for (const ListedRepository* repository : listing.repositories)
        repositories.push_back(*repository);
    return repositories;
}

// --skip-existing: the items whose copy the target (its owner) does not hold yet, from a whole
// listing of it; each left out is said ("already on target: <name>"). None when the target's
// listing failed, which is said on standard error.
std::optional<std::vector<MigrationItem>> notOnTarget(const MigrationJob& job, std::vector<MigrationItem> queue,
                                                      ServiceClients& clients, const Options& options)
{
    const std::unique_ptr<HostingService> target = serviceOf(job.target, clients);
    TargetHoldings holdings(job.target);
    const bool whole = listEach(*target, clients, options, [&](std::vector<ListedRepository> page) {
        for (const ListedRepository& repository : page)
            holdings.add(repository.name, repository.owner);
    });
    if (!whole)
        return std::nullopt;
    std::vector<MigrationItem> left;
    for (MigrationItem& item : queue) {
        if (holdings.holdsCopyOf(job, item))
            printLine(stdout, QStringLiteral("already on target: ") + shownLine(item.name));
        else
            left.push_back(std::move(item));
    }
    return left;
}

int migrate(const Options& options, const AccountFile& file, const Account& account)
{
    const std::optional<Account> target = inOwner(options, migrationTarget(file, options.to), options.toOwner);
    if (!target)
        return 1;
    const MigrationJob job{account, *target, kindWord(account.label, kSelectionOrder), options.prefix,
                           !options.isPublic};
    // One set of clients for the listing and the migration, as in the window.
    ServiceClients clients;
    const std::unique_ptr<HostingService> service = serviceOf(account, clients);
    const std::optional<std::vector<ListedRepository>> found =
        options.all ? everyListed(*service, clients, options)
                    : listedByName(*service, clients, options, account, "migrated");
    if (!found)
        return 1;
    std::vector<MigrationItem> queue;
    for (const ListedRepository& repository : *found)
        queue.push_back({repository.name, repository.cloneUrl.value_or(QString()),
                         repository.description.value_or(QString()), repositoryRef(repository).addressName()});
    if (options.skipExisting) {
        std::optional<std::vector<MigrationItem>> left = notOnTarget(job, std::move(queue), clients, options);
        if (!left)
            return 1;
        queue = std::move(*left);
    }
    TerminalRun run(showsProgress(options));
    TerminalMigrationView view(run);
    return exitCodeOf(migrateEach(job, queue, clients, run, view));
}

int runOperation(const Options& options, const AccountFile& file)
{
    const Account given = file.accounts.at(accountIndex(file.accounts, options.account));
    if (options.subcommand == Subcommand::owners)
        return owners(options, given);
    const std::optional<Account> chosen = inOwner(options, given, options.owner);
    if (!chosen)
        return 1;
    const Account& account = *chosen;
    switch (options.subcommand) {
    case Subcommand::list:
        return list(options, account);
    case Subcommand::create:
        return create(options, account);
    case Subcommand::remove:
        return remove(options, account);
    case Subcommand::migrate:
        return migrate(options, file, account);
    case Subcommand::accounts:
    case Subcommand::owners:
    case Subcommand::completion: // the program answers these without a credentials file
    case Subcommand::help:
        break;
    }
    return accounts(file);
}

} // namespace

int runCommand(const Options& options, const AccountFile& file)
{
    if (options.subcommand == Subcommand::accounts)
        return accounts(file);
    const Interruption interruption;
    const int code = runOperation(options, file);
    // A stopped operation did not do all it was asked to, whatever it got to.
    return Interruption::happened() && code == 0 ? 1 : code;
}

} // namespace repodesk::cli
