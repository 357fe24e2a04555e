#pragma once
// repodesk's main window. Controls and their jobs:
//   ComboBox1 account selector; List, Delete, Create, Migrate the four operations;
//   CheckBox1 "private" for creation; ComboBox2 migration target; cprefix prefixes
//   migrated names with the kind word shown in Prefix; id and pat show the listed
//   account (pat masked); Label1..Label5 addresses, kinds, counts and status codes;
//   LabeledEdit1 repository name, LabeledEdit2 description; clone_url the clicked
//   row's address; SelectAll checks or clears every row; ListView1 the repository
//   table; Memo1 the log; Memo2 the progress of deletion and migration.
#include "common/settings.h"
#include "credentials/tcodec.h"
#include "repodesk/accounts.h"
#include "repodesk/credentials_folders.h"
#include "repodesk/display_batch.h"
#include "repodesk/field_map.h"
#include "repodesk/http_client.h"
#include "repodesk/repo_record.h"

#include <QStringList>
#include <QWidget>
#include <functional>
#include <memory>
#include <vector>

namespace repodesk {

namespace Ui {
class TForm1;
}
class Prompts;

// What a migration to a github target asks of createGithubRepo, and what it gets back.
struct GithubCreation {
    QString description;  // the migrated row's, in place of the description box's
    QString cloneAddress; // out: the answer's "clone_url" (empty when it has none)
    QString failure;      // out: "<status> <reason>" or the transport failure when refused
};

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
    void listRepositories(const QString& label, const QString& url, const QString& pat);
    bool readRepository(int i);
    bool isBitbucketRepoEmpty(const QString& name);
    std::vector<RepoRecord> checkedRecords() const;

    // Creation. migration, when given, is a migration's creation of its target repository.
    bool createGithubRepo(const QString& base, const QString& token, GithubCreation* migration = nullptr);
    bool createGiteaRepo(const QString& base);
    bool createGitlabRepo(const QString& base);
    bool createBitbucketRepo(const QString& base);

    // Deletion. path: the row's path where the listing gave one. True when the service
    // answered with a success status; refusal, when given, receives "<status> <reason>" otherwise.
    bool deleteRepository(const QString& name, const QString& path = QString(), QString* refusal = nullptr);
    // Tells whether Ctrl and the left Alt key are held; tests replace it.
    void setDeleteChordQuery(std::function<bool()> query) { deleteChordHeld_ = std::move(query); }

    // Migration. -1: the name is taken; 0: migrated; 1: failed. failure, when given,
    // receives why an attempt did not migrate (status and reason, transport failure, refusal).
    int migrateRepository(const QString& name, const QString& cloneUrl, const QString& description,
                          QString* failure = nullptr);
    int importToGithub(const QString& name, const QString& cloneUrl, const QString& description,
                       QString* failure = nullptr);
    // The limits of gitea's migration request (tests shorten them).
    void setMigrationLimits(const HttpLimits& limits) { migrationLimits_ = limits; }

    // Process-wide state, readable by tests.
    const AccountLists& accounts() const { return accounts_; }
    const AccountLists& targets() const { return targets_; }
    int currentAccount() const { return currentAccount_; }
    const QString& currentKind() const { return currentKind_; }
    int currentTarget() const { return currentTarget_; }
    // The account whose listing the table shows; -1 before the first listing.
    int listedAccount() const { return listedAccount_; }
    HostKind responseKind() const { return responseKind_; }
    HttpClient& IdHTTP1() { return idHttp1_; }
    HttpClient& IdHTTP2() { return idHttp2_; }

public slots:
    void ComboBox1Change(int index);
    void ListClick();
    void SelectAllClick();
    void ListView1Click();
    void CreateClick();
    void DeleteClick();
    void MigrateClick();
    void ComboBox2Change(int index);

private:
    void startUp(const QStringList& arguments, const CredentialsFolders& folders);
    // True when the table's rows were listed for the current account; else says so in a message.
    bool rowsBelongToCurrentAccount();
    // importToGithub's copy where the service has no import API: git's exit code, or -1;
    // failure receives why when it is not 0.
    int copyToGithubWithGit(const QString& cloneUrl, const QString& targetClone, QString* failure);

    std::unique_ptr<Ui::TForm1> ui;  // owned also while start-up throws out of the constructor
    Prompts& prompts_;
    credentials::TCodec Codec1;
    HttpClient idHttp1_{QStringLiteral("IdHTTP1"), false};
    HttpClient idHttp2_{QStringLiteral("IdHTTP2"), true};
    // gitea answers a migration only when its clone is done, so the request has no stall
    // rule, only a long overall limit.
    HttpLimits migrationLimits_{HttpLimits().answerBytes, common::migrationTimeLimit(), std::chrono::seconds(0)};

    QString key_;
    AccountLists accounts_;
    AccountLists targets_;
    int currentAccount_ = 0;
    QString currentKind_;
    int currentTarget_ = 0;

    int listedAccount_ = -1;

    JsonText listingText_;
    HostKind responseKind_ = HostKind::unknown;
    bool selectAllToggle_ = false;
    DisplayBatch displayBatch_;  // Memo1 and the labels while a listing runs

    std::function<bool()> deleteChordHeld_;
};

}  // namespace repodesk
