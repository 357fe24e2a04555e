#include "bench/git_output/history_generator.h"

#include <QFile>
#include <QProcess>
#include <cstdio>

namespace bench {
namespace {

constexpr int linesPerFile = 800; // about 50 kB each, shown as about 51 kB of added lines

bool runGit(const QString& directory, const QStringList& arguments, const QString& inputFile = {})
{
    QProcess git;
    git.setWorkingDirectory(directory);
    git.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    if (!inputFile.isEmpty())
        git.setStandardInputFile(inputFile);
    git.start("git", arguments);
    if (!git.waitForFinished(-1) || git.exitCode() != 0) {
        std::fprintf(stderr, "git %s failed\n", qPrintable(arguments.join(' ')));
        return false;
    }
    return true;
}

QByteArray fileContent(int fileNumber)
{
    QByteArray content;
    content.reserve(linesPerFile * 64);
    for (int line = 0; line < linesPerFile; ++line) {
        content += "file " + QByteArray::number(fileNumber) + " line " + QByteArray::number(line) +
                   ": the quick brown fox jumps over the lazy dog " + QByteArray::number(fileNumber * 7919 + line, 16) +
                   "\n";
    }
    return content;
}

} // namespace

bool generateHistory(const QString& directory, int logMegabytes)
{
    if (!runGit(directory, {"init", "-q", "-b", "main", "."}))
        return false;
    const QString streamPath = directory + "/.git/fast-import-stream";
    QFile stream(streamPath);
    if (!stream.open(QIODevice::WriteOnly))
        return false;
    const qint64 target = qint64(logMegabytes) * 1024 * 1024;
    qint64 written = 0;
    for (int number = 1; written < target; ++number) {
        const QByteArray content = fileContent(number);
        const QByteArray message = "Add file " + QByteArray::number(number) + "\n";
        stream.write("commit refs/heads/main\n");
        stream.write("committer Bench <bench@example.invalid> " + QByteArray::number(1700000000 + number) + " +0000\n");
        stream.write("data " + QByteArray::number(message.size()) + "\n" + message);
        stream.write("M 644 inline files/f" + QByteArray::number(number) + ".txt\n");
        stream.write("data " + QByteArray::number(content.size()) + "\n" + content + "\n");
        written += content.size() + linesPerFile; // every line gains its "+" in the patch
    }
    stream.close();
    const bool imported = runGit(directory, {"fast-import", "--quiet"}, streamPath);
    QFile::remove(streamPath);
    return imported;
}

} // namespace bench
