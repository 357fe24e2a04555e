// The service layer as the Windows build runs it under wine: against the simulator running
// natively on the loopback over HTTPS, through the system's TLS with the simulator's CA.
// REPODESK_REMOTE_CREDENTIALS names the credentials file the simulator wrote, REPODESK_REMOTE_SEED
// its seed, CURL_CA_BUNDLE its CA; without them there is nothing to talk to and the tests skip.
// REPODESK_REMOTE_FOREIGN_CREDENTIALS names the file of a second simulator whose CA is another.
#include "repodesk/engine/accounts/account_file.h"
#include "repodesk/engine/listing/listing_run.h"
#include "repodesk/engine/run/run_context.h"
#include "repodesk/engine/services/service.h"

#include <QFile>
#include <QSet>
#include <gtest/gtest.h>
#include <iostream>
#include <nlohmann/json.hpp>

namespace repodesk {
namespace {

struct Remote : ::testing::Test {
    void SetUp() override
    {
        const QString credentials = qEnvironmentVariable("REPODESK_REMOTE_CREDENTIALS");
        const QString seedPath = qEnvironmentVariable("REPODESK_REMOTE_SEED");
        if (credentials.isEmpty() || seedPath.isEmpty())
            GTEST_SKIP() << "no simulator: REPODESK_REMOTE_CREDENTIALS and REPODESK_REMOTE_SEED are unset";
        accounts = readAccountFile(credentials, false, QString()).accounts;
        QFile seedFile(seedPath);
        ASSERT_TRUE(seedFile.open(QIODevice::ReadOnly)) << seedPath.toStdString();
        seed = nlohmann::json::parse(seedFile.readAll().toStdString());
    }

    // The names the seed gives the account of this label ("hostsim-<kind>-<login>") that its
    // own listing holds: gitlab's and bitbucket's hold neither a group's nor another workspace's.
    QSet<QString> seededNames(const QString& label) const
    {
        QSet<QString> names;
        for (const auto& account : seed.at("accounts")) {
            const std::string kind = account.at("kind").get<std::string>();
            const QString seededLabel =
                QString::fromStdString("hostsim-" + kind + "-" + account.at("login").get<std::string>());
            if (seededLabel != label)
                continue;
            const bool ownOnly = kind == "gitlab" || kind == "bitbucket";
            for (const auto& repository : account.at("repositories"))
                if (!ownOnly || !repository.contains("owner"))
                    names.insert(QString::fromStdString(repository.at("name").get<std::string>()));
        }
        return names;
    }

    static QSet<QString> listedNames(HostingService& service, ServiceClients& clients)
    {
        DirectRun run;
        QSet<QString> names;
        const ListingResult result = listAccount(service, clients, run, [&](ListingRows rows) {
            for (const ListedRepository& repository : rows.repositories)
                names.insert(repository.name);
        });
        EXPECT_FALSE(result.failure) << "the listing failed";
        EXPECT_TRUE(result.refused.isEmpty()) << result.refused.toStdString();
        EXPECT_TRUE(result.cut.isEmpty()) << result.cut.toStdString();
        return names;
    }

    AccountLists accounts;
    nlohmann::json seed;
};

TEST_F(Remote, EveryAccountListsItsSeededRepositories)
{
    ASSERT_EQ(accounts.size(), 4);
    for (int i = 0; i < accounts.size(); ++i) {
        SCOPED_TRACE(accounts.labels[i].toStdString());
        ServiceClients clients;
        const std::unique_ptr<HostingService> service = makeService(accounts.at(i), clients);
        ASSERT_TRUE(service);
        const QSet<QString> seeded = seededNames(accounts.labels[i]);
        EXPECT_FALSE(seeded.isEmpty());
        EXPECT_EQ(listedNames(*service, clients), seeded);
    }
}

TEST_F(Remote, EveryAccountCreatesAndDeletesARepository)
{
    const QString name = QStringLiteral("made-under-wine");
    for (int i = 0; i < accounts.size(); ++i) {
        SCOPED_TRACE(accounts.labels[i].toStdString());
        ServiceClients clients;
        const std::unique_ptr<HostingService> service = makeService(accounts.at(i), clients);
        ASSERT_TRUE(service);
        const CreationResult created = service->create({name, QStringLiteral("checked from Windows"), true});
        EXPECT_TRUE(created.created) << created.outcome.failureLine.toStdString() << " " << created.outcome.status();
        EXPECT_TRUE(listedNames(*service, clients).contains(name));
        const DeletionResult deleted = service->remove(RepositoryRef{name});
        EXPECT_TRUE(deleted.outcome.succeeded())
            << deleted.outcome.failureLine.toStdString() << " " << deleted.outcome.status();
        EXPECT_FALSE(listedNames(*service, clients).contains(name));
    }
}

// The CA file is what decides: a server whose certificate another authority signed is refused
// before anything is sent (without a CA file, curl under wine accepts any certificate).
TEST(RemoteForeign, AServerOfAnotherAuthorityIsRefused)
{
    const QString credentials = qEnvironmentVariable("REPODESK_REMOTE_FOREIGN_CREDENTIALS");
    if (credentials.isEmpty() || qEnvironmentVariable("CURL_CA_BUNDLE").isEmpty())
        GTEST_SKIP() << "no second simulator: REPODESK_REMOTE_FOREIGN_CREDENTIALS or CURL_CA_BUNDLE is unset";
    const AccountLists accounts = readAccountFile(credentials, false, QString()).accounts;
    ASSERT_EQ(accounts.size(), 4);
    for (int i = 0; i < accounts.size(); ++i) {
        SCOPED_TRACE(accounts.labels[i].toStdString());
        ServiceClients clients;
        const std::unique_ptr<HostingService> service = makeService(accounts.at(i), clients);
        ASSERT_TRUE(service);
        DirectRun run;
        int rows = 0;
        const ListingResult result =
            listAccount(*service, clients, run, [&](ListingRows listed) { rows += int(listed.repositories.size()); });
        EXPECT_EQ(rows, 0);
        ASSERT_TRUE(result.failure) << "the listing went through";
        try {
            std::rethrow_exception(result.failure);
        } catch (const std::exception& refused) {
            std::cout << "refused: " << refused.what() << "\n";
            EXPECT_NE(std::string(refused.what()).find("schannel: CertGetCertificateChain trust error"),
                      std::string::npos)
                << refused.what();
        }
    }
}

} // namespace
} // namespace repodesk
