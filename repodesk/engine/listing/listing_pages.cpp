#include "repodesk/engine/listing/listing_pages.h"

#include "repodesk/engine/http/answer_text.h"
#include "repodesk/engine/json/json_bounds.h"
#include "repodesk/engine/listing/page_parse.h"

#include <QRegularExpression>
#include <QUrl>

namespace repodesk {

namespace {

using nlohmann::json;

// The repositories of a page: the array itself, or bitbucket's "values" member.
json* repositoriesOf(json& page)
{
    if (page.is_array())
        return &page;
    if (page.is_object()) {
        auto values = page.find("values");
        if (values != page.end() && values->is_array())
            return &*values;
    }
    return nullptr;
}

}  // namespace

bool ListingPages::add(const QByteArray& body)
{
    page_ = parsePage(body);
    onlyRepeats_ = false;
    const bool first = first_;
    first_ = false;
    const json* repositories = repositoriesOf(page_);
    pageRepositories_ = repositories ? int(repositories->size()) : 0;
    if (first) {
        firstIsArray_ = page_.is_array();
        firstIsListing_ = repositories != nullptr;
    } else if (!firstIsListing_ || page_.is_array() != firstIsArray_) {
        return false;
    }
    if (!repositories || repositories->empty())
        return false;
    // Only what was kept of each repository is compared: the members the listing reads.
    bool anyNew = false;
    for (const json& repository : *repositories)
        anyNew = listed_.insert(std::hash<json>{}(repository)).second || anyNew;
    if (!anyNew && !first) {
        onlyRepeats_ = true;
        return false;
    }
    return true;
}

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

// Link entries look like <address>; rel="next", <address>; rel="last"; a rel value
// may name several relations separated by blanks.
QString nextLink(const QByteArray& linkHeader, const QString& requestAddress)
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
            if (relations.split(QLatin1Char(' '), Qt::SkipEmptyParts).contains(QLatin1String("next")))
                return QUrl(requestAddress).resolved(QUrl(found.captured(1).trimmed())).toString();
        }
    }
    return {};
}

}  // namespace repodesk
