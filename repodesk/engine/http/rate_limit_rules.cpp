#include "repodesk/engine/http/rate_limit_rules.h"

#include <QDateTime>

#include <optional>

namespace repodesk {

namespace {

using std::chrono::milliseconds;
using std::chrono::seconds;

// Whole seconds of at most 10 digits; none otherwise.
std::optional<qint64> wholeSeconds(const QByteArray& text)
{
    const QByteArray trimmed = text.trimmed();
    if (trimmed.isEmpty() || trimmed.size() > 10)
        return std::nullopt;
    for (const char c : trimmed)
        if (c < '0' || c > '9')
            return std::nullopt;
    return trimmed.toLongLong();
}

// Retry-After: seconds, or an HTTP date.
std::optional<milliseconds> retryAfter(const QByteArray& value, std::chrono::system_clock::time_point now)
{
    if (value.trimmed().isEmpty())
        return std::nullopt;
    if (const auto delay = wholeSeconds(value))
        return seconds(*delay);
    // An HTTP date always says GMT, which Qt reads only as an offset.
    QString text = QString::fromLatin1(value.trimmed());
    if (text.endsWith(QLatin1String(" GMT")))
        text = text.chopped(3) + QStringLiteral("+0000");
    const QDateTime date = QDateTime::fromString(text, Qt::RFC2822Date);
    if (!date.isValid())
        return std::nullopt;
    const auto at = std::chrono::system_clock::time_point(milliseconds(date.toMSecsSinceEpoch()));
    return std::max(milliseconds(0), std::chrono::duration_cast<milliseconds>(at - now));
}

bool githubLimited(const HttpResponse& answer)
{
    if (answer.header("x-ratelimit-remaining").trimmed() == "0")
        return true;
    // github's message leads its answer; nothing else of the body is needed.
    return answer.body.left(4096).toLower().contains("secondary rate limit");
}

} // namespace

RateLimitVerdict rateLimitVerdict(const HttpResponse& answer, bool githubRules, int refusal,
                                  std::chrono::system_clock::time_point now, const RateLimitRules& rules)
{
    RateLimitVerdict verdict;
    verdict.limited = answer.status == 429 || (githubRules && answer.status == 403 && githubLimited(answer));
    if (!verdict.limited)
        return verdict;
    const std::optional<qint64> reset = wholeSeconds(answer.header("x-ratelimit-reset"));
    if (const auto asked = retryAfter(answer.header("Retry-After"), now)) {
        verdict.wait = *asked;
    } else if (answer.header("x-ratelimit-remaining").trimmed() == "0" && reset) {
        // The reset is in whole seconds, and the server's clock is not ours: one second more.
        const auto at = std::chrono::system_clock::time_point(seconds(*reset));
        verdict.wait = std::max(milliseconds(0), std::chrono::duration_cast<milliseconds>(at - now)) + seconds(1);
    } else {
        verdict.wait = rules.firstWait * (qint64(1) << std::min(refusal - 1, 30));
    }
    verdict.sendAgain = refusal < rules.refusals && verdict.wait <= rules.longestWait;
    return verdict;
}

} // namespace repodesk
