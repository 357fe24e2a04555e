#include "repodesk/engine/services/service_common.h"

#include "repodesk/engine/http/answer_text.h"
#include "repodesk/engine/http/request_text.h"
#include "repodesk/engine/json/json_bounds.h"

#include <stdexcept>

namespace repodesk {

nlohmann::json parsedAnswer(const QByteArray& body)
{
    const QByteArray valid = validUtf8(body);
    return parseAnswer(std::string_view(valid.constData(), valid.size()));
}

std::optional<QString> textMember(const nlohmann::json& object, const char* name)
{
    if (!object.is_object())
        return std::nullopt;
    const auto member = object.find(name);
    if (member == object.end() || !member->is_string())
        return std::nullopt;
    return QString::fromStdString(member->get<std::string>());
}

void readCreationAnswer(CreationResult& result, bool objectRequired, const char* addressMember)
{
    result.addressMember = QString::fromLatin1(addressMember);
    if (result.outcome.status() != 201)
        return;
    const nlohmann::json answer = parsedAnswer(result.outcome.answer.body);
    result.answerIsObject = answer.is_object();
    result.created = result.answerIsObject || !objectRequired;
    if (const auto address = textMember(answer, addressMember))
        result.newAddress = *address;
    result.cloneAddress = textMember(answer, "clone_url").value_or(QString());
}

CreationResult createWithToken(HttpClient& http, const QStringList& headerLines, const QString& address,
                               const QString& body, bool objectRequired, const char* addressMember)
{
    http.clearCustomHeaders();
    for (const QString& line : headerLines)
        http.addCustomHeader(line);
    http.setContentType(QStringLiteral("application/json"));
    CreationResult result;
    result.address = address;
    result.body = body;
    result.outcome = callService([&] { return http.post(address, body.toUtf8()); });
    readCreationAnswer(result, objectRequired, addressMember);
    return result;
}

DeletionResult deleteWithToken(HttpClient& http, const QString& address, const QString& authorization)
{
    http.clearCustomHeaders();
    http.addCustomHeader(QStringLiteral("Content-Type: application/json"));
    http.addCustomHeader(authorization);
    DeletionResult result;
    result.address = address;
    result.outcome = callService([&] { return http.del(address); });
    return result;
}

QString ownerSegment(const RepositoryRef& repository, const QString& accountOwner)
{
    return repository.owner.isEmpty() ? accountOwner : percentEncodedSegment(repository.owner);
}

QString outcomeLine(const Outcome& outcome)
{
    return outcome.answered() ? refusalOf(outcome.answer) : outcome.failureLine;
}

QString creationFailure(const CreationResult& result)
{
    return result.created ? QString() : QStringLiteral("create failed: ") + outcomeLine(result.outcome);
}

ImportResult HostingService::importFrom(const ImportSource&, const NewRepository&)
{
    throw std::logic_error("only gitea and github accounts take migrations");
}

std::unique_ptr<HostingService> makeService(const Account& account, ServiceClients& clients)
{
    switch (account.kind) {
    case HostKind::github:
        return makeGithubService(account, clients);
    case HostKind::gitlab:
        return makeGitlabService(account, clients);
    case HostKind::gitea:
        return makeGiteaService(account, clients);
    case HostKind::bitbucket:
        return makeBitbucketService(account, clients);
    case HostKind::unknown:
        break;
    }
    return nullptr;
}

} // namespace repodesk
