#include "gitrun/directory_part.h"

#include <algorithm>

namespace gitrun {
namespace {

bool isSeparator(QChar c)
{
    return c == u'\\' || c == u'/';
}

bool isForbidden(QChar c)
{
    return c.unicode() < 32 || c == u'"' || c == u'<' || c == u'>' || c == u'|';
}

// Only blanks are trimmed: other white space is either forbidden or part of a name.
QString trimBlanks(const QString& text)
{
    qsizetype begin = 0;
    qsizetype end = text.size();
    while (begin < end && text[begin] == u' ')
        ++begin;
    while (end > begin && text[end - 1] == u' ')
        --end;
    return text.mid(begin, end - begin);
}

// Length of the root at the start of the path: "\\server\share", "C:\", "C:", "\" or nothing.
qsizetype rootLength(const QString& path)
{
    const qsizetype n = path.size();
    if (n >= 2 && isSeparator(path[0]) && isSeparator(path[1])) {
        qsizetype i = 2;
        while (i < n && !isSeparator(path[i]))
            ++i; // server
        if (i < n) {
            ++i;
            while (i < n && !isSeparator(path[i]))
                ++i; // share
        }
        return i;
    }
    if (n >= 2 && path[1] == u':' && path[0].isLetter() && path[0].unicode() < 128)
        return n >= 3 && isSeparator(path[2]) ? 3 : 2;
    if (n >= 1 && isSeparator(path[0]))
        return 1;
    return 0;
}

} // namespace

QString directoryPart(const QString& path)
{
    if (std::any_of(path.begin(), path.end(), isForbidden)) {
        QString shown = path;
        for (QChar& c : shown) {
            if (c.unicode() < 32)
                c = u'?'; // keep control characters out of the message box
        }
        throw PathError(QStringLiteral("Illegal characters in path: %1").arg(shown).toStdString());
    }
    const QString trimmed = trimBlanks(path);
    if (trimmed.isEmpty())
        throw PathError("The path is empty.");

    const qsizetype root = rootLength(trimmed);
    qsizetype end = trimmed.size();
    if (end <= root)
        return {};
    while (end > root && !isSeparator(trimmed[end - 1]))
        --end;
    // Doubled separators before the name ("C:\work\\README.md") go too, but never the root's own.
    while (end > root && isSeparator(trimmed[end - 1]))
        --end;
    return trimmed.left(end);
}

} // namespace gitrun
