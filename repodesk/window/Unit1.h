#pragma once
// repodesk's main window. Controls and their jobs:
//   ComboBox1 account selector, OwnerBox beside it the owner worked in; List, Delete,
//   Create, Migrate the four operations; CheckBox1 "private" for creation; ComboBox2
//   migration target, TargetOwnerBox beside it the owner copies go to; cprefix prefixes
//   migrated names with the kind word shown in Prefix; id and pat show the listed
//   account (pat masked); Label1..Label5 addresses, kinds, counts and status codes;
//   LabeledEdit1 repository name, LabeledEdit2 description; clone_url the clicked
//   row's address; SelectAll checks or clears every row; ListView1 the repository
//   table (Space and its context menu check the selected rows); Memo1 the log; Memo2 the
//   progress of deletion and migration; ContentSplitter and MemoSplitter share the room
//   among them. While an operation runs (on a thread of its own), RunProgress, RunStatus
//   and Cancel under the table show how far it is and stop it (Esc too); the operation
//   buttons wait meanwhile. RunStatus keeps why a listing was refused until the next run.
//   F1 opens the README. Size, place, column widths and splitters are kept between starts.
#include "common/core/settings.h"
#include "repodesk/engine/accounts/account_lists.h"
#include "repodesk/engine/accounts/credentials_folders.h"
#include "repodesk/engine/listing/listing_run.h"
#include "repodesk/engine/migration/migration_run.h"
#include "repodesk/engine/services/service.h"
#include "repodesk/window/listing_feed.h"
#include "repodesk/window/operation_run.h"
#include "repodesk/window/repo_record.h"
#include "repodesk/window/window_settings.h"

#include <QList>
#include <QStringList>
#include <QWidget>
#include <functional>
#include <memory>
#include <vector>

class QLabel;
class QLineEdit;
class QSplitter;

namespace repodesk {

namespace Ui {
class TForm1;
}
class Prompts;

class RepoTableModel;
class OwnerSelector;

class TForm1 : public QWidget {
    Q_OBJECT

public:
    // arguments: the command-line arguments after the program name.
    // folders: the directory that stands for "beside the executable", and the user's
    // configuration folder.
    TForm1(const QStringList& arguments, const CredentialsFolders& folders, Prompts& prompts,
           QWidget* parent = nullptr);
    ~TForm1() override;

    // Start-up and accounts.
    void loadAccounts(const QString& path, bool encrypted);

    // Listing and the repository table.
    std::vector<RepoRecord> checkedRecords() const;

    // Deletion of the account's own repository. path: the row's path where the listing gave
    // one. True when the service answered with a success status; refusal, when given,
    // receives "<status> <reason>" otherwise.
    bool deleteRepository(const QString& name, const QString& path = QString(), QString* refusal = nullptr);
    // Tells whether Ctrl and the left Alt key are held; tests replace it.
    void setDeleteChordQuery(std::function<bool()> query) { deleteChordHeld_ = std::move(query); }

    // Migration. -1: the name is taken; 0: migrated; 1: failed. failure, when given,
    // receives why an attempt did not migrate (status and reason, transport failure, refusal).
    int migrateRepository(const QString& name, const QString& cloneUrl, const QString& description,
                          QString* failure = nullptr);
    // The limits of gitea's migration request (tests shorten them).
    void setMigrationLimits(const HttpLimits& limits) { clients_.migrationLimits = limits; }
    // How runs pace their requests and wait for rate limits (tests make the waits short).
    void setPacing(const RequestPacing& pacing) { clients_.pacing = pacing; }

    // An operation runs: from its click until its last result is shown.
    bool isRunning() const { return run_->isRunning(); }

