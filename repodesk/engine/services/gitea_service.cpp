// gitea: "Authorization: token" on IdHTTP1 (never the token in an address), pages by
// number while the Link header announces a next one (and up to its rel="last" ahead); a migration target clones the
// source itself (/repos/migrate).
#include "common/core/secret_mask.h"
#include "repodesk/engine/http/request_text.h"
#include "repodesk/engine/services/paging.h"
#include "repodesk/engine/services/request_bodies.h"
#include "repodesk/engine/services/service_common.h"

#include <algorithm>

namespace repodesk {
namespace {

class GiteaService : public HostingService {
public:
    using HostingService::HostingService;

    QString listingAddress() const override { return reposAddress(); }
    QString firstPageAddress() const override { return page(1); }
    void startListing() override
    {
        clients_.IdHTTP1.clearCustomHeaders();
        clients_.IdHTTP1.addCustomHeader(authorization());
    }
    QString nextPage(const HttpResponse& answer, int number, const QString&) const override
    {
        return answer.header("Link").contains("rel=\"next\"") ? page(number + 1) : QString();
    }
    QStringList pagesAfter(const HttpResponse& answer, int number, const QString& next, int lastWanted) const override
    {
        if (next.isEmpty())
            return {};
        const int last =
            std::min(pageNumberOf(relationLink(answer.header("Link"), QStringLiteral("last"), next)), lastWanted);
        QStringList pages;
        for (int later = number + 2; later <= last; ++later)
            pages << page(later);
        return pages;
    }

    CreationResult create(const NewRepository& repository) override
    {
        clients_.IdHTTP1.setAccept(QStringLiteral("application/vnd.hmrc.1.0+json"));
        // The token goes in a header, never in the address, where server logs and proxies keep it.
        return createWithToken(clients_.IdHTTP1, {authorization()}, reposAddress(),
                               creationBody(repository.isPrivate, repository.description, repository.name), false,
                               "clone_url");
    }

    DeletionResult remove(const RepositoryRef& repository) override
    {
        return deleteWithToken(clients_.IdHTTP1,
                               account_.url + QStringLiteral("/repos/") + ownerSegment(repository, account_.id) +
                                   QLatin1Char('/') + percentEncodedSegment(repository.name),
                               authorization());
    }

    ImportResult importFrom(const ImportSource& source, const NewRepository& repository) override
    {
        HttpClient& http = clients_.IdHTTP1;
        http.clearCustomHeaders();
        http.addCustomHeader(QStringLiteral("Content-Type: application/json"));
        http.addCustomHeader(authorization());

        ImportResult result;
        result.address = account_.url + QStringLiteral("/repos/migrate");
        // The new repository belongs to this account, whoever that is, or to its chosen organisation.
        const QString& owner = account_.owner ? account_.owner->name : account_.id;
        const QString body = giteaMigrationBody({source.user, source.password}, source.cloneUrl, repository.name,
                                                repository.description, owner);
        result.shownBody = giteaMigrationBody({source.user, common::masked(source.password)}, source.cloneUrl,
                                              repository.name, repository.description, owner);
        http.addCustomHeader(QStringLiteral("accept: application/json"));
        http.setContentType(QStringLiteral("application/json"));
        // gitea answers only once its clone is done: no stall rule, a long overall limit.
        result.outcome =
            callService([&] { return http.post(result.address, body.toUtf8(), clients_.migrationLimits); });
        http.disconnect();
        return result;
    }

private:
    QString authorization() const { return QStringLiteral("Authorization: token ") + account_.pat; }
    // The user's repositories, or the chosen organisation's.
    QString reposAddress() const
    {
        return account_.owner ? account_.url + QStringLiteral("/orgs/") + percentEncodedSegment(account_.owner->name) +
                                    QStringLiteral("/repos")
                              : account_.url + QStringLiteral("/user/repos");
    }
    QString page(int number) const
    {
        return reposAddress() + QStringLiteral("?page=") + QString::number(number) + QStringLiteral("&limit=50");
    }
};

} // namespace

std::unique_ptr<HostingService> makeGiteaService(const Account& account, ServiceClients& clients)
{
    return std::make_unique<GiteaService>(account, clients);
}

} // namespace repodesk
