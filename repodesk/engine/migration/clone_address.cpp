#include "repodesk/engine/migration/clone_address.h"

namespace repodesk {

namespace {

bool plainCharacters(const QString& address)
{
    for (const QChar c : address)
        if (c.isSpace() || c.category() == QChar::Other_Control || c == QLatin1Char('"') || c == QLatin1Char('\''))
            return false;
    return true;
}

} // namespace

QString withoutUserInfo(const QString& address)
{
    const qsizetype start = address.indexOf(QLatin1String("://"));
    if (start < 0)
        return address;
    qsizetype end = start + 3;
    while (end < address.size() && !QStringView(u"/?#").contains(address[end]))
        ++end;
    const qsizetype at = address.lastIndexOf(QLatin1Char('@'), end - 1);
    if (at < start + 3)
        return address;
    return address.left(start + 3) + address.mid(at + 1);
}

QString cloneAddressRefusal(const QString& address, const QString& accountBase)
{
    // Anything else (a local path, file://, ext::, a word git would take for an option)
    // could make git or the target service read local files or run commands.
    const bool https = address.startsWith(QLatin1String("https://"));
    const bool http = address.startsWith(QLatin1String("http://"));
    if ((!https && !http) || !plainCharacters(address))
        return QStringLiteral("not a plain http or https address");
    if (http && !accountBase.startsWith(QLatin1String("http://")))
        return QStringLiteral("plain http, but the account is reached over https");
    return {};
}

} // namespace repodesk