    // Process-wide state, readable by tests.
    const AccountLists& accounts() const { return accounts_; }
    const AccountLists& targets() const { return targets_; }
    int currentAccount() const { return currentAccount_; }
    const QString& currentKind() const { return currentKind_; }
    int currentTarget() const { return currentTarget_; }
    // The account whose listing the table shows; -1 before the first listing.
    int listedAccount() const { return listedAccount_; }
    HostKind responseKind() const { return responseKind_; }
    HttpClient& IdHTTP1() { return clients_.IdHTTP1; }
    HttpClient& IdHTTP2() { return clients_.IdHTTP2; }

signals:
    // The running operation ended and everything it had to show is shown.
    void runFinished();

public slots:
    void ComboBox1Change(int index);
    void ListClick();
    void SelectAllClick();
    void ListView1Click();
    void CreateClick();
    void DeleteClick();
    void MigrateClick();
    void ComboBox2Change(int index);
    // Stops the running operation after the request in flight (Esc too).
    void CancelClick();

protected:
    void closeEvent(QCloseEvent* event) override;
    void showEvent(QShowEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void startUp(const QStringList& arguments, const CredentialsFolders& folders);
    QList<QSplitter*> splitters() const;
    // F1: the README, installed or beside the program.
    void showHelp();
    // True when the table's rows were listed for the current account; else says so in a message.
    bool rowsBelongToCurrentAccount();
    // The operation runs: the buttons wait, the status line shows, the cursor is busy.
    void startRun(std::function<void(RunContext&)> work);
    void runEnded();
    void showProgress(int done, int total, const QString& text);
    // The Migrate button as the listing and the target choice leave it, applied when no run
    // goes; whyOff says what turned it off, for its tooltip.
    void setMigrateEnabled(bool enabled, const QString& whyOff = QString());
    void showMigrateTip();
    // Checks or unchecks the selected rows; Space turns them to the opposite of the current row.
    std::vector<int> selectedRows() const;
    void setSelectedChecked(bool checked);
    void toggleSelectedChecked();

    // The owner selectors beside ComboBox1 and ComboBox2 (Unit1_owners.cpp); the owners of an
    // account are listed when its selector first opens and kept per account while the program runs.
    void setUpOwnerSelectors();
    // Lists the owners of the account selector shows (an index into lists), as a run.
    void listOwnersIn(OwnerSelector* selector, const AccountLists& lists);
    // The account of index as List, Create, Delete and Migrate use it: in the chosen owner.
    Account chosenAccount(int index) const;
    // The migration target as Migrate and the "on target" column use it: in the chosen owner.
    Account chosenTarget() const;

    // The filter box above the table (Unit1_filter.cpp): Ctrl+F moves to it, Esc clears it;
    // the rows shown are those SelectAll and the operations take; the status strip counts them.
    void setUpTable();
    void setUpFilter();
    void applyFilter();
    // Esc in the filter box with a text: cleared, and true; else false (Esc cancels a run).
    bool clearFilter();
    std::vector<int> shownRows() const;

    // The "on target" column (Unit1_on_target.cpp): once the user has chosen a target (or its
    // owner), it is filled by listing the target in the background, and again after every
    // listing or migration that was not cancelled; never while another run goes (then after it).
    void targetChosen();
    void checkOnTarget();

    // The work of the operations, on the run's thread: they hand the window what to show.
    // False for the unknown kind, whose labels it shows.
    bool showListingStart(const Account& account);
    // listed: the account as the credentials name it (account may be in one of its owners).
    void listOn(RunContext& run, int index, const Account& account, const Account& listed);
    void showAccountBoxes(const Account& account);
    class DeletionShown; // the window as a deletion queue's view
    MigrationJob migrationJob() const;
    class MigrationShown; // the window as a migration's view

    // The view of each operation's results, with the texts and order of lines of each service.
    // A page's rows as they arrive (the first page's start the table and Memo1 again), then the end.
    void showListingRows(const ListingPagesShown& pages);
    // Whether a page's rows would fall among the table's rows in sight (or the first page's).
    bool rowsInSight(const PageShown& page) const;
    void showListingEnd(const ListingResult& result);
    // True when the service confirmed the creation. base: the account's base address.
    bool showCreation(HostKind kind, const QString& base, const CreationResult& result);
    void showDeletion(const DeletionResult& result);
    // A deletion's transport failure in a queue: true when the user chose to stop there.
    bool askToStopDeleting(const QString& name, const DeletionResult& result);
    void showImport(const Account& target, const QString& name, const ImportResult& result);
    void showGitCopyStart(const QString& cloneUrl, const QString& targetClone);
    void showGitCopy(const GitCopyResult& copy);

    std::unique_ptr<Ui::TForm1> ui; // owned also while start-up throws out of the constructor
    Prompts& prompts_;
    QString programFolder_;
    WindowSettings settings_;
    ServiceClients clients_;

    QString key_;
    AccountLists accounts_;
    AccountLists targets_;
    int currentAccount_ = 0;
    QString currentKind_;
    int currentTarget_ = 0;

    int listedAccount_ = -1;
    RepoTableModel* table_ = nullptr;              // ListView1's rows
    OwnerSelector* ownerSelector_ = nullptr;       // beside ComboBox1
    OwnerSelector* targetOwnerSelector_ = nullptr; // beside ComboBox2
    QLineEdit* filterBox_ = nullptr;
    QLabel* filterCount_ = nullptr;      // "n of m rows shown" while the filter holds a text
    bool rowsHidden_ = false;            // the filter may have hidden rows since it was last empty
    ListingFeed* listingFeed_ = nullptr; // a listing's pages on their way to the window
    int listingAccount_ = -1;            // the account whose listing runs

    HostKind responseKind_ = HostKind::unknown;
    bool selectAllToggle_ = false;
    bool shownOnce_ = false; // the window has shown: what it did not need at first is set up

    std::function<bool()> deleteChordHeld_;
    bool onTargetWanted_ = false; // the user chose a target: the "on target" column follows it
    bool onTargetDue_ = false;    // the column is to be filled once the running run has ended
    bool migrateEnabled_ = true;
    QString migrateOff_; // why the Migrate button is off
    QString runSaid_;    // what the status strip keeps after the run (a refused listing)
    // Last: it stops and waits for a running work before the clients go.
    std::unique_ptr<OperationRun> run_;
};

} // namespace repodesk
