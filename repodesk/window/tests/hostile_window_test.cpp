// The real window offscreen against hostile answers, one row per answer: what each row
// shows is that no request reached another address (so no token did), which rows stay,
// the message the user sees, and that the operation ends (the limits keep every row
// within its test time).
#include "common/output_view/output_view.h"
#include "common/testing/recording_prompts.h"
#include "hostsim/server.h"
#include "repodesk/window/Unit1.h"
#include "repodesk/window/testing/recording_prompts.h"
#include "repodesk/window/testing/repo_table_access.h"
#include "repodesk/window/testing/run_wait.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QLabel>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

#include <memory>

namespace repodesk {
namespace {

using hostsim::Fault;
using hostsim::FaultType;
using hostsim::Kind;

// Where a redirect sends the request.
enum class Elsewhere { none, anotherPort, plainHttp };
// What the user does once the account was listed without faults.
enum class Action { list, migrateToGitea };
// Where the row's message shows.
enum class Shown { lastMemo1Line, errorBox, label5 };

struct HostileCase {
    const char* name;
    Kind kind;
    int repositories;
    Fault fault;
    Elsewhere elsewhere;
    Action action;
    int rowsAfter;
    Shown shown;
    QString message;         // the whole line or caption; for the error box a part of it
    int secondsAllowed = 60; // the window's overall limit per request
};

// The faults of the rows, on requests whose target holds `target`.
Fault on(const char* target, FaultType type)
{
    return Fault{type, target};
}
Fault redirect(const char* target, int status)
{
    Fault f{FaultType::Redirect, target};
    f.status = status; // the location is set by the test: another server of its own
    return f;
}
Fault huge(const char* target, long long bytes)
{
    Fault f{FaultType::HugeBody, target};
    f.bytes = bytes;
    return f;
}
Fault drip(const char* target, int delayMs)
{
    Fault f{FaultType::Drip, target};
    f.delayMs = delayMs;
    return f;
}
Fault deep(const char* target, int depth)
{
    Fault f{FaultType::DeepNesting, target};
    f.depth = depth;
    return f;
}

std::string tokenOf(Kind kind)
{
    return std::string("token-of-") + hostsim::kindWord(kind);
}

hostsim::SeedAccount account(Kind kind, const std::string& login, int repositories)
{
    hostsim::SeedAccount account;
    account.kind = kind;
    account.login = login;
    account.token = tokenOf(kind) + "-" + login;
    if (kind == Kind::Bitbucket) {
        account.workspace = login;
        account.email = login + "@example.com";
    }
    for (int i = 0; i < repositories; ++i)
        account.repositories.push_back({"repo-" + std::to_string(100 + i), "number " + std::to_string(i)});
    return account;
}

class HostileWindow : public ::testing::TestWithParam<HostileCase> {
protected:
    void SetUp() override
    {
        const HostileCase& c = GetParam();
        hostsim::Seed seed;
        seed.accounts = {account(c.kind, "owner", c.repositories), account(Kind::Gitea, "target", 0)};
        home = std::make_unique<hostsim::Server>(
            seed, hostsim::ServerOptions{.tls = true, .caDir = homeCa.path().toStdString()});
        foreign = std::make_unique<hostsim::Server>(
            seed, hostsim::ServerOptions{.tls = true, .caDir = foreignCa.path().toStdString()});
        plain = std::make_unique<hostsim::Server>(seed);
        for (hostsim::Server* server : {home.get(), foreign.get(), plain.get()})
            server->start();

        // Both TLS servers are trusted: only the redirect rule keeps a request from the foreign one.
        QFile bundle(work.filePath("bundle.pem"));
        ASSERT_TRUE(bundle.open(QIODevice::WriteOnly));
        for (hostsim::Server* server : {home.get(), foreign.get()}) {
            QFile ca(QString::fromStdString(server->caFile()));
            ASSERT_TRUE(ca.open(QIODevice::ReadOnly));
            bundle.write(ca.readAll());
        }
        bundle.close();

        const std::string id = c.kind == Kind::Bitbucket ? "owner,owner@example.com" : "owner";
        QFile credentials(work.filePath("noenc-urls-pats.txt"));
        ASSERT_TRUE(credentials.open(QIODevice::WriteOnly));
        credentials.write(("free\n" + std::string(hostsim::kindWord(c.kind)) + "-source\n" + home->baseUrl(c.kind) +
                           "\n" + id + "\n" + tokenOf(c.kind) + "-owner\n" + "free\ngitea-target\n" +
                           home->baseUrl(Kind::Gitea) + "\ntarget\n" + tokenOf(Kind::Gitea) + "-target\n")
                              .c_str());
        credentials.close();
        form = std::make_unique<TForm1>(QStringList{}, work.path(), prompts);
        for (HttpClient* client : {&form->IdHTTP1(), &form->IdHTTP2()}) {
            client->setCaBundle(work.filePath("bundle.pem"));
            client->setLimits(
                {HttpLimits().answerBytes, std::chrono::seconds(c.secondsAllowed), std::chrono::seconds(60)});
        }
        form->setMigrationLimits(
            {HttpLimits().answerBytes, std::chrono::seconds(c.secondsAllowed), std::chrono::seconds(0)});
    }

