// Start-up of the real main window, built offscreen: repository name, credentials file
// choice, key prompt, account lists and selectors, and how each failure ends.
#include "common/output_view/output_view.h"
#include "common/testing/crash_probe.h"
#include "common/widgets/app_frame.h"
#include "credentials/credentials_file.h"
#include "credentials/tcodec.h"
#include "repodesk/window/Unit1.h"
#include "repodesk/window/testing/recording_prompts.h"

#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QLineEdit>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>
#include <sys/stat.h>

namespace repodesk {
namespace {

// One 5-line record of the credentials file.
struct Account {
    QString label;
    QString url;
    QString id;
    QString pat;
};

QStringList recordLines(const std::vector<Account>& accounts)
{
    QStringList lines;
    for (const Account& a : accounts)
        lines << QStringLiteral("free text") << a.label << a.url << a.id << a.pat;
    return lines;
}

const std::vector<Account> kLabelCases{
    {"my-github-mirror", "https://api.github.example", "octo", "ghp_0123"},
    {"gitlab-main", "https://gitlab.example/api/v4", "zz", "glpat-x"},
    {"gitea-and-github", "https://gitea.example/api/v1", "zuvo", "t"},
    {"bitbucket-to-gitea", "https://api.bitbucket.example/2.0/repositories", "ws,me@example.org", "ATBB1"},
    {"nothing", "https://nowhere.example", "nobody", ""},
};

// A program directory, the prompts' answers, and the main window built on them.
struct Desk {
    QTemporaryDir programDir;
    testing::RecordingPrompts prompts;

    QString plainPath() const { return programDir.filePath("noenc-urls-pats.txt"); }
    QString encryptedPath() const { return programDir.filePath("urls-pats.txt"); }

    void writePlain(const QStringList& lines, const QString& path = {})
    {
        credentials::writeLinesAtomically(path.isEmpty() ? plainPath() : path, lines);
    }

    // Lines 2 to 4 of each record enciphered under key.
    void writeEncrypted(const std::vector<Account>& accounts, const QString& key, const QString& path = {})
    {
        credentials::TCodec codec;
        codec.Password(key);
        QStringList lines = recordLines(accounts);
        for (int i = 0; i < lines.size(); ++i)
            if (i % 5 >= 2)
                lines[i] = codec.EncryptAnsiString(lines[i]);
        credentials::writeLinesAtomically(path.isEmpty() ? encryptedPath() : path, lines);
    }

    std::unique_ptr<TForm1> start(const QStringList& arguments = {})
    {
        return std::make_unique<TForm1>(arguments, programDir.path(), prompts);
    }

