// github: "Authorization: bearer" on IdHTTP1, 100 a page by the Link header; a migration
// target creates an empty repository and then asks for a source import into it. github
// answers another service's vendor media type (gitea's creation leaves one on IdHTTP1) with
// 415, so its requests reset the Accept value or send their own.
#include "common/core/secret_mask.h"
#include "repodesk/engine/http/answer_text.h"
#include "repodesk/engine/http/request_text.h"
#include "repodesk/engine/services/paging.h"
#include "repodesk/engine/services/request_bodies.h"
#include "repodesk/engine/services/service_common.h"

namespace repodesk {
namespace {

class GithubService : public HostingService {
public:
    using HostingService::HostingService;

    // 100 a page, the most github gives: a third of the requests of its default 30.
    QString listingAddress() const override { return reposAddress() + QStringLiteral("?per_page=100"); }
    void startListing() override
    {
        clients_.IdHTTP1.setAccept(HttpClient::defaultAccept());
        clients_.IdHTTP1.clearCustomHeaders();
        clients_.IdHTTP1.addCustomHeader(authorization());
    }
    QString nextPage(const HttpResponse& answer, int, const QString& pageAddress) const override
    {
        return nextLink(answer.header("Link"), pageAddress);
    }

    CreationResult create(const NewRepository& repository) override
    {
        return createWithToken(
            clients_.IdHTTP1, {authorization(), QStringLiteral("accept: application/json")}, reposAddress(),
            creationBody(repository.isPrivate, repository.description, repository.name), false, "html_url");
    }

    DeletionResult remove(const RepositoryRef& repository) override
    {
        clients_.IdHTTP1.setAccept(HttpClient::defaultAccept());
        clients_.IdHTTP1.setUserAgent(account_.id);
        return deleteWithToken(clients_.IdHTTP1,
                               account_.url + QStringLiteral("/repos/") + ownerSegment(repository, account_.id) +
                                   QLatin1Char('/') + percentEncodedSegment(repository.name),
                               authorization());
    }

    ImportResult importFrom(const ImportSource& source, const NewRepository& repository) override
    {
        ImportResult result;
        result.creation = create(repository);
        if (!result.creation->created)
            return result;

        HttpClient& http = clients_.IdHTTP1;
        http.clearCustomHeaders();
        http.addCustomHeader(QStringLiteral("Content-Type: application/json"));
        http.addCustomHeader(QStringLiteral("Authorization: token ") + account_.pat);
        result.address = account_.url + QStringLiteral("/repos/") +
                         (account_.owner ? percentEncodedSegment(account_.owner->name) : account_.id) +
                         QLatin1Char('/') + percentEncodedSegment(repository.name) + QStringLiteral("/import");
        const QString body = githubImportBody({source.user, source.password}, source.cloneUrl);
        result.shownBody = githubImportBody({source.user, common::masked(source.password)}, source.cloneUrl);
        http.addCustomHeader(QStringLiteral("accept: application/json"));
        http.setContentType(QStringLiteral("application/json"));
        result.outcome = callService([&] { return http.put(result.address, body.toUtf8()); });
        http.disconnect();
        return result;
    }

private:
    QString authorization() const { return QStringLiteral("Authorization: bearer ") + account_.pat; }
    // The user's repositories, or the chosen organisation's.
    QString reposAddress() const
    {
        return account_.owner ? account_.url + QStringLiteral("/orgs/") + percentEncodedSegment(account_.owner->name) +
                                    QStringLiteral("/repos")
                              : account_.url + QStringLiteral("/user/repos");
    }
};

} // namespace

std::unique_ptr<HostingService> makeGithubService(const Account& account, ServiceClients& clients)
{
    return std::make_unique<GithubService>(account, clients);
}

} // namespace repodesk
