#include "repodesk/engine/http/traffic_log.h"

#include "repodesk/engine/http/traffic_log_file.h"

#include <QDateTime>
#include <QRegularExpression>

namespace repodesk {

// Off unless asked for with QT_LOGGING_RULES="repodesk.http.debug=true": a short session
// writes hundreds of kilobytes.
Q_LOGGING_CATEGORY(lcHttp, "repodesk.http", QtInfoMsg)

namespace {

// Replaces captured group 1 of every match by as many asterisks.
void maskGroup(QByteArray& data, const QRegularExpression& pattern)
{
    // Matching runs on Latin-1 text so that offsets are byte offsets.
    const QString text = QString::fromLatin1(data);
    for (auto it = pattern.globalMatch(text); it.hasNext();) {
        const QRegularExpressionMatch match = it.next();
        const qsizetype start = match.capturedStart(1);
        for (qsizetype k = start; k < match.capturedEnd(1); ++k)
            data[k] = '*';
    }
}

// REPODESK_LOG, read and opened once, at the first entry or question.
TrafficLogFile& namedLogFile()
{
    static TrafficLogFile file(qEnvironmentVariable("REPODESK_LOG"));
    static const bool said = [] {
        if (!file.problem().isEmpty())
            qWarning().noquote() << file.problem();
        return true;
    }();
    Q_UNUSED(said);
    return file;
}

} // namespace

QByteArray maskCredentials(QByteArrayView data)
{
    static const QRegularExpression headerValue(
        QStringLiteral("^(?:Authorization|Proxy-Authorization|PRIVATE-TOKEN)[ \\t]*:[ \\t]*([^\\r\\n]*)"),
        QRegularExpression::CaseInsensitiveOption | QRegularExpression::MultilineOption);
    static const QRegularExpression accessToken(QStringLiteral("[?&]access_token=([^&#\\s\"'<>]*)"),
                                                QRegularExpression::CaseInsensitiveOption);
    // A JSON string value, up to its closing quote or to the end of the block.
    static const QRegularExpression bodySecret(
        QStringLiteral("\"(?:auth_password|vcs_password)\"\\s*:\\s*\"((?:[^\"\\\\]|\\\\.)*)"));

    QByteArray masked = data.toByteArray();
    maskGroup(masked, headerValue);
    maskGroup(masked, accessToken);
    maskGroup(masked, bodySecret);
    return masked;
}

void logTraffic(const QString& client, TrafficDirection direction, QByteArrayView data)
{
    static const char* const directionNames[] = {"Sent", "Recv", "Stat"};
    TrafficLogFile& file = namedLogFile();
    if (!lcHttp().isDebugEnabled() && !file.isOpen())
        return;
    QByteArray text = maskCredentials(data);
    while (text.endsWith('\n') || text.endsWith('\r'))
        text.chop(1);
    const QString entry = QDateTime::currentDateTime().toString(Qt::ISODateWithMs) + u' ' + client + u' ' +
                          QLatin1String(directionNames[static_cast<int>(direction)]) + u' ' + QString::fromUtf8(text);
    qCDebug(lcHttp).noquote() << entry;
    file.write(entry.toUtf8());
}

bool trafficLogOn()
{
    return lcHttp().isDebugEnabled() || namedLogFile().isOpen();
}

QString trafficLogFileProblem()
{
    return namedLogFile().problem();
}

} // namespace repodesk
