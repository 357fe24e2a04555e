// The services' creation answers (readCreationAnswer, readBitbucketCreationAnswer), whatever
// the body: a creation counts only with the success status (201; bitbucket 200) and, where the
// service's test wants one, a JSON object; addresses are read only from such an answer. The
// first byte chooses the status: 201, 200 or another.
#include "repodesk/engine/services/service_common.h"

#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size == 0)
        return 0;
    const int statuses[] = {201, 200, 422, 404};
    repodesk::Outcome outcome;
    outcome.answer.status = statuses[data[0] % 4];
    outcome.answer.body = QByteArray(reinterpret_cast<const char*>(data + 1), qsizetype(size - 1));
    for (const bool objectRequired : {false, true}) {
        repodesk::CreationResult token;
        token.outcome = outcome;
        repodesk::readCreationAnswer(token, objectRequired, "html_url");
        if (token.created && (outcome.status() != 201 || (objectRequired && !token.answerIsObject)))
            std::abort();
        if ((!token.newAddress.isEmpty() || !token.cloneAddress.isEmpty()) && !token.answerIsObject)
            std::abort();
    }
    repodesk::CreationResult bitbucket;
    bitbucket.outcome = outcome;
    repodesk::readBitbucketCreationAnswer(bitbucket);
    if (bitbucket.created != (outcome.status() == 200 && bitbucket.answerIsObject))
        std::abort();
    if ((!bitbucket.newAddress.isEmpty() || bitbucket.cloneLinks >= 0) && !bitbucket.created)
        std::abort();
    return 0;
}
