#pragma once
// Migrating one repository to a gitea or github account without the window: gitea's
// server-side migration, github's import (or a copy with git once the import API is gone),
// and the retry under a prefixed name when the name is taken. What it shows along the way
// goes to a MigrationView: the window's lines and boxes, or a terminal's.
#include "repodesk/engine/migration/git_copy.h"
#include "repodesk/engine/run/batch_run.h"
#include "repodesk/engine/services/service.h"

#include <vector>

namespace repodesk {

// What a migration takes when it starts; nothing else is read while it runs.
struct MigrationJob {
    Account source;
    Account target;
    QString kindWord;      // the source's word, put before renamed names
    bool prefixed = true;  // the first attempt's name starts with the kind word too
    bool isPrivate = true; // a github target's new repository
};

struct MigrationItem {
    QString name;
    QString cloneUrl;
    QString description;
    QString path; // gitlab's path, bitbucket's slug: a copy's name where gitea takes no such name
};

struct MigrationOutcome;

// Called on the run's thread, in the order things happen; in a queue whose items go to a
// gitea target a few at once, each item's calls come together, in the queue's order.
class MigrationView {
public:
    virtual ~MigrationView() = default;
    // Migrating within one gitea server is refused before anything is sent.
    virtual void sameServerRefused(const QString& message) = 0;
    virtual void imported(const Account& target, const QString& name, const ImportResult& result) = 0;
    virtual void gitCopyStarting(const QString& name, const QString& cloneUrl, const QString& targetClone) = 0;
    virtual void gitCopied(const GitCopyResult& copy) = 0;
    // One item of a queue done (migrateEach), in the queue's order.
    virtual void migrated(const MigrationItem& item, const MigrationOutcome& outcome) = 0;
    // After the queue's last item: one line for each item a stop left unsent
    // ("not migrated, cancelled: <address>"), and the summary ("migrated <n> of <m>").
    virtual void ended(const QStringList& notSent, const QString& summary) = 0;
};

// One attempt under name. -1: the name is taken (rename and retry); 0: migrated; 1: failed,
// with why in failure when given.
int attemptMigration(const MigrationJob& job, const QString& name, const QString& cloneUrl, const QString& description,
                     ServiceClients& clients, RunContext& run, MigrationView& view, QString* failure);

struct MigrationOutcome {
    int outcome = 1; // 0 migrated; 1 failed (a name still taken after the retry included)
    QString name;    // the name of the last attempt: the copy's name when migrated
    QString renamed; // the name it was migrated under after the retry; empty otherwise
    QString failure; // why it was not migrated
    // "copy of <name> named after its path: <path>" when gitea takes no name like the row's.
    QString namedAfterPath;
};

// The item under its name (prefixed when the job says so), and once more under the kind word
// before it when that name is taken. A gitea target takes letters, digits, "-", "_" and "."
// only (at most 100): a name it would refuse gives way to the row's path. A stop asked for
// before the retry leaves it unsent.
MigrationOutcome migrateItem(const MigrationJob& job, const MigrationItem& item, ServiceClients& clients,
                             RunContext& run, MigrationView& view);

// The items (migrateItem each; a few at once to a gitea target, one after another to github),
// waiting out rate limits; each outcome in the queue's order and then the end told to view.
BatchEnd migrateEach(const MigrationJob& job, const std::vector<MigrationItem>& items, ServiceClients& clients,
                     RunContext& run, MigrationView& view);

} // namespace repodesk
