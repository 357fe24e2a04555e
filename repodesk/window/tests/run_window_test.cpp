// The operations off the window's thread, driven through the real window: it repaints
// and shows its progress while a slow service answers, Cancel (and Esc) stop after the
// request in flight and keep what was done, the buttons wait while a run goes, and a
// running git is ended.
#include "repodesk/window/testing/operations_fixture.h"

#include <QElapsedTimer>
#include <QFile>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QStandardPaths>
#include <QTest>

#include <csignal>

namespace repodesk {
namespace {

using hostsim::Fault;
using hostsim::FaultType;
using hostsim::Kind;
using testing::waitForRun;

constexpr int kPages = 10; // of gitea's 50 repositories each

hostsim::Seed largeGiteaSeed()
{
    hostsim::Seed seed = testing::operationsSeed();
    for (int i = 0; seed.accounts[1].repositories.size() < size_t(kPages * 50); ++i)
        seed.accounts[1].repositories.push_back(testing::repository("bulk-" + std::to_string(i)));
    return seed;
}

// Counts the paint events of one widget.
class PaintCounter : public QObject {
public:
    explicit PaintCounter(QWidget* widget) { widget->installEventFilter(this); }
    int paints = 0;

protected:
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() == QEvent::Paint)
            ++paints;
        return false;
    }
};

class RunWindow : public testing::Operations {
protected:
    RunWindow() : Operations(largeGiteaSeed())
    {
        form->show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(form.get()));
    }
    // The page requests of a listing, and the migration requests.
    int sentWith(const std::string& part) const
    {
        int count = 0;
        for (const auto& request : server.requests())
            count += request.target.find(part) != std::string::npos;
        return count;
    }
    QString status() const { return control<QLabel>("RunStatus")->text(); }
    bool waitForStatus(const QString& text)
    {
        return QTest::qWaitFor([&] { return status() == text; }, 60000);
    }
    // Page number or a later one on its way: several go out at once, so "page 2" may be gone already.
    bool waitForPageFrom(int number)
    {
        return QTest::qWaitFor([&] { return status().startsWith("page ") && status().mid(5).toInt() >= number; },
                               60000);
    }
    void pagesLate(int milliseconds)
    {
        Fault late{FaultType::Delay, "/user/repos?page="};
        late.delayMs = milliseconds;
        server.addFault(late);
    }
};

TEST_F(RunWindow, CancelInTheMiddleOfAListingKeepsThePagesFetched)
{
    pagesLate(500);
    select("gitea-main");
    auto* statusLine = control<QLabel>("RunStatus");
    PaintCounter paints(statusLine);
    form->ListClick();
    EXPECT_TRUE(form->isRunning());
    EXPECT_TRUE(statusLine->isVisible());
    EXPECT_TRUE(control<QPushButton>("Cancel")->isVisible());
    EXPECT_EQ(form->cursor().shape(), Qt::BusyCursor);

    ASSERT_TRUE(waitForPageFrom(3));
    EXPECT_GT(paints.paints, 0) << "the window did not repaint while the pages came";
    // The rows of the pages in come while the next ones are asked for.
    EXPECT_TRUE(QTest::qWaitFor([&] { return testing::tableRows(*form) >= 100; }, 5000));
    EXPECT_TRUE(form->isRunning());
    // The last page asked for: the one the status line names, or a later one of the few in
    // flight at once when the work moved on before the window showed it.
    const int pageInFlight = status().mid(5).toInt();
    QTest::mouseClick(control<QPushButton>("Cancel"), Qt::LeftButton);
    QElapsedTimer sinceCancel;
    sinceCancel.start();
    waitForRun(*form);
    ::testing::Test::RecordProperty("milliseconds_from_cancel_to_end", int(sinceCancel.elapsed()));

    // Only the requests in flight were answered (4 at once); nothing was asked for after them.
    const int pages = sentWith("/user/repos?page=");
    EXPECT_GE(pages, pageInFlight);
    EXPECT_LE(pages, pageInFlight + 4);
    EXPECT_LT(pages, kPages);
    EXPECT_EQ(testing::tableRows(*form), pages * 50);
    EXPECT_EQ(memo("Memo2").last(),
              QString("listing cancelled after page %1: the pages after it were not fetched").arg(pages));
    EXPECT_FALSE(statusLine->isVisible());
    EXPECT_NE(form->cursor().shape(), Qt::BusyCursor);
    EXPECT_TRUE(control<QPushButton>("List")->isEnabled());
}

TEST_F(RunWindow, EscapeStopsAListingAsCancelDoes)
{
    pagesLate(300);
    select("gitea-main");
    form->ListClick();
    ASSERT_TRUE(waitForPageFrom(2));
    QTest::keyClick(form.get(), Qt::Key_Escape);
    waitForRun(*form);
    EXPECT_LT(sentWith("/user/repos?page="), kPages);
    EXPECT_TRUE(memo("Memo2").last().startsWith("listing cancelled after page "));
}