    template <typename T> static T* control(QWidget& form, const char* name)
    {
        T* found = form.findChild<T*>(name);
        EXPECT_NE(found, nullptr) << name;
        return found;
    }
    static QStringList items(QComboBox* box)
    {
        QStringList texts;
        for (int i = 0; i < box->count(); ++i)
            texts << box->itemText(i);
        return texts;
    }
};

class StartUp : public ::testing::Test, public Desk {};

struct NameCase {
    const char* name;
    QStringList arguments;
    const char* repositoryName;
};

class RepositoryName : public StartUp, public ::testing::WithParamInterface<NameCase> {};

TEST_P(RepositoryName, ComesFromTheArgumentsDirectory)
{
    writePlain(recordLines({kLabelCases[0]}));
    auto form = start(GetParam().arguments);
    EXPECT_EQ(control<QLineEdit>(*form, "LabeledEdit1")->text(), QString::fromUtf8(GetParam().repositoryName));
}

INSTANTIATE_TEST_SUITE_P(Arguments, RepositoryName,
                         ::testing::Values(NameCase{"fileInDirectory", {"C:\\src\\my repo\\readme.txt"}, "my-repo"},
                                           NameCase{"trailingSeparator", {"C:\\src\\my repo\\"}, "my-repo"},
                                           NameCase{"directoryWithoutSeparator", {"C:\\src\\my repo"}, "src"},
                                           NameCase{"posixPath", {"/home/u/my repo/x"}, "my-repo"},
                                           NameCase{"onlyTheFirstArgument", {"/a/first/x", "/b/second/y"}, "first"},
                                           NameCase{"noArgument", {}, "foobar"}, NameCase{"bareName", {"myrepo"}, ""}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(StartUp, LoadsEveryAccountIntoTheListsSelectorsAndMemo)
{
    writePlain(recordLines(kLabelCases));
    auto form = start();

    EXPECT_EQ(prompts.keyPrompts, 0);
    EXPECT_EQ(form->accounts().labels,
              QStringList({"my-github-mirror", "gitlab-main", "gitea-and-github", "bitbucket-to-gitea", "nothing"}));
    EXPECT_EQ(form->accounts().ids[3], "ws,me@example.org");
    EXPECT_EQ(form->accounts().pats[0], "ghp_0123");
    EXPECT_EQ(form->targets().labels, QStringList({"my-github-mirror", "gitea-and-github", "bitbucket-to-gitea"}));
    EXPECT_EQ(form->targets().urls[2], "https://api.bitbucket.example/2.0/repositories");
    EXPECT_EQ(form->targets().pats[1], "t");

    auto* accounts = control<QComboBox>(*form, "ComboBox1");
    auto* targets = control<QComboBox>(*form, "ComboBox2");
    EXPECT_EQ(items(accounts), form->accounts().labels);
    EXPECT_EQ(accounts->currentIndex(), 0);
    EXPECT_EQ(items(targets), form->targets().labels);
    EXPECT_EQ(targets->currentIndex(), 0);
    EXPECT_EQ(targets->currentText(), "my-github-mirror");
    EXPECT_EQ(form->currentAccount(), 0);
    EXPECT_EQ(form->currentKind(), "github");
    EXPECT_EQ(control<QLineEdit>(*form, "Prefix")->text(), "github");

    const QString memo = control<common::OutputView>(*form, "Memo1")->text();
    EXPECT_EQ(memo.split('\n').mid(0, 8),
              QStringList({"my-github-mirror", "https://api.github.example", "octo", "********", "gitlab-main",
                           "https://gitlab.example/api/v4", "zz", "*******"}));
    EXPECT_EQ(memo.split('\n').size(), 20);
    EXPECT_FALSE(memo.contains("ghp_0123"));
    EXPECT_EQ(control<QLineEdit>(*form, "pat")->echoMode(), QLineEdit::Password);
}

TEST_F(StartUp, SelectingAnAccountMovesTheCurrentAccountAndKind)
{
    writePlain(recordLines(kLabelCases));
    auto form = start();
    auto* selector = control<QComboBox>(*form, "ComboBox1");
    const char* kinds[] = {"github", "gitlab", "gitea", "bitbucket", "unknown"};
    for (int i = 0; i < 5; ++i) {
        selector->setCurrentIndex(i);
        emit selector->activated(i);
        EXPECT_EQ(form->currentAccount(), i);
        EXPECT_EQ(form->currentKind(), kinds[i]) << kLabelCases[i].label.toStdString();
        EXPECT_EQ(control<QLineEdit>(*form, "Prefix")->text(), kinds[i]);
    }

    // Typing an account's label selects it; text that names none leaves the selection.
    selector->lineEdit()->clear();
    QTest::keyClicks(selector->lineEdit(), "gitlab-main");
    EXPECT_EQ(form->currentAccount(), 1);
    EXPECT_EQ(form->currentKind(), "gitlab");
    QTest::keyClicks(selector->lineEdit(), "-typo");
    EXPECT_EQ(form->currentAccount(), 1);
    EXPECT_EQ(control<QLineEdit>(*form, "Prefix")->text(), "gitlab");
}

// Its Japanese text takes a fallback font: it comes once the window shows, and a description
// given before stays.
TEST_F(StartUp, TheDefaultDescriptionComesOnceTheWindowShows)
{
    writePlain(recordLines(kLabelCases));
    auto form = start();
    auto* description = control<QLineEdit>(*form, "LabeledEdit2");
    EXPECT_TRUE(description->text().isEmpty());
    form->show();
    EXPECT_TRUE(QTest::qWaitFor([&] { return !description->text().isEmpty(); }, 5000));
    EXPECT_EQ(description->text(), QString::fromUtf8("何か説明を書いておく"));

    auto given = start();
    control<QLineEdit>(*given, "LabeledEdit2")->setText("mine");
    given->show();
    QTest::qWait(50);
    EXPECT_EQ(control<QLineEdit>(*given, "LabeledEdit2")->text(), "mine");
}

TEST_F(StartUp, PlainFileIsPreferredOverTheEncipheredOne)
{
    writePlain(recordLines({kLabelCases[1]}));
    writeEncrypted({kLabelCases[0]}, "key");
    prompts.key = "key";
    auto form = start();
    EXPECT_EQ(prompts.keyPrompts, 0);
    EXPECT_EQ(form->accounts().labels, QStringList({"gitlab-main"}));
}

TEST_F(StartUp, EncipheredFileIsReadWithTheTypedKey)
{
    writeEncrypted(kLabelCases, "typed key");
    prompts.key = "typed key";
    auto form = start();
    EXPECT_EQ(prompts.keyPrompts, 1);
    EXPECT_EQ(form->accounts().urls[1], "https://gitlab.example/api/v4");
    EXPECT_EQ(form->accounts().ids[3], "ws,me@example.org");
    EXPECT_EQ(form->accounts().pats[0], "ghp_0123");
    EXPECT_EQ(form->targets().ids, QStringList({"octo", "zuvo", "ws,me@example.org"}));
    const QString memo = control<common::OutputView>(*form, "Memo1")->text();
    EXPECT_TRUE(memo.contains("https://gitea.example/api/v1\nzuvo\n*\n"));
    EXPECT_FALSE(memo.contains("ghp_0123"));
}

TEST_F(StartUp, WithoutAFileTheChosenFileIsReadWithTheKey)
{
    QTemporaryDir elsewhere;
    writeEncrypted({kLabelCases[2]}, "k", elsewhere.filePath("mine.txt"));
    prompts.chosenFile = elsewhere.filePath("mine.txt");
    prompts.key = "k";
    auto form = start();
    EXPECT_EQ(prompts.plain.messages, QStringList({"urls-pats.txt needed"}));
    EXPECT_EQ(prompts.fileChoices, 1);
    EXPECT_EQ(prompts.keyPrompts, 1);
    EXPECT_EQ(form->accounts().urls, QStringList({"https://gitea.example/api/v1"}));
}

TEST_F(StartUp, CancelledFileChoiceEndsWithoutAskingForTheKey)
{
    EXPECT_THROW(start(), common::QuietExit);
    EXPECT_EQ(prompts.plain.messages, QStringList({"urls-pats.txt needed"}));
    EXPECT_EQ(prompts.fileChoices, 1);
    EXPECT_EQ(prompts.keyPrompts, 0);
}

TEST_F(StartUp, WholeRecordsOnlyAfterCommentsAreRemoved)
{
    // 12 lines: two accounts, the last two lines are ignored.
    QStringList twelve = recordLines({kLabelCases[0], kLabelCases[1]}) << "tail 1"
                                                                       << "tail 2";
    writePlain(twelve);
    EXPECT_EQ(start()->accounts().size(), 2);

    // "#x" goes; " #x" stays and shifts the record after it by one line.
    QStringList lines = recordLines({kLabelCases[0], kLabelCases[1]});
    lines.insert(5, "#x");
    writePlain(lines);
    EXPECT_EQ(start()->accounts().labels, QStringList({"my-github-mirror", "gitlab-main"}));
    lines[5] = " #x";
    writePlain(lines);
    auto shifted = start();
    ASSERT_EQ(shifted->accounts().size(), 2);
    EXPECT_EQ(shifted->accounts().labels[1], "free text");
    EXPECT_EQ(shifted->accounts().ids[1], "https://gitlab.example/api/v4");
    EXPECT_EQ(shifted->accounts().pats[1], "zz");
}

// The credentials files are looked for beside the program first, then in the user's
// configuration folder; the first folder that holds either file is used, and in it the
// plain file wins.
enum class Holds { nothing, plain, enciphered, both };

struct FolderCase {
    const char* name;
    Holds besideProgram;
    Holds userConfig;
    const char* loadedLabel; // the label of the file that was read
    bool keyAsked;
};

class CredentialsFolderOrder : public ::testing::TestWithParam<FolderCase> {};

TEST_P(CredentialsFolderOrder, FirstFolderHoldingAFileIsUsed)
{
    const FolderCase& c = GetParam();
    Desk desk;
    QTemporaryDir config;
    auto fill = [&](Holds holds, const QString& folder, const QString& where) {
        if (holds == Holds::plain || holds == Holds::both)
            desk.writePlain(recordLines({{"github-plain-" + where, "https://host.example/api", "i", "p"}}),
                            QDir(folder).filePath("noenc-urls-pats.txt"));
        if (holds == Holds::enciphered || holds == Holds::both)
            desk.writeEncrypted({{"github-enciphered-" + where, "https://host.example/api", "i", "p"}}, "key",
                                QDir(folder).filePath("urls-pats.txt"));
    };
    fill(c.besideProgram, desk.programDir.path(), "beside");
    fill(c.userConfig, config.path(), "config");
    desk.prompts.key = "key";

    TForm1 form({}, CredentialsFolders(desk.programDir.path(), config.path()), desk.prompts);
    EXPECT_EQ(form.accounts().labels, QStringList{QString::fromLatin1(c.loadedLabel)});
    EXPECT_EQ(desk.prompts.keyPrompts, c.keyAsked ? 1 : 0);
    EXPECT_EQ(desk.prompts.fileChoices, 0);
    EXPECT_TRUE(desk.prompts.plain.messages.isEmpty());
}

INSTANTIATE_TEST_SUITE_P(
    StartUp, CredentialsFolderOrder,
    ::testing::Values(
        FolderCase{"plainBesideTheProgramWins", Holds::plain, Holds::both, "github-plain-beside", false},
        FolderCase{"encipheredBesideTheProgramWinsOverAPlainConfig", Holds::enciphered, Holds::plain,
                   "github-enciphered-beside", true},
        FolderCase{"plainInTheConfigFolder", Holds::nothing, Holds::plain, "github-plain-config", false},
        FolderCase{"encipheredInTheConfigFolder", Holds::nothing, Holds::enciphered, "github-enciphered-config", true},
        FolderCase{"plainWinsInTheConfigFolder", Holds::nothing, Holds::both, "github-plain-config", false}),
    [](const auto& info) { return std::string(info.param.name); });

// With neither file anywhere the dialog opens in the configuration folder, which is made
// for the user's eyes only when it does not exist yet.
TEST_F(StartUp, WithoutAFileTheDialogOpensInTheConfigFolderMadePrivate)
{
    QTemporaryDir home;
    const QString config = home.filePath(".config/repodesk");
    prompts.chosenFile = "";
    EXPECT_THROW(TForm1({}, CredentialsFolders(programDir.path(), config), prompts), common::QuietExit);
    EXPECT_EQ(prompts.plain.messages, QStringList({"urls-pats.txt needed"}));
    EXPECT_EQ(prompts.chooserFolder, config);
    ASSERT_TRUE(QFileInfo(config).isDir());
    EXPECT_EQ(QFileInfo(config).permissions() & (QFile::ReadGroup | QFile::WriteGroup | QFile::ExeGroup |
                                                 QFile::ReadOther | QFile::WriteOther | QFile::ExeOther),
              QFile::Permissions());

    // A folder the user made is left as it is.
    QTemporaryDir existing;
    QFile::setPermissions(existing.path(),
                          QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner | QFile::ReadGroup | QFile::ExeGroup);
    EXPECT_THROW(TForm1({}, CredentialsFolders(programDir.path(), existing.path()), prompts), common::QuietExit);
    EXPECT_TRUE(QFileInfo(existing.path()).permissions() & QFile::ReadGroup);
}

// The box keeps its text; under it, which files are looked for where and what an account
// looks like in them; the dialog's title says what to pick.
TEST_F(StartUp, WithoutAFileTheBoxSaysWhatToWriteAndWhere)
{
    QTemporaryDir home;
    const QString config = home.filePath(".config/repodesk");
    EXPECT_THROW(TForm1({}, CredentialsFolders(programDir.path(), config), prompts), common::QuietExit);
    EXPECT_EQ(prompts.plain.messages, QStringList({"urls-pats.txt needed"}));
    ASSERT_EQ(prompts.informativeTexts.size(), 1);
    const QString said = prompts.informativeTexts[0];
    for (const QString& part : {QString("noenc-urls-pats.txt"), QString("urls-pats.txt"), config, programDir.path(),
                                QString("five lines"), QString("\nmy-github-mirror\nhttps://api.github.com\n")})
        EXPECT_TRUE(said.contains(part)) << part.toStdString() << " in " << said.toStdString();
    EXPECT_TRUE(prompts.chooserCaption.contains("enciphered")) << prompts.chooserCaption.toStdString();
    EXPECT_TRUE(prompts.chooserCaption.contains("urls-pats.txt"));
}

struct ConfigHomeCase {
    const char* name;
    const char* xdgConfigHome; // nullptr: unset
    QString expected;          // "~" stands for the home folder
};

class UserConfigFolder : public ::testing::TestWithParam<ConfigHomeCase> {};

TEST_P(UserConfigFolder, FollowsXdgConfigHome)
{
    const QByteArray saved = qgetenv("XDG_CONFIG_HOME");
    const bool wasSet = qEnvironmentVariableIsSet("XDG_CONFIG_HOME");
    if (GetParam().xdgConfigHome)
        qputenv("XDG_CONFIG_HOME", GetParam().xdgConfigHome);
    else
        qunsetenv("XDG_CONFIG_HOME");
    const QString folder = userConfigFolder();
    if (wasSet)
        qputenv("XDG_CONFIG_HOME", saved);
    else
        qunsetenv("XDG_CONFIG_HOME");
    EXPECT_EQ(folder, QString(GetParam().expected).replace("~", QDir::homePath()));
}

INSTANTIATE_TEST_SUITE_P(StartUp, UserConfigFolder,
                         ::testing::Values(ConfigHomeCase{"set", "/srv/cfg", "/srv/cfg/repodesk"},
                                           ConfigHomeCase{"unset", nullptr, "~/.config/repodesk"},
                                           ConfigHomeCase{"empty", "", "~/.config/repodesk"}),
                         [](const auto& info) { return std::string(info.param.name); });

// Each failure of the start-up ends the program through the frame: the error box shows
// a clear message (none for a cancelled file choice) and no window is shown.
struct FailureCase {
    const char* name;
    std::function<void(Desk&)> arrange;
    QStringList arguments;
    const char* message; // expected part of the error box's text; empty: no error box
};

class Failures : public ::testing::TestWithParam<FailureCase> {};

TEST_P(Failures, EndTheProgramCleanly)
{
    Desk setting;
    GetParam().arrange(setting);
    bool built = false;
    const int exitCode = common::runMainWindow(setting.prompts, [&]() -> std::unique_ptr<QWidget> {
        auto form = setting.start(GetParam().arguments);
        built = true;
        // Never reach the message loop, even when the start-up wrongly succeeds.
        throw std::runtime_error("the window was built");
    });
    EXPECT_EQ(exitCode, 0);
    EXPECT_FALSE(built);
    if (QString(GetParam().message).isEmpty()) {
        EXPECT_TRUE(setting.prompts.plain.errors.isEmpty()) << setting.prompts.plain.errors.join("|").toStdString();
    } else {
        ASSERT_EQ(setting.prompts.plain.errors.size(), 1);
        EXPECT_TRUE(setting.prompts.plain.errors[0].contains(GetParam().message))
            << setting.prompts.plain.errors[0].toStdString();
    }
    for (const QString& error : setting.prompts.plain.errors)
        EXPECT_FALSE(error.contains("ghp_0123"));
}

INSTANTIATE_TEST_SUITE_P(
    StartUp, Failures,
    ::testing::Values(FailureCase{"noFileChosen", [](Desk&) {}, {}, ""},
                      FailureCase{"chosenFileVanished",
                                  [](Desk& s) { s.prompts.chosenFile = s.programDir.filePath("gone.txt"); },
                                  {},
                                  "gone.txt"},
                      FailureCase{"plainFileUnreadable",
                                  [](Desk& s) { QDir(s.programDir.path()).mkdir("noenc-urls-pats.txt"); },
                                  {},
                                  "noenc-urls-pats.txt"},
                      FailureCase{"noAccount",
                                  [](Desk& s) {
                                      s.writePlain({"0", "github", "url", "id"});
                                  },
                                  {},
                                  "no account"},
                      FailureCase{"emptyKey",
                                  [](Desk& s) {
                                      s.writeEncrypted(kLabelCases, "key");
                                      s.prompts.key = "";
                                  },
                                  {},
                                  "TSimpleCodec.Begin_DecryptMemory - Wrong mode."},
                      FailureCase{"damagedCipherLine",
                                  [](Desk& s) {
                                      s.writeEncrypted({kLabelCases[0]}, "key");
                                      QStringList lines = credentials::readLines(s.encryptedPath());
                                      lines[4] = "ABCDEFGH"; // six bytes: not a whole cipher block
                                      credentials::writeLinesAtomically(s.encryptedPath(), lines);
                                      s.prompts.key = "key";
                                  },
                                  {},
                                  "Invalid ciphertext"},
                      FailureCase{"argumentWithControlCharacter",
                                  [](Desk& s) { s.writePlain(recordLines({kLabelCases[0]})); },
                                  {"C:\\src\\a\x01"
                                   "b\\readme.txt"},
                                  "command-line argument"},
                      FailureCase{"blankArgument",
                                  [](Desk& s) { s.writePlain(recordLines({kLabelCases[0]})); },
                                  {"   "},
                                  "command-line argument"},
                      // Whoever may write the file may send the tokens to a server of theirs.
                      FailureCase{"plainFileOthersMayChange",
                                  [](Desk& s) {
                                      s.writePlain(recordLines({kLabelCases[0]}));
                                      QFile::setPermissions(s.plainPath(), QFile::Permissions(0x6666));
                                  },
                                  {},
                                  "may be changed by other users (mode 0666)"},
                      // A named pipe would hold the start-up for ever.
                      FailureCase{"plainFileIsANamedPipe",
                                  [](Desk& s) { mkfifo(QFile::encodeName(s.plainPath()).constData(), 0600); },
                                  {},
                                  "is not a regular file but a named pipe"}),
    [](const auto& info) { return std::string(info.param.name); });

// A file that others may read is loaded; the log says so first, with what mends it.
TEST_F(StartUp, AFileOthersMayReadIsLoadedWithAWarningFirst)
{
    writePlain(recordLines({kLabelCases[0]}));
    QFile::setPermissions(plainPath(), QFile::Permissions(0x6644));
    auto form = start();
    const QStringList memo = control<common::OutputView>(*form, "Memo1")->text().split('\n');
    EXPECT_EQ(memo.value(0).toStdString(), QString("Other users may read \"%1\" (mode 0644). \"chmod go-r '%1'\" "
                                                   "keeps them out.")
                                               .arg(plainPath())
                                               .toStdString());
    EXPECT_EQ(memo.mid(1, 2), (QStringList{kLabelCases[0].label, kLabelCases[0].url}));
}

// A crash dump would hold every token in clear text.
TEST(RepodeskProgram, LeavesNoCoreDumpWhenItCrashes)
{
    common::testing::expectNoCoreDumpFrom(REPODESK_PROGRAM);
}

} // namespace
} // namespace repodesk
