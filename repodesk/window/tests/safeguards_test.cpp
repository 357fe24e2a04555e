// The window's safeguards, one row per fault that would delete the wrong repository,
// report a failure as a success or show garbage as data. Each row drives the real window
// offscreen against hostsim over HTTPS and shows what was sent (the simulator's recorded
// requests), what the window shows, and that no repository changed but the ones named.
#include "common/widgets/app_frame.h"
#include "credentials/credentials_file.h"
#include "credentials/tcodec.h"
#include "repodesk/window/testing/operations_fixture.h"
#include "repodesk/window/testing/repo_table_access.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QRegularExpression>
#include <algorithm>
#include <functional>
#include <nlohmann/json.hpp>
#include <set>

namespace repodesk {
namespace {

using hostsim::FaultType;
using hostsim::Kind;
using testing::Operations;

const QString kReplacement(QChar::ReplacementCharacter);

// The operations seed, and on the gitea account "tea" a repository the service refuses to
// delete and one whose name and description hold control and direction characters.
hostsim::Seed safeguardsSeed()
{
    hostsim::Seed seed = testing::operationsSeed();
    hostsim::SeedRepository kept = testing::repository("kept");
    kept.undeletable = true;
    hostsim::SeedRepository forged =
        testing::repository("evil\nname", std::string("\x1b[31mred") + '\0' + " invoice\u202egnp.exe");
    for (hostsim::SeedAccount& account : seed.accounts)
        if (account.kind == Kind::Gitea && account.login == "tea")
            account.repositories.insert(account.repositories.end(), {kept, forged});
    return seed;
}

class Safeguards : public Operations {
public:
    Safeguards() : Operations(safeguardsSeed()) {}

    using Operations::chooseTarget;
    using Operations::chordHeld;
    using Operations::control;
    using Operations::fillIn;
    using Operations::form;
    using Operations::listAndCheck;
    using Operations::memo;
    using Operations::prompts;
    using Operations::select;
    using Operations::sent;
    using Operations::server;
    using Operations::tableNames;
    using Operations::text;

    QString clone(Kind kind, const std::string& owner, const std::string& path) const
    {
        return QString::fromStdString(server.cloneUrl(kind, owner, path));
    }

    // Every request since the arrangement as "METHOD kind target", the kind's API prefix left out.
    QStringList requestLines() const
    {
        QStringList lines;
        for (const auto& request : server.requests()) {
            QString target = QString::fromStdString(request.target);
            for (Kind kind : hostsim::allKinds) {
                const QString prefix = QUrl(QString::fromStdString(server.baseUrl(kind))).path();
                if (target.startsWith(prefix)) {
                    target = QString(hostsim::kindWord(kind)) + " " + target.mid(prefix.size());
                    break;
                }
            }
            lines << QString::fromStdString(request.method) + " " + target;
        }
        return lines;
    }
    // Requests that go a few at once (deletions but github's, bitbucket's commits requests,
    // gitea migrations) arrive in any order: each run of them sorted.
    static QStringList inAnyOrderWhereConcurrent(QStringList lines)
    {
        auto group = [](const QString& line) {
            if (line.startsWith("DELETE ") && !line.startsWith("DELETE github"))
                return QStringLiteral("deletion");
            if (line.startsWith("GET bitbucket") && line.endsWith("/commits"))
                return QStringLiteral("commits");
            if (line == "POST gitea /repos/migrate")
                return QStringLiteral("migration");
            return QString();
        };
        for (qsizetype from = 0; from < lines.size();) {
            qsizetype to = from + 1;
            while (!group(lines[from]).isEmpty() && to < lines.size() && group(lines[to]) == group(lines[from]))
                ++to;
            std::sort(lines.begin() + from, lines.begin() + to);
            from = to;
        }
        return lines;
    }

    // Every repository of every account as "kind owner path: description".
    std::set<std::string> holdings() const
    {
        std::set<std::string> all;
        for (const hostsim::SeedAccount& account : safeguardsSeed().accounts) {
            const std::string owner = account.kind == Kind::Bitbucket ? account.workspace : account.login;
            for (const hostsim::Repository& repo : server.repositories(account.kind, owner))
                all.insert(std::string(hostsim::kindWord(account.kind)) + " " + owner + " " + repo.path + ": " +
                           repo.description.value_or(""));
        }
        return all;
    }

