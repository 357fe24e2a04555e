// The services' next-page rules: a Link header's rel="next" (github, gitlab, gitea) and
// bitbucket's "next" member.
#include "repodesk/engine/services/paging.h"

#include "repodesk/engine/http/answer_text.h"
#include "repodesk/engine/json/json_bounds.h"

#include <QRegularExpression>
#include <QUrl>

#include <algorithm>
#include <cstdint>

namespace repodesk {

using nlohmann::json;

QString nextMember(const QByteArray& body)
{
    const QByteArray text = validUtf8(body);
    // Only the top object's "next" is kept; the repositories are skipped unbuilt.
    auto keep = [](int depth, json::parse_event_t event, json& parsed) {
        return event != json::parse_event_t::key || depth != 1 || parsed.get_ref<const std::string&>() == "next";
    };
    const json page = parseAnswer(std::string_view(text.constData(), text.size()), keep);
    if (!page.is_object())
        return {};
    auto next = page.find("next");
    if (next == page.end() || !next->is_string())
        return {};
    return QString::fromStdString(next->get<std::string>());
}

int lastPageMember(const QByteArray& body)
{
    const QByteArray text = validUtf8(body);
    auto keep = [](int depth, json::parse_event_t event, json& parsed) {
        if (event != json::parse_event_t::key || depth != 1)
            return true;
        const std::string& key = parsed.get_ref<const std::string&>();
        return key == "size" || key == "pagelen";
    };
    const json page = parseAnswer(std::string_view(text.constData(), text.size()), keep);
    if (!page.is_object())
        return 0;
    const auto size = page.find("size");
    const auto pagelen = page.find("pagelen");
    if (size == page.end() || pagelen == page.end() || !size->is_number_unsigned() || !pagelen->is_number_unsigned())
        return 0;
    const std::uint64_t perPage = pagelen->get<std::uint64_t>();
    if (perPage == 0)
        return 0;
    // Far beyond any page ceiling, and within an int.
    const std::uint64_t items = size->get<std::uint64_t>();
    const std::uint64_t last = items / perPage + (items % perPage != 0 ? 1 : 0);
    return int(std::min<std::uint64_t>(last, 1u << 30));
}

// Link entries look like <address>; rel="next", <address>; rel="last"; a rel value
// may name several relations separated by blanks.
QString relationLink(const QByteArray& linkHeader, const QString& relation, const QString& requestAddress)
{
    static const QRegularExpression entry(QStringLiteral("<([^>]*)>([^<]*)"));
    const QString header = QString::fromUtf8(linkHeader);
    for (auto matches = entry.globalMatch(header); matches.hasNext();) {
        const QRegularExpressionMatch found = matches.next();
        for (const QString& parameter : found.captured(2).split(QLatin1Char(';'))) {
            const QString trimmed = parameter.trimmed();
            if (!trimmed.startsWith(QLatin1String("rel="), Qt::CaseInsensitive))
                continue;
            QString relations = trimmed.mid(4);
            relations.remove(QLatin1Char('"'));
            relations.remove(QLatin1Char(','));
            if (relations.split(QLatin1Char(' '), Qt::SkipEmptyParts).contains(relation))
                // Encoded as it is sent: a blank or a control character in the answer stays
                // %-encoded instead of making the address one that curl refuses.
                return QUrl(requestAddress).resolved(QUrl(found.captured(1).trimmed())).toString(QUrl::FullyEncoded);
        }
    }
    return {};
}

QString nextLink(const QByteArray& linkHeader, const QString& requestAddress)
{
    return relationLink(linkHeader, QStringLiteral("next"), requestAddress);
}

namespace {

// The "page" query item's value: after "?" or "&", up to the next "&" or "#".
const QRegularExpression& pageItem()
{
    static const QRegularExpression item(QStringLiteral("([?&]page=)([0-9]{1,9})(?=[&#]|$)"));
    return item;
}

} // namespace

int pageNumberOf(const QString& address)
{
    const QRegularExpressionMatch found = pageItem().match(address);
    return found.hasMatch() ? found.captured(2).toInt() : 0;
}

QStringList numberedPagesAfter(const QString& next, int nextNumber, int last)
{
    const QRegularExpressionMatch found = pageItem().match(next);
    if (!found.hasMatch() || found.captured(2).toInt() != nextNumber)
        return {};
    const QString before = next.left(found.capturedStart(2));
    const QString after = next.mid(found.capturedEnd(2));
    QStringList pages;
    for (int number = nextNumber + 1; number <= last; ++number)
        pages << before + QString::number(number) + after;
    return pages;
}

} // namespace repodesk
