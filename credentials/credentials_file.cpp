// Reading and writing the credentials file as lines of text.
#include "credentials/credentials_file.h"

#include "credentials/file_access.h"

#include <algorithm>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QStringDecoder>

namespace credentials {
namespace {

// A handful of accounts takes a few hundred bytes; a larger file is not a credentials file,
// and reading it whole would hold the window for minutes.
constexpr qint64 kLargestFile = 16 * 1024 * 1024;

// A byte-order mark chooses the encoding; the marks are tested in this order.
QString decodeText(const QByteArray& bytes, const common::CodePage& codePage)
{
    if (bytes.startsWith("\xEF\xBB\xBF"))
        return QString::fromUtf8(bytes.mid(3));
    if (bytes.startsWith("\xFF\xFE"))
        return QStringDecoder(QStringConverter::Utf16LE)(bytes.mid(2));
    if (bytes.startsWith("\xFE\xFF"))
        return QStringDecoder(QStringConverter::Utf16BE)(bytes.mid(2));
    return codePage.toUnicode(std::string_view(bytes.constData(), static_cast<size_t>(bytes.size())));
}

// CR LF, a lone CR and a lone LF each end a line; a line end at the very end adds no line.
QStringList splitLines(const QString& text)
{
    QStringList lines;
    qsizetype start = 0;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        if (c != u'\r' && c != u'\n')
            continue;
        lines << text.mid(start, i - start);
        if (c == u'\r' && i + 1 < text.size() && text[i + 1] == u'\n')
            ++i;
        start = i + 1;
    }
    if (start < text.size())
        lines << text.mid(start);
    return lines;
}

} // namespace

QString shownPath(const QString& path)
{
    return QDir::toNativeSeparators(QFileInfo(path).absoluteFilePath());
}

QStringList readLines(const QString& path, const common::CodePage& codePage)
{
    QFile file;
    openForReading(file, path);
    // At most one byte past the ceiling, so neither a huge file nor a device fills the memory.
    // Read in pieces: each read allocates the whole size it asks for.
    constexpr qint64 kPiece = 64 * 1024;
    QByteArray bytes;
    while (bytes.size() <= kLargestFile) {
        const QByteArray part = file.read(std::min<qint64>(kPiece, kLargestFile + 1 - bytes.size()));
        if (part.isEmpty())
            break;
        bytes += part;
    }
    if (bytes.size() > kLargestFile) {
        const QString size = file.size() > kLargestFile ? QString::number(file.size())
                                                        : QStringLiteral("more than %1").arg(kLargestFile);
        throw FileError(QStringLiteral("File \"%1\" is too large: %2 bytes; a credentials file holds at most 16 MiB.")
                            .arg(shownPath(path), size)
                            .toStdString());
    }
    if (file.error() != QFileDevice::NoError)
        throw FileError(
            QStringLiteral("Cannot read file \"%1\". %2").arg(shownPath(path), file.errorString()).toStdString());
    const QString text = decodeText(bytes, codePage);
    // A NUL character never occurs in a text file; reading on would turn a binary
    // file into meaningless records.
    if (text.contains(QChar(u'\0')))
        throw FileError(QStringLiteral("File \"%1\" is not a text file.").arg(shownPath(path)).toStdString());
    return splitLines(text);
}

QStringList withoutComments(const QStringList& lines)
{
    QStringList kept;
    for (const QString& line : lines)
        if (!line.startsWith(u'#'))
            kept << line;
    return kept;
}

void writeLinesAtomically(const QString& path, const QStringList& lines, const common::CodePage& codePage)
{
    QByteArray bytes;
    for (const QString& line : lines) {
        const std::string encoded = codePage.fromUnicode(line);
        bytes.append(encoded.data(), static_cast<qsizetype>(encoded.size()));
        bytes.append("\r\n");
    }
    // QSaveFile writes a temporary file beside the target and renames it over the
    // target only when everything was written, so a failure keeps the old file.
    QSaveFile file(path);
    const auto fail = [&](const char* what) {
        throw FileError(QStringLiteral("Cannot %1 file \"%2\". %3")
                            .arg(QLatin1String(what), shownPath(path), file.errorString())
                            .toStdString());
    };
    if (!file.open(QIODevice::WriteOnly))
        fail("create");
    // The file holds the credentials: readable by its owner only, whatever it was before,
    // and so before any of it is written.
    if (!file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner))
        fail("protect");
    // The explicit flush matters: commit() alone would publish a file whose buffered
    // tail failed to reach the disk.
    if (file.write(bytes) != bytes.size() || !file.flush())
        fail("write");
    if (!file.commit())
        fail("write");
}

} // namespace credentials