TEST_F(RunWindow, AClickDuringARunDoesNotFireAfterIt)
{
    pagesLate(200);
    select("gitea-main");
    form->ListClick();
    ASSERT_TRUE(waitForPageFrom(2));
    for (const char* name : {"List", "Create", "Delete", "Migrate"}) {
        QPushButton* button = control<QPushButton>(name);
        EXPECT_FALSE(button->isEnabled()) << name;
        QTest::mouseClick(button, Qt::LeftButton);
    }
    // Called directly, as a shortcut would: nothing starts while a run goes.
    form->CreateClick();
    form->ListClick();
    waitForRun(*form);
    QTest::qWait(300);
    EXPECT_FALSE(form->isRunning());
    EXPECT_EQ(sentWith("/user/repos?page="), kPages); // one listing
    EXPECT_TRUE(sent("POST").empty());
    EXPECT_TRUE(sent("DELETE").empty());
    EXPECT_TRUE(prompts.timed.isEmpty());
    for (const char* name : {"List", "Create", "Delete", "Migrate"})
        EXPECT_TRUE(control<QPushButton>(name)->isEnabled()) << name;
}

TEST_F(RunWindow, CancelInTheMiddleOfAMigrationKeepsWhatWasCopied)
{
    // Another label of the same simulator account: the target must not be the source's own label.
    listAndCheck("bitbucket-to-gitea", {"a", "b", "c", "taken", "twin"});
    chooseTarget("gitea-target");
    control<QCheckBox>("cprefix")->setChecked(false);
    Fault late{FaultType::Delay, "/repos/migrate"};
    late.delayMs = 500;
    server.addFault(late);

    // gitea takes three at once: a, b and c are in flight when Cancel comes.
    form->MigrateClick();
    ASSERT_TRUE(waitForStatus("migrating 3 of 5: c"));
    QTest::mouseClick(control<QPushButton>("Cancel"), Qt::LeftButton);
    waitForRun(*form);

    EXPECT_EQ(sentWith("/repos/migrate"), 3);
    for (const char* name : {"a", "b", "c"})
        EXPECT_TRUE(exists(Kind::Gitea, "tgt", name)) << name;
    EXPECT_FALSE(exists(Kind::Gitea, "tgt", "taken"));
    EXPECT_FALSE(exists(Kind::Gitea, "tgt", "twin"));
    const QStringList log = memo("Memo2");
    auto clone = [&](const char* name) { return QString::fromStdString(server.cloneUrl(Kind::Gitea, "tea", name)); };
    EXPECT_EQ(log.filter("migrate cycle finished for "),
              (QStringList{"migrate cycle finished for " + clone("a"), "migrate cycle finished for " + clone("b"),
                           "migrate cycle finished for " + clone("c")}));
    EXPECT_EQ(log.mid(log.size() - 3), (QStringList{"not migrated, cancelled: " + clone("taken"),
                                                    "not migrated, cancelled: " + clone("twin"), "migrated 3 of 5"}));
}

TEST_F(RunWindow, CancelDuringAGitCopyEndsGit)
{
    // A git that waits for ever in place of the real one; it writes its process number first.
    QTemporaryDir tools, cache;
    QFile fakeGit(tools.filePath("git"));
    ASSERT_TRUE(fakeGit.open(QIODevice::WriteOnly));
    fakeGit.write(("#!/bin/sh\necho $$ > \"" + tools.filePath("pid") + "\"\nexec sleep 600\n").toUtf8());
    fakeGit.close();
    fakeGit.setPermissions(fakeGit.permissions() | QFile::ExeOwner);
    const QByteArray savedPath = qgetenv("PATH");
    const QByteArray savedCache = qgetenv("XDG_CACHE_HOME");
    qputenv("PATH", tools.path().toUtf8() + ":" + savedPath);
    qputenv("XDG_CACHE_HOME", cache.path().toUtf8());

    listAndCheck("gitlab-main", {"a", "b"});
    chooseTarget("github-target");
    form->MigrateClick();
    ASSERT_TRUE(waitForStatus("copying with git: gitlab-a"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return QFile::exists(tools.filePath("pid")); }, 60000));
    QTest::mouseClick(control<QPushButton>("Cancel"), Qt::LeftButton);
    waitForRun(*form);
    qputenv("PATH", savedPath);
    if (savedCache.isNull())
        qunsetenv("XDG_CACHE_HOME");
    else
        qputenv("XDG_CACHE_HOME", savedCache);

    QFile pidFile(tools.filePath("pid"));
    ASSERT_TRUE(pidFile.open(QIODevice::ReadOnly));
    const pid_t gitPid = pid_t(pidFile.readAll().trimmed().toInt());
    EXPECT_NE(::kill(gitPid, 0), 0) << "git still runs";
    const QStringList log = memo("Memo2");
    EXPECT_EQ(log.filter("git copy finished with exit code 143").size(), 1) << log.join('\n').toStdString();
    EXPECT_FALSE(exists(Kind::Github, "hub", "gitlab-b"));
    const QString b = QString::fromStdString(server.cloneUrl(Kind::Gitlab, "lab", "b"));
    EXPECT_EQ(log.mid(log.size() - 2), (QStringList{"not migrated, cancelled: " + b, "migrated 0 of 2"}));
}

} // namespace
} // namespace repodesk
