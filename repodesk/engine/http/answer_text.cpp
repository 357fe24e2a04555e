#include "repodesk/engine/http/answer_text.h"

#include "repodesk/engine/http/http_client.h"

#include <algorithm>
#include <nlohmann/json.hpp>

namespace repodesk {

namespace {

constexpr qsizetype kLongestReason = 200;

bool isBidiControl(char16_t c)
{
    return (c >= u'\u202A' && c <= u'\u202E') || (c >= u'\u2066' && c <= u'\u2069');
}

// What one character becomes in the window; itself when it is harmless.
QChar shown(QChar c)
{
    const char16_t code = c.unicode();
    if (code < 0x20)
        return QChar(char16_t(0x2400 + code));
    if (code == 0x7F)
        return QChar(u'\u2421');
    if (code == 0x2028 || code == 0x2029)
        return QChar(u'\u2424');
    if ((code >= 0x80 && code <= 0x9F) || isBidiControl(code))
        return QChar(QChar::ReplacementCharacter);
    return c;
}

// A text member of an object, or a null text.
QString textMember(const nlohmann::json& object, const char* name)
{
    if (!object.is_object())
        return {};
    const auto member = object.find(name);
    if (member == object.end() || !member->is_string())
        return {};
    return QString::fromStdString(member->get_ref<const std::string&>());
}

QString reasonIn(const QByteArray& body)
{
    const QByteArray text = validUtf8(body);
    const nlohmann::json answer = nlohmann::json::parse(text.begin(), text.end(), nullptr, false);
    if (answer.is_object()) {
        for (const char* name : {"message", "error"})
            if (const QString reason = textMember(answer, name); !reason.isNull())
                return reason;
        const auto error = answer.find("error");
        if (error != answer.end())
            if (const QString reason = textMember(*error, "message"); !reason.isNull())
                return reason;
    }
    return QString::fromUtf8(text).trimmed().section(QLatin1Char('\n'), 0, 0);
}

} // namespace

QByteArray validUtf8(const QByteArray& bytes)
{
    return bytes.isValidUtf8() ? bytes : QString::fromUtf8(bytes).toUtf8();
}

QString answerText(const QByteArray& bytes)
{
    return QString::fromUtf8(bytes);
}

// Most texts hold nothing to change: they are returned as they are, without a copy.
QString shownLine(const QString& text)
{
    const auto harmless = [](QChar c) { return shown(c) == c; };
    if (std::all_of(text.begin(), text.end(), harmless))
        return text;
    QString line = text;
    for (QChar& c : line)
        c = shown(c);
    return line;
}

QString shownText(const QString& text)
{
    QString lines = text;
    lines.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    for (QChar& c : lines)
        if (c != QLatin1Char('\n'))
            c = shown(c);
    return lines;
}

QString refusalOf(const HttpResponse& answer)
{
    QString reason = shownLine(reasonIn(answer.body).trimmed());
    if (reason.size() > kLongestReason) {
        qsizetype kept = kLongestReason - 1;
        if (reason[kept - 1].isHighSurrogate())
            --kept;
        reason = reason.left(kept) + QChar(u'\u2026');
    }
    const QString status = QString::number(answer.status);
    return reason.isEmpty() ? status : status + QLatin1Char(' ') + reason;
}

} // namespace repodesk
