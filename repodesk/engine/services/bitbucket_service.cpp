// bitbucket: basic authentication on IdHTTP2 with the user part of "workspace,user",
// pages by the answer's "next" member (and by number up to its "size" ahead); emptiness
// asked of each repository's commits.
#include "repodesk/engine/accounts/kinds.h"
#include "repodesk/engine/http/request_text.h"
#include "repodesk/engine/services/paging.h"
#include "repodesk/engine/services/request_bodies.h"
#include "repodesk/engine/services/service_common.h"

#include <algorithm>

namespace repodesk {
namespace {

void signIn(HttpClient& http, const Account& account)
{
    http.setUsername(splitBitbucketId(account.id).user);
    http.setPassword(account.pat);
}

// The record's workspace, or the chosen one (its slug from an answer, so encoded).
QString workspaceAddress(const Account& account)
{
    return account.url + QLatin1Char('/') +
           (account.owner ? percentEncodedSegment(account.owner->name) : splitBitbucketId(account.id).workspace) +
           QLatin1Char('/');
}

// bitbucket finds a repository by its slug ("my-repo" for "My Repo"), never by its name.
QString repositoryAddress(const Account& account, const RepositoryRef& repository)
{
    return account.url + QLatin1Char('/') + ownerSegment(repository, splitBitbucketId(account.id).workspace) +
           QLatin1Char('/') + percentEncodedSegment(repository.slug.isEmpty() ? repository.name : repository.slug);
}

} // namespace

void readBitbucketCreationAnswer(CreationResult& result)
{
    if (result.outcome.status() != 200)
        return;
    const nlohmann::json repository = parsedAnswer(result.outcome.answer.body);
    result.answerIsObject = repository.is_object();
    result.created = result.answerIsObject;
    if (!result.created)
        return;
    result.addressMember = QStringLiteral("links");
    const auto links = repository.find("links");
    if (links == repository.end() || !links->is_object())
        return;
    result.addressMember = QStringLiteral("clone");
    const auto clone = links->find("clone");
    if (clone == links->end() || !clone->is_array())
        return;
    result.cloneLinks = static_cast<int>(clone->size());
    result.addressMember = QStringLiteral("clone[0].href");
    if (const auto href = clone->empty() ? std::nullopt : textMember(clone->front(), "href"))
        result.newAddress = *href;
}

namespace {

class BitbucketService : public HostingService {
public:
    using HostingService::HostingService;

    QString listingAddress() const override { return workspaceAddress(account_) + QStringLiteral("?pagelen=100"); }
    void startListing() override { signIn(clients_.IdHTTP2, account_); }
    QString nextPage(const HttpResponse& answer, int, const QString&) const override { return nextMember(answer.body); }
    QStringList pagesAfter(const HttpResponse& answer, int number, const QString& next, int lastWanted) const override
    {
        return numberedPagesAfter(next, number + 1, std::min(lastPageMember(answer.body), lastWanted));
    }

    CreationResult create(const NewRepository& repository) override
    {
        CreationResult result;
        // The name is the last segment of the address: encoded, so it cannot change the path.
        result.address = workspaceAddress(account_) + percentEncodedSegment(repository.name.toLower());
        result.body = bitbucketCreationBody(repository.isPrivate, repository.description);
        HttpClient& http = clients_.IdHTTP2;
        signIn(http, account_);
        http.setAccept(QStringLiteral("application/json"));
        http.setContentType(QStringLiteral("application/json"));
        result.outcome = callService([&] { return http.post(result.address, result.body.toUtf8()); });
        readBitbucketCreationAnswer(result);
        return result;
    }

    DeletionResult remove(const RepositoryRef& repository) override
    {
        DeletionResult result;
        result.address = repositoryAddress(account_, repository);
        clients_.IdHTTP1.clearCustomHeaders();
        clients_.IdHTTP1.addCustomHeader(QStringLiteral("Content-Type: application/json"));
        HttpClient& http = clients_.IdHTTP2;
        http.setBasicAuthentication(true);
        signIn(http, account_);
        result.outcome = callService([&] { return http.del(result.address); });
        return result;
    }

protected:
    HttpClient& pageClient(ServiceClients& clients) const override { return clients.IdHTTP2; }
};

} // namespace

std::unique_ptr<HostingService> makeBitbucketService(const Account& account, ServiceClients& clients)
{
    return std::make_unique<BitbucketService>(account, clients);
}

CommitsProbe probeBitbucketCommits(const Account& account, ServiceClients& clients, const RepositoryRef& repository)
{
    signIn(clients.IdHTTP2, account);
    // The slug comes from the service's answer: encoded, it stays one path segment.
    CommitsProbe probe;
    probe.answer = clients.IdHTTP2.get(repositoryAddress(account, repository) + QStringLiteral("/commits"));
    // Only the service's list of commits can tell; a short error answer says nothing about them.
    probe.empty = probe.answer.status >= 200 && probe.answer.status < 300 && probe.answer.body.size() < 30;
    return probe;
}

} // namespace repodesk
