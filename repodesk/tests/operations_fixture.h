#pragma once
// A window over a credentials file whose accounts live on a hostsim server started over
// HTTPS for each test, with helpers to select accounts, list, check rows and read what the
// server received.
#include "common/output_view.h"
#include "hostsim/server.h"
#include "repodesk/Unit1.h"
#include "repodesk/tests/recording_prompts.h"
#include "repodesk/tests/repo_table_access.h"
#include "repodesk/tests/run_wait.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QTemporaryDir>
#include <QUrl>
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace repodesk::testing {

using hostsim::Kind;

// One record of the credentials file; several labels may stand for one simulator account.
struct Record {
    QString label;
    Kind kind;
    std::string owner; // login; bitbucket: the workspace
    std::string token;
};

inline const std::string kBitbucketUser = "dev@example.com";

inline const Record kRecords[] = {
    {"gitlab-main", Kind::Gitlab, "lab", "glpat-lab-token"},
    {"gitea-main", Kind::Gitea, "tea", "gitea-tea-token"},
    {"my-github", Kind::Github, "octo", "ghp-octo-token"},
    {"bitbucket-team", Kind::Bitbucket, "team", "bb-team-token"},
    {"gitea-target", Kind::Gitea, "tgt", "gitea-tgt-token"},
    {"github-target", Kind::Github, "hub", "ghp-hub-token"},
    {"bitbucket-to-gitea", Kind::Gitea, "tea", "gitea-tea-token"},
    {"gitea-github-mirror", Kind::Gitea, "tea", "gitea-tea-token"},
    {"nothing", Kind::Gitea, "tea", "gitea-tea-token"},
    {"gitlab-wrong-token", Kind::Gitlab, "lab", "glpat-wrong-token"},
};

inline hostsim::SeedRepository repository(const std::string& name, const std::string& description = "")
{
    hostsim::SeedRepository repo;
    repo.name = name;
    repo.description = description.empty() ? "About " + name : description;
    return repo;
}

inline hostsim::Seed operationsSeed()
{
    auto account = [](Kind kind, const std::string& owner, const std::string& token, std::vector<std::string> names) {
        hostsim::SeedAccount a;
        a.kind = kind;
        a.login = kind == Kind::Bitbucket ? "dev" : owner;
        a.token = token;
        if (kind == Kind::Bitbucket) {
            a.workspace = owner;
            a.email = kBitbucketUser;
        }
        for (const std::string& name : names)
            a.repositories.push_back(repository(name));
        return a;
    };
    hostsim::Seed seed;
    seed.accounts = {
        account(Kind::Gitlab, "lab", "glpat-lab-token", {"proj", "My Project", "a", "b", "c"}),
        account(Kind::Gitea, "tea", "gitea-tea-token", {"taken", "a", "b", "c"}),
        account(Kind::Github, "octo", "ghp-octo-token", {"taken", "a", "b", "c"}),
        account(Kind::Bitbucket, "team", "bb-team-token", {"MyRepo", "a", "b", "c"}),
        account(Kind::Gitea, "tgt", "gitea-tgt-token", {"proj", "gitlab-proj"}),
        account(Kind::Github, "hub", "ghp-hub-token", {"proj", "gitlab-proj"}),
    };
    seed.accounts[1].repositories.push_back(repository("twin", "the same as its sibling"));
    return seed;
}

// The CA file must keep one path for the whole process: the HTTP client reads CURL_CA_BUNDLE once.
inline const std::string& caDirectory()
{
    static QTemporaryDir directory;
    static const std::string path = directory.path().toStdString();
    return path;
}

inline hostsim::ServerOptions tlsOptions()
{
    hostsim::ServerOptions options;
    options.tls = true;
    options.caDir = caDirectory();
    return options;
}

class Operations : public ::testing::Test {
protected:
    explicit Operations(const hostsim::Seed& seed = operationsSeed()) : server(seed, tlsOptions())
    {
        server.start();
        qputenv("CURL_CA_BUNDLE", QByteArray::fromStdString(server.caFile()));
        QFile file(dir.filePath("noenc-urls-pats.txt"));
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        for (const Record& r : kRecords) {
            const std::string id = r.kind == Kind::Bitbucket ? r.owner + "," + kBitbucketUser : r.owner;
            file.write(("free text\n" + r.label.toStdString() + "\n" + server.baseUrl(r.kind) + "\n" + id + "\n" +
                        r.token + "\n")
                           .c_str());
        }
        file.close();
        form = std::make_unique<TForm1>(QStringList{}, dir.path(), prompts);
        form->setDeleteChordQuery([this] { return chordHeld; });
    }

    template <class T> T* control(const char* name) const { return form->findChild<T*>(QString::fromLatin1(name)); }
    QString text(const char* label) const { return control<QLabel>(label)->text(); }
    QStringList memo(const char* name) const { return control<common::OutputView>(name)->text().split('\n'); }

    void select(const QString& label)
    {
        const int index = control<QComboBox>("ComboBox1")->findText(label);
        ASSERT_GE(index, 0) << label.toStdString();
        control<QComboBox>("ComboBox1")->setCurrentIndex(index);
        form->ComboBox1Change(index);
    }
    void chooseTarget(const QString& label)
    {
        const int index = control<QComboBox>("ComboBox2")->findText(label);
        ASSERT_GE(index, 0) << label.toStdString();
        control<QComboBox>("ComboBox2")->setCurrentIndex(index);
        form->ComboBox2Change(index);
    }
    void fillIn(const QString& name, const QString& description, bool isPrivate)
    {
        control<QLineEdit>("LabeledEdit1")->setText(name);
        control<QLineEdit>("LabeledEdit2")->setText(description);
        control<QCheckBox>("CheckBox1")->setChecked(isPrivate);
    }
    // Lists the account and checks the rows of those names.
    void listAndCheck(const QString& label, const QStringList& names)
    {
        select(label);
        form->ListClick();
        testing::waitForRun(*form);
        for (int i = 0; i < testing::tableRows(*form); ++i)
            if (names.contains(testing::cellText(*form, i, 1)))
                testing::tableModel(*form).setChecked(i, true);
        ASSERT_EQ(form->checkedRecords().size(), size_t(names.size()));
        server.clearRequests();
    }
    QStringList tableNames() const
    {
        return testing::columnTexts(*form, 1);
    }

    std::vector<hostsim::RecordedRequest> sent(const std::string& method) const { return server.requests(method); }
    // The request target of an address below the kind's base address.
    std::string target(Kind kind, const std::string& suffix) const
    {
        return QUrl(QString::fromStdString(server.baseUrl(kind))).path().toStdString() + suffix;
    }
    bool exists(Kind kind, const std::string& owner, const std::string& path) const
    {
        return server.repository(kind, owner, path).has_value();
    }

    hostsim::Server server;
    QTemporaryDir dir;
    RecordingPrompts prompts;
    std::unique_ptr<TForm1> form;
    bool chordHeld = true;
};

} // namespace repodesk::testing