    // The rows as the table shows them: name, clone address and description columns.
    QStringList shownRow(const QString& name) const
    {
        for (int i = 0; i < testing::tableRows(*form); ++i)
            if (testing::cellText(*form, i, 1) == name)
                return {testing::cellText(*form, i, 1), testing::cellText(*form, i, 2), testing::cellText(*form, i, 3)};
        return {};
    }
    std::optional<bool> emptyMark(const QString& name) const
    {
        const RepoTableModel& table = testing::tableModel(*form);
        for (int i = 0; i < table.rowCount(); ++i)
            if (table.record(i).name == name)
                return table.record(i).empty;
        return std::nullopt;
    }

    // A program folder holding urls-pats.txt enciphered under key, for these accounts.
    void startEnciphered(const QString& key, const QString& typedKey)
    {
        QStringList lines;
        const QStringList plain = QString::fromUtf8(readPlainCredentials()).split('\n', Qt::SkipEmptyParts);
        credentials::TCodec codec;
        codec.Password(key);
        for (int i = 0; i < plain.size(); ++i)
            lines << (i % 5 >= 2 ? codec.EncryptAnsiString(plain[i]) : plain[i]);
        credentials::writeLinesAtomically(enciphered.filePath("urls-pats.txt"), lines);
        startPrompts.key = typedKey;
        startPrompts.plain.errors.clear();
        common::runMainWindow(startPrompts, [&]() -> std::unique_ptr<QWidget> {
            started = std::make_unique<TForm1>(QStringList{}, enciphered.path(), startPrompts);
            throw common::QuietExit(); // never reach the message loop
        });
    }
    QByteArray readPlainCredentials() const
    {
        QFile file(dir.filePath("noenc-urls-pats.txt"));
        EXPECT_TRUE(file.open(QIODevice::ReadOnly));
        return file.readAll();
    }