    template <class T> T* control(const char* name) const { return form->findChild<T*>(QString::fromLatin1(name)); }
    int rows() const { return testing::tableRows(*form); }
    void list()
    {
        QTest::mouseClick(control<QPushButton>("List"), Qt::LeftButton);
        testing::waitForRun(*form);
    }

    QTemporaryDir work, homeCa, foreignCa;
    std::unique_ptr<hostsim::Server> home, foreign, plain;
    testing::RecordingPrompts prompts;
    std::unique_ptr<TForm1> form;
};

TEST_P(HostileWindow, SendsNoTokenElsewhereKeepsRowsAndSaysWhatHappened)
{
    const HostileCase& c = GetParam();
    list();
    ASSERT_EQ(rows(), c.repositories);
    Fault hostile = c.fault;
    if (c.elsewhere != Elsewhere::none) {
        const hostsim::Server& target = c.elsewhere == Elsewhere::plainHttp ? *plain : *foreign;
        hostile.location = target.rootUrl() + "/moved-here";
    }
    home->addFault(hostile);
    const int errorsBefore = int(common::testing::frameErrors().errors.size());

    if (c.action == Action::list) {
        list();
    } else {
        testing::tableModel(*form).setChecked(0, true);
        control<QComboBox>("ComboBox2")->setCurrentIndex(0);
        form->ComboBox2Change(0);
        QTest::mouseClick(control<QPushButton>("Migrate"), Qt::LeftButton);
        testing::waitForRun(*form);
    }

    EXPECT_TRUE(foreign->requests().empty());
    EXPECT_TRUE(plain->requests().empty());
    EXPECT_EQ(rows(), c.rowsAfter);
    const QStringList errors = common::testing::frameErrors().errors.mid(errorsBefore);
    switch (c.shown) {
    case Shown::lastMemo1Line:
        EXPECT_EQ(control<common::OutputView>("Memo1")->text().split('\n').last(), c.message);
        EXPECT_TRUE(errors.isEmpty()) << errors.join('\n').toStdString();
        break;
    case Shown::errorBox:
        ASSERT_EQ(errors.size(), 1);
        EXPECT_TRUE(errors[0].contains(c.message)) << errors[0].toStdString();
        break;
    case Shown::label5:
        EXPECT_EQ(control<QLabel>("Label5")->text(), c.message);
        EXPECT_TRUE(errors.isEmpty()) << errors.join('\n').toStdString();
        break;
    }
}

const qint64 k200MB = 200LL * 1000 * 1000;

INSTANTIATE_TEST_SUITE_P(
    Answers, HostileWindow,
    ::testing::Values(
        HostileCase{"NextPageRedirectedToAnotherPort", Kind::Gitlab, 150, redirect("page=2", 302),
                    Elsewhere::anotherPort, Action::list, 100, Shown::lastMemo1Line,
                    "listing cut at page 2: redirected to another address, not followed"},
        HostileCase{"NextPageRedirectedToPlainHttp", Kind::Github, 140, redirect("page=2", 302), Elsewhere::plainHttp,
                    Action::list, 100, Shown::lastMemo1Line,
                    "listing cut at page 2: redirected to another address, not followed"},
        HostileCase{"MigrationRedirectedToAnotherPort", Kind::Gitlab, 3, redirect("/repos/migrate", 307),
                    Elsewhere::anotherPort, Action::migrateToGitea, 3, Shown::label5, "307"},
        HostileCase{"NextPageLinkingToItself", Kind::Github, 10, on("/user/repos", FaultType::SelfLinkingNextPage),
                    Elsewhere::none, Action::list, 10, Shown::lastMemo1Line,
                    "listing cut after page 1: the next page is one already fetched"},
        HostileCase{"BitbucketNextMemberNamingItself", Kind::Bitbucket, 3,
                    on("pagelen=", FaultType::SelfLinkingNextPage), Elsewhere::none, Action::list, 3,
                    Shown::lastMemo1Line, "listing cut after page 1: the next page is one already fetched"},
        HostileCase{"EveryPageTheFirstAgain", Kind::Gitea, 3, on("/user/repos", FaultType::RepeatedPage),
                    Elsewhere::none, Action::list, 3, Shown::lastMemo1Line,
                    "listing cut at page 2: it repeats repositories already listed"},
        HostileCase{"PagesWithoutEnd", Kind::Gitea, 1, on("/user/repos", FaultType::EndlessPages), Elsewhere::none,
                    Action::list, 2000, Shown::lastMemo1Line,
                    "listing cut after page 2000: the service announces still more pages"},
        HostileCase{"Answer200MB", Kind::Github, 10, huge("/user/repos", k200MB), Elsewhere::none, Action::list, 10,
                    Shown::errorBox, "The answer is larger than 64 MiB"},
        HostileCase{"AnswerWithoutEnd", Kind::Github, 10, huge("/user/repos", 0), Elsewhere::none, Action::list, 10,
                    Shown::errorBox, "The answer is larger than 64 MiB"},
        HostileCase{"AnswerDrippingSlowly", Kind::Gitea, 3, drip("/user/repos", 100), Elsewhere::none, Action::list, 3,
                    Shown::errorBox, "timed out", 3},
        HostileCase{"NameNested58000Deep", Kind::Github, 140, deep("page=2", 58000), Elsewhere::none, Action::list, 100,
                    Shown::lastMemo1Line, "listing cut at page 2: its answer holds no repositories"}),
    [](const auto& info) { return std::string(info.param.name); });

} // namespace
} // namespace repodesk
