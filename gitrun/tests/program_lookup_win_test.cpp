// Which git.exe the runner starts on Windows: the first one in an absolute folder of PATH,
// never one in the current directory or beside the program, where CreateProcess would look
// first (a git.exe planted in a repository would run).
#include "gitrun/run_console_command.h"

#include <QCoreApplication>
#include <QDir>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <windows.h>

namespace {

// The child that writes its own path, built beside this test (scripts/windows-build).
QString childProgram()
{
    return QCoreApplication::applicationDirPath() + "/gitrun_module_path_child.exe";
}

// Sets a variable of the process's own environment, which the runner reads, until it ends.
class EnvironmentValue {
public:
    EnvironmentValue(const wchar_t* name, const QString& value) : name_(name)
    {
        wchar_t saved[32768];
        const DWORD length = GetEnvironmentVariableW(name, saved, DWORD(std::size(saved)));
        wasSet_ = length > 0 || GetLastError() != ERROR_ENVVAR_NOT_FOUND;
        saved_ = std::wstring(saved, length);
        SetEnvironmentVariableW(name, reinterpret_cast<const wchar_t*>(value.utf16()));
    }
    ~EnvironmentValue() { SetEnvironmentVariableW(name_, wasSet_ ? saved_.c_str() : nullptr); }
    EnvironmentValue(const EnvironmentValue&) = delete;
    EnvironmentValue& operator=(const EnvironmentValue&) = delete;

private:
    const wchar_t* name_;
    std::wstring saved_;
    bool wasSet_ = false;
};

struct LookupCase {
    const char* name;
    QStringList gitExe; // folders (under the test's root; "@program" beside this test) given a git.exe
    QStringList others; // files or, ending in "/", folders planted as well
    QString path;       // PATH, "@" standing for the root in native form
    const char* ran;    // the folder whose git.exe ran, or null: none may run
};

class ProgramLookup : public ::testing::TestWithParam<LookupCase> {};

TEST_P(ProgramLookup, StartsOnlyTheFirstGitExeInAnAbsoluteFolderOfPath)
{
    const LookupCase& c = GetParam();
    QTemporaryDir root;
    const QDir rootDir(root.path());
    QStringList planted;
    auto place = [&](const QString& where) {
        return where == "@program" ? QCoreApplication::applicationDirPath() : rootDir.filePath(where);
    };
    for (const QString& folder : c.gitExe) {
        QDir().mkpath(place(folder));
        const QString target = place(folder) + "/git.exe";
        ASSERT_TRUE(QFile::copy(childProgram(), target)) << target.toStdString();
        planted << target;
    }
    for (const QString& other : c.others) {
        if (other.endsWith('/')) {
            QDir().mkpath(rootDir.filePath(other));
        } else {
            QDir().mkpath(QFileInfo(rootDir.filePath(other)).path());
            QFile file(rootDir.filePath(other));
            ASSERT_TRUE(file.open(QIODevice::WriteOnly));
            file.write("@echo planted\r\n");
        }
    }
    QDir().mkpath(rootDir.filePath("work"));
    const QString savedCurrent = QDir::currentPath();
    ASSERT_TRUE(QDir::setCurrent(rootDir.filePath("work")));
    std::string output;
    int32_t exitCode = -1;
    {
        QString path = c.path;
        const EnvironmentValue pathValue(L"PATH", path.replace("@", QDir::toNativeSeparators(root.path())));
        output = gitrun::RunConsoleCommand(std::string("git"), std::string("status"), exitCode);
    }
    QDir::setCurrent(savedCurrent);
    for (const QString& file : planted)
        QFile::remove(file);

    if (!c.ran) {
        EXPECT_EQ(output, "") << "a git.exe ran that must not";
        EXPECT_EQ(exitCode, -1);
        return;
    }
    EXPECT_EQ(exitCode, 0);
    EXPECT_EQ(QString::fromStdString(output).toLower(), QDir::toNativeSeparators(place(c.ran) + "/git.exe").toLower());
}

INSTANTIATE_TEST_SUITE_P(
    Windows, ProgramLookup,
    ::testing::Values(
        LookupCase{"plantedInTheCurrentDirectory", {"work"}, {}, "@\\empty", nullptr},
        LookupCase{"plantedBesideTheProgram", {"@program"}, {}, "@\\empty", nullptr},
        LookupCase{"currentDirectoryBeforePath", {"work", "tools"}, {}, "@\\empty;@\\tools", "tools"},
        LookupCase{"relativeFoldersPassedOver", {"work", "work/sub", "tools"}, {}, ".;sub;\\sub;;@\\tools", "tools"},
        LookupCase{"onlyRelativeFolders", {"work", "work/sub"}, {}, ".;sub", nullptr},
        LookupCase{"quotedFolderWithASemicolon", {"semi;colon"}, {}, "\"@\\semi;colon\"", "semi;colon"},
        LookupCase{"trailingSeparator", {"tools"}, {}, "@\\tools\\", "tools"},
        LookupCase{"folderNamedGitExePassedOver", {"tools"}, {"first/git.exe/"}, "@\\first;@\\tools", "tools"},
        LookupCase{"batchFilesNeverTaken", {"tools"}, {"first/git.cmd", "first/git.bat"}, "@\\first;@\\tools", "tools"},
        LookupCase{"onlyABatchFile", {}, {"first/git.cmd"}, "@\\first", nullptr}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(ProgramLookup, AGitExeFoundNowhereIsTheReason)
{
    QTemporaryDir root;
    std::string failure;
    const EnvironmentValue pathValue(L"PATH", QDir::toNativeSeparators(root.path()));
    EXPECT_EQ(gitrun::ConsoleProcess::start("git status", {}, {}, &failure), nullptr);
    EXPECT_EQ(failure, "no git.exe in any folder of PATH");
}

} // namespace
