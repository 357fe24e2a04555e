// Bulk work through the real window while hostsim limits its rate: the status strip counts a
// wait down, Cancel ends it at once and Memo2 says what was not done, and a bulk deletion
// refused every 20th request still ends with every repository gone.
#include "repodesk/engine/testing/fast_clock.h"
#include "repodesk/window/testing/operations_fixture.h"

#include <QLabel>
#include <QPushButton>
#include <QTest>

namespace repodesk {
namespace {

using hostsim::Fault;
using hostsim::FaultType;
using hostsim::Kind;
using testing::waitForRun;

constexpr int kBulk = 200;

hostsim::Seed bulkSeed()
{
    hostsim::Seed seed = testing::operationsSeed();
    for (int i = 1; i <= kBulk; ++i)
        seed.accounts[1].repositories.push_back(testing::repository("bulk-" + std::to_string(i)));
    return seed;
}

class BulkWindow : public testing::Operations {
protected:
    BulkWindow() : Operations(bulkSeed())
    {
        form->show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(form.get()));
    }
    QString status() const { return control<QLabel>("RunStatus")->text(); }
    bool waitForStatus(const QString& text)
    {
        return QTest::qWaitFor([&] { return status() == text; }, 60000);
    }
};

TEST_F(BulkWindow, CancelEndsARateLimitsWaitAtOnceAndSaysWhatWasNotDone)
{
    listAndCheck("my-github", {"a", "b"});
    Fault refusal{FaultType::RateLimit, "/repos/octo/a"};
    refusal.retryAfter = 3600;
    server.addFault(refusal);
    form->DeleteClick();
    ASSERT_TRUE(waitForStatus("github rate limit: waiting 3600 s")) << status().toStdString();
    QTest::mouseClick(control<QPushButton>("Cancel"), Qt::LeftButton);
    waitForRun(*form);
    EXPECT_EQ(memo("Memo2").mid(3),
              (QStringList{"not deleted, cancelled: a", "not deleted, cancelled: b", "deleted 0 of 2"}));
    EXPECT_EQ(sent("DELETE").size(), 1u);
    EXPECT_TRUE(sent("GET").empty()); // a cancelled deletion lists nothing more
    EXPECT_TRUE(exists(Kind::Github, "octo", "a"));
}

TEST_F(BulkWindow, CancelDuringACreationsWaitCreatesNothing)
{
    select("gitea-main");
    fillIn("fresh", "x", true);
    Fault refusal{FaultType::RateLimit, "/user/repos"};
    refusal.retryAfter = 3600;
    server.addFault(refusal);
    form->CreateClick();
    ASSERT_TRUE(waitForStatus("gitea rate limit: waiting 3600 s")) << status().toStdString();
    form->CancelClick();
    waitForRun(*form);
    EXPECT_EQ(memo("Memo1").last(), "not created, cancelled: fresh");
    EXPECT_TRUE(prompts.plain.messages.isEmpty());
    EXPECT_TRUE(prompts.timed.isEmpty());
    EXPECT_FALSE(exists(Kind::Gitea, "tea", "fresh"));
}

TEST_F(BulkWindow, EveryTwentiethRequestRefusedStillDeletesAll)
{
    QStringList names;
    for (int i = 1; i <= kBulk; ++i)
        names << QString("bulk-%1").arg(i);
    listAndCheck("gitea-main", names);
    QStringList tableOrder;
    for (const RepoRecord& row : form->checkedRecords())
        tableOrder << row.name;
    form->setPacing(testing::fastPacing(40)); // each 2 s wait in 50 ms
    Fault refusal{FaultType::RateLimit};
    refusal.every = 20;
    refusal.retryAfter = 2;
    server.addFault(refusal);
    form->DeleteClick();
    waitForRun(*form);

    const QStringList log = memo("Memo2");
    EXPECT_TRUE(log.filter("delete refused").isEmpty()) << log.filter("delete refused").join('\n').toStdString();
    EXPECT_TRUE(log.contains(QString("deleted %1 of %1").arg(kBulk)));
    // In the table's order, as the rows were queued.
    QStringList finished = log.filter("delete cycle finished for ");
    ASSERT_EQ(finished.size(), kBulk);
    for (QString& line : finished)
        line.remove("delete cycle finished for ");
    EXPECT_EQ(finished, tableOrder);
    for (const QString& name : names)
        EXPECT_FALSE(exists(Kind::Gitea, "tea", name.toStdString())) << name.toStdString();
    EXPECT_GT(sent("DELETE").size(), std::size_t(kBulk)); // the refused ones went again
    EXPECT_EQ(tableNames(), (QStringList{"a", "b", "c", "taken", "twin"}));
}

} // namespace
} // namespace repodesk
