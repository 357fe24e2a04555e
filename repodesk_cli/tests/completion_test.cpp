// repodesk-cli's completion scripts, as the program prints them, read by the shells
// themselves: bash completes, zsh parses and registers the function, fish completes. A shell
// that is not installed is skipped.
#include "repodesk_cli/cli_options.h"
#include "repodesk_cli/completion.h"

#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace repodesk::cli {
namespace {

struct Ran {
    int exitCode = -1;
    QString out;
    QString err;
};

Ran runProgram(const QString& program, const QStringList& arguments)
{
    QProcess process;
    process.start(program, arguments);
    EXPECT_TRUE(process.waitForFinished(30000)) << program.toStdString();
    return {process.exitCode(), QString::fromUtf8(process.readAllStandardOutput()),
            QString::fromUtf8(process.readAllStandardError())};
}

// The program's script for shell, in a file of its own.
class Scripts : public ::testing::Test {
protected:
    QString script(const QString& shell, const QString& name = QString())
    {
        const Ran printed = runProgram(QStringLiteral(REPODESK_CLI), {"completion", shell});
        EXPECT_EQ(printed.exitCode, 0) << printed.err.toStdString();
        const QString path = dir.filePath(name.isEmpty() ? "repodesk-cli." + shell : name);
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(printed.out.toUtf8());
        return path;
    }
    static QString shellOrSkip(const char* name) { return QStandardPaths::findExecutable(name); }

    QTemporaryDir dir;
};

struct BashCase {
    const char* name;
    QStringList words; // the command line, the last word the one completed
    QStringList offered;
};

class BashCompletion : public Scripts, public ::testing::WithParamInterface<BashCase> {};

TEST_P(BashCompletion, OffersTheWordsThatFit)
{
    const BashCase& c = GetParam();
    const QString file = script("bash");
    QStringList quoted;
    for (const QString& word : c.words)
        quoted << "'" + word + "'";
    const QString probe = QStringLiteral("source '%1'; COMP_WORDS=(%2); COMP_CWORD=%3; _repodesk_cli; "
                                         "printf '%s\\n' \"${COMPREPLY[@]}\"")
                              .arg(file, quoted.join(' '))
                              .arg(c.words.size() - 1);
    const Ran completed = runProgram("bash", {"--norc", "--noprofile", "-c", probe});
    EXPECT_EQ(completed.exitCode, 0) << completed.err.toStdString();
    EXPECT_TRUE(completed.err.isEmpty()) << completed.err.toStdString();
    EXPECT_EQ(completed.out.split('\n', Qt::SkipEmptyParts), c.offered);
}

INSTANTIATE_TEST_SUITE_P(
    Lines, BashCompletion,
    ::testing::Values(BashCase{"subcommand", {"repodesk-cli", "li"}, {"list"}},
                      BashCase{"subcommandsStartingAlike", {"repodesk-cli", "c"}, {"create", "completion"}},
                      BashCase{"programOption", {"repodesk-cli", "--ver"}, {"--verbose", "--version"}},
                      BashCase{"optionsOfTheSubcommand",
                               {"repodesk-cli", "--quiet", "list", "gitea-home", "--"},
                               {"--key-stdin", "--quiet", "--verbose", "--help", "--owner", "--json", "--tsv"}},
                      BashCase{"afterAnOptionsValue",
                               {"repodesk-cli", "migrate", "--to", "gitea-home", "--p"},
                               {"--prefix", "--public"}},
                      BashCase{"noWordForAValue", {"repodesk-cli", "create", "x", "y", "--description", ""}, {}},
                      BashCase{"shells", {"repodesk-cli", "completion", ""}, {"bash", "zsh", "fish"}}),
    [](const auto& info) { return std::string(info.param.name); });

// Installed as _repodesk-cli in the function path, as the package does.
TEST_F(Scripts, ZshParsesAndRegistersTheScript)
{
    const QString zsh = shellOrSkip("zsh");
    if (zsh.isEmpty())
        GTEST_SKIP() << "zsh is not installed";
    const QString file = script("zsh", "_repodesk-cli");
    const Ran parsed = runProgram(zsh, {"-n", file});
    EXPECT_EQ(parsed.exitCode, 0) << parsed.err.toStdString();
    const Ran loaded =
        runProgram(zsh, {"-f", "-c",
                         QStringLiteral("fpath=('%1' $fpath); autoload -Uz compinit; compinit -u -D; "
                                        "print -r -- $_comps[repodesk-cli]; source '%2'; whence -w _repodesk-cli")
                             .arg(dir.path(), file)});
    EXPECT_EQ(loaded.exitCode, 0) << loaded.err.toStdString();
    EXPECT_TRUE(loaded.err.isEmpty()) << loaded.err.toStdString();
    EXPECT_EQ(loaded.out, "_repodesk-cli\n_repodesk-cli: function\n");
}

TEST_F(Scripts, FishParsesAndCompletes)
{
    const QString fish = shellOrSkip("fish");
    if (fish.isEmpty())
        GTEST_SKIP() << "fish is not installed";
    const QString file = script("fish");
    const Ran parsed = runProgram(fish, {"--no-execute", file});
    EXPECT_EQ(parsed.exitCode, 0) << parsed.err.toStdString();
    auto completions = [&](const QString& line) {
        const Ran completed =
            runProgram(fish, {"--no-config", "-c", QStringLiteral("source '%1'; complete -C '%2'").arg(file, line)});
        EXPECT_TRUE(completed.err.isEmpty()) << completed.err.toStdString();
        QStringList words;
        for (const QString& completion : completed.out.split('\n', Qt::SkipEmptyParts))
            words << completion.section('\t', 0, 0);
        return words;
    };
    EXPECT_EQ(completions("repodesk-cli mi"), QStringList{"migrate"});
    EXPECT_EQ(completions("repodesk-cli migrate gitlab-main --p"), (QStringList{"--prefix", "--public"}));
    EXPECT_EQ(completions("repodesk-cli completion "), (QStringList{"bash", "fish", "zsh"}));
}

// What the scripts offer, the command line takes: every subcommand with each of its options.
TEST(CompletedWords, AreWhatTheCommandLineTakes)
{
    for (const CompletedSubcommand& subcommand : completedSubcommands()) {
        QStringList arguments{subcommand.name};
        if (!subcommand.operandWords.empty())
            arguments << subcommand.operandWords.front();
        else
            arguments << "account"
                      << "name";
        if (QString(subcommand.name) == "migrate")
            arguments << "--to"
                      << "target";
        if (QString(subcommand.name) == "accounts")
            arguments = QStringList{"accounts"};
        if (QString(subcommand.name) == "list" || QString(subcommand.name) == "owners")
            arguments = QStringList{subcommand.name, "account"};
        EXPECT_NO_THROW(parseOptions(arguments)) << subcommand.name;
        for (const CompletedOption& option : subcommand.options) {
            QStringList withOption = arguments;
            if (QString(option.name) == "--all") // in place of the names
                withOption.removeOne("name");
            withOption << option.name;
            if (option.value)
                withOption << "value";
            EXPECT_NO_THROW(parseOptions(withOption)) << subcommand.name << " " << option.name;
        }
        if (subcommand.takesProgramOptions) {
            for (const CompletedOption& option : programOptions())
                EXPECT_NO_THROW(parseOptions(QStringList(arguments) << option.name)) << option.name;
        }
    }
}

} // namespace
} // namespace repodesk::cli
