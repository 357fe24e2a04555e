// A refused answer's short reason (refusalOf), whatever its status and body: the status
// first, then at most one line of at most 200 characters, safe to show, never a half of a
// surrogate pair at the cut. The first two bytes give the status.
#include "fuzz/text_checks.h"
#include "repodesk/engine/http/answer_text.h"
#include "repodesk/engine/http/http_client.h"

#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size < 2)
        return 0;
    repodesk::HttpResponse answer;
    answer.status = data[0] << 8 | data[1];
    answer.body = QByteArray(reinterpret_cast<const char*>(data + 2), qsizetype(size - 2));
    const QString refusal = repodesk::refusalOf(answer);
    const QString status = QString::number(answer.status);
    if (!refusal.startsWith(status) || (refusal.size() > status.size() && refusal[status.size()] != QLatin1Char(' ')))
        std::abort();
    const QString reason = refusal.mid(status.size() + 1);
    if (reason.size() > 200 || repodesk::shownLine(reason) != reason)
        std::abort();
    // The answer was decoded from UTF-8, so every surrogate has its pair, also where it was cut.
    if (!fuzz::surrogatesPaired(reason))
        std::abort();
    return 0;
}
