#pragma once
// A window over a credentials file whose accounts live on a hostsim server started over
// HTTPS for each test, with helpers to select accounts, list, check rows and read what the
// server received.
#include "common/output_view/output_view.h"
#include "hostsim/server.h"
#include "repodesk/engine/testing/hosted_seed.h"
#include "repodesk/window/Unit1.h"
#include "repodesk/window/testing/recording_prompts.h"
#include "repodesk/window/testing/repo_table_access.h"
#include "repodesk/window/testing/run_wait.h"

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
    QStringList tableNames() const { return testing::columnTexts(*form, 1); }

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