    QTemporaryDir enciphered;
    testing::RecordingPrompts startPrompts;
    std::unique_ptr<TForm1> started;
};

const QString kStaleGitea = "The table shows the repositories of \"gitea-main\", not of the selected account "
                            "\"%1\". List \"%1\" first.";

struct Safeguard {
    const char* title;
    std::function<void(Safeguards&)> arrange;
    std::function<void(Safeguards&)> act;
    std::function<QStringList(Safeguards&)> sent; // "METHOD kind target", in order
    std::function<void(Safeguards&)> shows;
    std::set<std::string> removed; // "kind owner path: description"
    std::set<std::string> added;
};

QStringList none(Safeguards&)
{
    return {};
}
QStringList giteaRelisting()
{
    return {"GET gitea /user/repos?page=1&limit=50"};
}

const Safeguard kSafeguards[] = {
    // 1. Rows listed for one account never act on another.
    {"delete_on_rows_of_another_account_sends_nothing",
     [](Safeguards& t) {
         t.listAndCheck("gitea-main", {"a"});
         t.select("my-github"); // holds a repository "a" too
     },
     [](Safeguards& t) {
         t.form->DeleteClick();
         testing::waitForRun(*t.form);
     },
     none,
     [](Safeguards& t) {
         EXPECT_EQ(t.prompts.plain.messages, QStringList{kStaleGitea.arg("my-github")});
         EXPECT_EQ(t.memo("Memo2"), QStringList{"Memo2"});
         EXPECT_TRUE(t.tableNames().contains("kept")); // the table stays as it was
         EXPECT_EQ(t.form->checkedRecords().size(), 1u);
     },
     {},
     {}},
    {"migrate_on_rows_of_another_account_sends_nothing",
     [](Safeguards& t) {
         t.listAndCheck("gitea-main", {"a"});
         t.select("gitlab-main");
         t.chooseTarget("gitea-target");
     },
     [](Safeguards& t) {
         t.form->MigrateClick();
         testing::waitForRun(*t.form);
     },
     none,
     [](Safeguards& t) {
         EXPECT_EQ(t.prompts.plain.messages, QStringList{kStaleGitea.arg("gitlab-main")});
         EXPECT_EQ(t.memo("Memo2"), QStringList{"Memo2"});
     },
     {},
     {}},
    {"rows_listed_for_the_selected_account_act_on_it",
     [](Safeguards& t) {
         t.listAndCheck("gitea-main", {"a"});
         t.listAndCheck("my-github", {"a"});
     },
     [](Safeguards& t) {
         t.form->DeleteClick();
         testing::waitForRun(*t.form);
     },
     [](Safeguards&) {
         return QStringList{"DELETE github /repos/octo/a", "GET github /user/repos?per_page=100"};
     },
     [](Safeguards& t) {
         EXPECT_TRUE(t.prompts.plain.messages.isEmpty());
         EXPECT_EQ(t.memo("Memo2").last(), "deleted 1 of 1");
     },
     {"github octo a: About a"},
     {}},

    // 2. Refused deletions are shown.
    {"refused_deletion_is_shown_with_the_services_reason",
     [](Safeguards& t) {
         t.listAndCheck("gitea-main", {"a", "kept", "b"});
     },
     [](Safeguards& t) {
         t.form->DeleteClick();
         testing::waitForRun(*t.form);
     },
     [](Safeguards&) {
         return QStringList{"DELETE gitea /repos/tea/a", "DELETE gitea /repos/tea/b", "DELETE gitea /repos/tea/kept"} +
                giteaRelisting();
     },
     [](Safeguards& t) {
         EXPECT_EQ(
             t.memo("Memo2"),
             (QStringList{"Memo2", "path : apushed", "path : bpushed", "path : keptpushed",
                          "delete cycle finished for a", "delete cycle finished for b",
                          "delete refused for kept: 403 You do not have the permission to delete this repository.",
                          "delete cycle finished for kept", "deleted 2 of 3"}));
         EXPECT_TRUE(t.tableNames().contains("kept"));
         EXPECT_TRUE(t.prompts.plain.messages.isEmpty());
     },
     {"gitea tea a: About a", "gitea tea b: About b"},
     {}},
    {"refusal_that_is_not_json_shows_its_first_line",
     [](Safeguards& t) {
         t.listAndCheck("my-github", {"b"});
         hostsim::Fault badGateway{FaultType::Answer, "/repos/octo/b"};
         badGateway.status = 502;
         badGateway.body = "Bad Gateway\n<html>nginx</html>";
         t.server.addFault(badGateway);
     },
     [](Safeguards& t) {
         t.form->DeleteClick();
         testing::waitForRun(*t.form);
     },
     [](Safeguards&) {
         return QStringList{"DELETE github /repos/octo/b", "GET github /user/repos?per_page=100"};
     },
     [](Safeguards& t) {
         EXPECT_EQ(t.memo("Memo2").mid(2), (QStringList{"delete refused for b: 502 Bad Gateway",
                                                        "delete cycle finished for b", "deleted 0 of 1"}));
     },
     {},
     {}},

    // 3. Failed migrations are shown: one line each, whatever stopped them, and the count.
    {"migration_cut_off_is_a_failure_not_a_success",
     [](Safeguards& t) {
         t.listAndCheck("gitlab-main", {"a", "b"});
         t.chooseTarget("gitea-target");
         // a's: the migrations go a few at once.
         hostsim::Fault cut{FaultType::Cut, "/repos/migrate"};
         cut.bodyContains = R"("repo_name": "gitlab-a")";
         t.server.addFault(cut);
     },
     [](Safeguards& t) {
         t.form->MigrateClick();
         testing::waitForRun(*t.form);
     },
     [](Safeguards&) {
         return QStringList{"POST gitea /repos/migrate", "POST gitea /repos/migrate"};
     },
     [](Safeguards& t) {
         const QString a = t.clone(Kind::Gitlab, "lab", "a");
         const QStringList progress = t.memo("Memo2");
         ASSERT_EQ(progress.size(), 7);
         EXPECT_TRUE(QRegularExpression("^migrate failed for " + QRegularExpression::escape(a) + ": Http\\w*Error:.+")
                         .match(progress[3])
                         .hasMatch())
             << progress[3].toStdString();
         EXPECT_EQ(progress.mid(4),
                   (QStringList{"migrate cycle finished for " + a,
                                "migrate cycle finished for " + t.clone(Kind::Gitlab, "lab", "b"), "migrated 1 of 2"}));
     },
     {},
     // The connection dropped after the service's work: the copy exists although it is not counted.
     {"gitea tgt gitlab-a: About a", "gitea tgt gitlab-b: About b"}},
    {"migration_error_answer_without_a_message_is_a_failure",
     [](Safeguards& t) {
         t.listAndCheck("gitlab-main", {"a", "b"});
         t.chooseTarget("gitea-target");
         hostsim::Fault badGateway{FaultType::Answer, "/repos/migrate"};
         badGateway.bodyContains = R"("repo_name": "gitlab-a")"; // the migrations go a few at once
         badGateway.status = 502;
         badGateway.body = "Bad Gateway";
         t.server.addFault(badGateway);
     },
     [](Safeguards& t) {
         t.form->MigrateClick();
         testing::waitForRun(*t.form);
     },
     [](Safeguards&) {
         return QStringList{"POST gitea /repos/migrate", "POST gitea /repos/migrate"};
     },
     [](Safeguards& t) {
         const QString a = t.clone(Kind::Gitlab, "lab", "a");
         const QString b = t.clone(Kind::Gitlab, "lab", "b");
         EXPECT_EQ(t.memo("Memo2"),
                   (QStringList{"Memo2", "path : a url : " + a, "path : b url : " + b,
                                "migrate failed for " + a + ": 502 Bad Gateway", "migrate cycle finished for " + a,
                                "migrate cycle finished for " + b, "migrated 1 of 2"}));
         EXPECT_EQ(t.text("Label5"), "201");
     },
     {},
     {"gitea tgt gitlab-b: About b"}},
    {"name_still_taken_after_the_retry_is_a_failure",
     [](Safeguards& t) {
         t.listAndCheck("gitlab-main", {"a"});
         t.chooseTarget("gitea-target");
         hostsim::Fault taken{FaultType::Answer, "/repos/migrate"};
         taken.status = 409;
         taken.body = R"({"message":"The repository with the same name already exists."})";
         t.server.addFault(taken);
     },
     [](Safeguards& t) {
         t.form->MigrateClick();
         testing::waitForRun(*t.form);
     },
     [](Safeguards&) {
         return QStringList{"POST gitea /repos/migrate", "POST gitea /repos/migrate"};
     },
     [](Safeguards& t) {
         const QString a = t.clone(Kind::Gitlab, "lab", "a");
         EXPECT_EQ(t.memo("Memo2").mid(2),
                   (QStringList{"migrate failed for " + a + ": 409 The repository with the same name already exists.",
                                "migrate cycle finished for " + a, "migrated 0 of 1"}));
     },
     {},
     {}},
    // (A name gitea would refuse gives way to the row's path; here the path is no better.)
    {"gitea_refusing_the_name_is_a_failure_with_its_reason",
     [](Safeguards& t) {
         hostsim::Fault blankPath{FaultType::Rewrite, "/projects"};
         blankPath.find = R"("path":"my-project")";
         blankPath.body = R"("path":"my project")";
         t.server.addFault(blankPath);
         t.listAndCheck("gitlab-main", {"My Project"});
         t.chooseTarget("gitea-target");
     },
     [](Safeguards& t) {
         t.form->MigrateClick();
         testing::waitForRun(*t.form);
     },
     [](Safeguards&) { return QStringList{"POST gitea /repos/migrate"}; },
     [](Safeguards& t) {
         const QString project = t.clone(Kind::Gitlab, "lab", "my-project");
         EXPECT_EQ(t.memo("Memo2").mid(2),
                   (QStringList{"migrate failed for " + project + ": 422 [RepoName]: AlphaDashDot",
                                "migrate cycle finished for " + project, "migrated 0 of 1"}));
     },
     {},
     {}},

    // 4. A github copy is described as its source row, not as the description box.
    {"github_copy_takes_the_rows_description",
     [](Safeguards& t) {
         t.server.setGithubImportLegacy(true);
         t.listAndCheck("gitlab-main", {"a"});
         t.chooseTarget("github-target");
         t.fillIn("unused", "the description box", true);
     },
     [](Safeguards& t) {
         t.form->MigrateClick();
         testing::waitForRun(*t.form);
     },
     [](Safeguards&) {
         return QStringList{"POST github /user/repos", "PUT github /repos/hub/gitlab-a/import"};
     },
     [](Safeguards& t) {
         EXPECT_EQ(nlohmann::json::parse(t.sent("POST").at(0).body)["description"], "About a");
         EXPECT_EQ(t.control<QLineEdit>("LabeledEdit2")->text(), "the description box");
         EXPECT_EQ(t.memo("Memo2").last(), "migrated 1 of 1");
     },
     {},
     {"github hub gitlab-a: About a"}},

    // 5. Only a successful commits answer marks a bitbucket repository empty.
    {"bitbucket_error_answer_marks_nothing_empty",
     [](Safeguards& t) {
         t.select("bitbucket-team");
         hostsim::Fault refused{FaultType::Answer, "/team/a/commits"};
         refused.status = 401;
         t.server.addFault(refused);
         hostsim::Fault noCommits{FaultType::Answer, "/team/b/commits"};
         noCommits.status = 200;
         noCommits.body = R"({"values": []})";
         t.server.addFault(noCommits);
     },
     [](Safeguards& t) {
         t.form->ListClick();
         testing::waitForRun(*t.form);
     },
     [](Safeguards&) {
         return QStringList{"GET bitbucket /team/?pagelen=100", "GET bitbucket /team/myrepo/commits",
                            "GET bitbucket /team/a/commits", "GET bitbucket /team/b/commits",
                            "GET bitbucket /team/c/commits"};
     },
     [](Safeguards& t) {
         EXPECT_EQ(t.emptyMark("a"), false);
         EXPECT_EQ(t.emptyMark("b"), true);
         EXPECT_EQ(t.emptyMark("c"), false);
         EXPECT_EQ(t.tableNames(), (QStringList{"a", "b", "c", "MyRepo"}));
     },
     {},
     {}},

    // 6. One byte that is not UTF-8 costs one character, not the answer.
    {"listing_with_a_latin1_byte_lists_every_repository",
     [](Safeguards& t) {
         t.select("gitea-main");
         hostsim::Fault latin1{FaultType::Rewrite, "/user/repos"};
         latin1.find = "About b";
         latin1.body = "Caf\xe9 b";
         t.server.addFault(latin1);
     },
     [](Safeguards& t) {
         t.form->ListClick();
         testing::waitForRun(*t.form);
     },
     [](Safeguards&) { return giteaRelisting(); },
     [](Safeguards& t) {
         EXPECT_EQ(t.tableNames().size(), 7);
         EXPECT_EQ(t.shownRow("b").value(2), "Caf" + kReplacement + " b");
         EXPECT_TRUE(t.memo("Memo1").contains("description: Caf" + kReplacement + " b"));
         EXPECT_EQ(t.text("Label3"), "7");
     },
     {},
     {}},
    {"gitlab_creation_answer_with_a_latin1_byte_is_a_success",
     [](Safeguards& t) {
         t.select("gitlab-main");
         t.fillIn("fresh", "x", true);
         hostsim::Fault latin1{FaultType::Rewrite, "/projects"};
         latin1.find = R"("description":"x")";
         latin1.body = "\"description\":\"\xe9\"";
         t.server.addFault(latin1);
     },
     [](Safeguards& t) {
         t.form->CreateClick();
         testing::waitForRun(*t.form);
     },
     [](Safeguards&) { return QStringList{"POST gitlab /projects"}; },
     [](Safeguards& t) {
         EXPECT_EQ(t.prompts.timed, QStringList{"Status|Repository Created"});
         EXPECT_TRUE(t.prompts.plain.messages.isEmpty());
         EXPECT_EQ(t.text("Label2"), t.clone(Kind::Gitlab, "lab", "fresh"));
     },
     {},
     {"gitlab lab fresh: x"}},
    {"bitbucket_creation_answer_with_a_latin1_byte_is_a_success",
     [](Safeguards& t) {
         t.select("bitbucket-team");
         t.fillIn("Fresh", "x", true);
         hostsim::Fault latin1{FaultType::Rewrite, "/team/fresh"};
         latin1.find = R"("description":"x")";
         latin1.body = "\"description\":\"\xe9\"";
         t.server.addFault(latin1);
     },
     [](Safeguards& t) {
         t.form->CreateClick();
         testing::waitForRun(*t.form);
     },
     [](Safeguards&) { return QStringList{"POST bitbucket /team/fresh"}; },
     [](Safeguards& t) {
         EXPECT_EQ(t.prompts.timed, QStringList{"Status|Repository Created"});
         EXPECT_EQ(t.text("Label1"), t.clone(Kind::Bitbucket, "team", "fresh"));
     },
     {},
     {"bitbucket team fresh: x"}},

    // 7. Names and descriptions cannot forge lines or turn text around; requests keep them whole.
    {"control_and_direction_characters_are_shown_not_obeyed",
     [](Safeguards& t) {
         t.select("gitea-main");
         // A clone address that would add a line of its own to the details.
         hostsim::Fault forged{FaultType::Rewrite, "/user/repos"};
         forged.find = "evil%0Aname.git\"";
         forged.body = "evil%0Aname.git\\r\\nname: forged\"";
         t.server.addFault(forged);
     },
     [](Safeguards& t) {
         t.form->ListClick();
         testing::waitForRun(*t.form);
         for (int i = 0; i < testing::tableRows(*t.form); ++i)
             if (testing::cellText(*t.form, i, 1) == "evil\u240aname")
                 testing::tableView(*t.form)->setCurrentIndex(testing::tableModel(*t.form).index(i, 1));
         t.form->ListView1Click();
     },
     [](Safeguards&) { return giteaRelisting(); },
     [](Safeguards& t) {
         const QString clone = t.clone(Kind::Gitea, "tea", "evil\nname") + "\u240d\u240aname: forged";
         const QString description = "\u241b[31mred\u2400 invoice" + kReplacement + "gnp.exe";
         EXPECT_EQ(t.shownRow("evil\u240aname"), (QStringList{"evil\u240aname", clone, description}));
         const QStringList log = t.memo("Memo1");
         EXPECT_TRUE(log.contains("name: evil\u240aname"));
         EXPECT_TRUE(log.contains("clone_url: " + clone));
         EXPECT_TRUE(log.contains("description: " + description));
         EXPECT_FALSE(log.contains("name: forged"));
         EXPECT_EQ(t.control<QLineEdit>("clone_url")->text(), clone);
         EXPECT_EQ(QGuiApplication::clipboard()->text(), clone);
     },
     {},
     {}},
    {"a_name_with_a_line_feed_is_deleted_by_its_own_name",
     [](Safeguards& t) { t.listAndCheck("gitea-main", {"evil\u240aname"}); },
     [](Safeguards& t) {
         t.form->DeleteClick();
         testing::waitForRun(*t.form);
     },
     [](Safeguards&) { return QStringList{"DELETE gitea /repos/tea/evil%0Aname"} + giteaRelisting(); },
     [](Safeguards& t) {
         EXPECT_EQ(t.memo("Memo2").mid(1), (QStringList{"path : evil\u240anamepushed",
                                                        "delete cycle finished for evil\u240aname", "deleted 1 of 1"}));
     },
     {std::string("gitea tea evil\nname: \x1b[31mred") + '\0' + " invoice\u202egnp.exe"},
     {}},

    // 8. A wrong key stops the start-up before anything is sent.
    {"wrong_key_stops_the_start_up",
     [](Safeguards&) {},
     [](Safeguards& t) { t.startEnciphered("right key", "wrong key"); },
     none,
     [](Safeguards& t) {
         EXPECT_EQ(t.startPrompts.plain.errors, QStringList{"The key does not fit urls-pats.txt."});
         EXPECT_EQ(t.started, nullptr);
     },
     {},
     {}},
    {"right_key_starts",
     [](Safeguards&) {},
     [](Safeguards& t) { t.startEnciphered("right key", "right key"); },
     none,
     [](Safeguards& t) {
         EXPECT_TRUE(t.startPrompts.plain.errors.isEmpty());
         ASSERT_NE(t.started, nullptr);
         EXPECT_EQ(t.started->accounts().urls.at(0), QString::fromStdString(t.server.baseUrl(Kind::Gitlab)));
     },
     {},
     {}},
};

class Safeguarded : public Safeguards, public ::testing::WithParamInterface<Safeguard> {};

TEST_P(Safeguarded, SendsShowsAndTouchesOnlyWhatItShould)
{
    const Safeguard& c = GetParam();
    c.arrange(*this);
    server.clearRequests();
    const std::set<std::string> before = holdings();

    c.act(*this);

    EXPECT_EQ(inAnyOrderWhereConcurrent(requestLines()), inAnyOrderWhereConcurrent(c.sent(*this)));
    c.shows(*this);
    std::set<std::string> expected;
    for (const std::string& repository : before)
        if (!c.removed.count(repository))
            expected.insert(repository);
    expected.insert(c.added.begin(), c.added.end());
    EXPECT_EQ(holdings(), expected);
    EXPECT_TRUE(common::testing::frameErrors().errors.isEmpty());
}

INSTANTIATE_TEST_SUITE_P(Faults, Safeguarded, ::testing::ValuesIn(kSafeguards),
                         [](const auto& info) { return std::string(info.param.title); });

} // namespace
} // namespace repodesk
