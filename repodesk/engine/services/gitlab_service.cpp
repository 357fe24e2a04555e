// gitlab: "PRIVATE-TOKEN" on IdHTTP1, pages by the Link header; projects are found by
// "owner%2fpath".
#include "repodesk/engine/http/request_text.h"
#include "repodesk/engine/services/paging.h"
#include "repodesk/engine/services/request_bodies.h"
#include "repodesk/engine/services/service_common.h"

namespace repodesk {
namespace {

class GitlabService : public HostingService {
public:
    using HostingService::HostingService;

    QString listingAddress() const override
    {
        return account_.url + QStringLiteral("/users/") + account_.id + QStringLiteral("/projects?per_page=100&page=1");
    }
    void startListing() override
    {
        clients_.IdHTTP1.clearCustomHeaders();
        clients_.IdHTTP1.addCustomHeader(authorization());
    }
    HttpResponse fetchPage(const QString& address) override { return clients_.IdHTTP1.get(address); }
    QString nextPage(const HttpResponse& answer, int, const QString& pageAddress) const override
    {
        return nextLink(answer.header("Link"), pageAddress);
    }

    CreationResult create(const NewRepository& repository) override
    {
        clients_.IdHTTP1.setAccept(QStringLiteral("application/json"));
        return createWithToken(clients_.IdHTTP1, {authorization()}, account_.url + QStringLiteral("/projects"),
                               creationBody(repository.isPrivate, repository.description, repository.name), true,
                               "http_url_to_repo");
    }

    DeletionResult remove(const QString& name, const QString& path) override
    {
        // gitlab finds a project by its path, which may differ from its display name.
        const QString project = path.isEmpty() ? name : path;
        return deleteWithToken(clients_.IdHTTP1,
                               account_.url + QStringLiteral("/projects/") + account_.id + QStringLiteral("%2f") +
                                   percentEncodedSegment(project),
                               authorization());
    }

private:
    QString authorization() const { return QStringLiteral("PRIVATE-TOKEN: ") + account_.pat; }
};

} // namespace

std::unique_ptr<HostingService> makeGitlabService(const Account& account, ServiceClients& clients)
{
    return std::make_unique<GitlabService>(account, clients);
}

} // namespace repodesk
