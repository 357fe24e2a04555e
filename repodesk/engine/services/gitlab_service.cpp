// gitlab: "PRIVATE-TOKEN" on IdHTTP1, pages by the Link header; projects are found by
// "owner%2fpath". Since GitLab 18 a deletion only marks a project; a second request with
// permanently_remove removes a marked one at once where the instance allows it.
#include "repodesk/engine/http/request_text.h"

#include "repodesk/engine/services/paging.h"
#include "repodesk/engine/services/request_bodies.h"
#include "repodesk/engine/services/service_common.h"

#include <QUrl>
#include <algorithm>

namespace repodesk {
namespace {

class GitlabService : public HostingService {
public:
    using HostingService::HostingService;

    // A group's listing takes its subgroups' projects too. gitlab pages group projects by
    // offset only: its keyset paging covers /projects and /users/:id/projects.
    QString listingAddress() const override
    {
        if (account_.owner)
            return account_.url + QStringLiteral("/groups/") + groupSegment(*account_.owner) +
                   QStringLiteral("/projects?include_subgroups=true&per_page=100&page=1");
        return account_.url + QStringLiteral("/users/") + account_.id + QStringLiteral("/projects?per_page=100&page=1");
    }
    void startListing() override
    {
        clients_.IdHTTP1.clearCustomHeaders();
        clients_.IdHTTP1.addCustomHeader(authorization());
    }
    QString nextPage(const HttpResponse& answer, int, const QString& pageAddress) const override
    {
        return nextLink(answer.header("Link"), pageAddress);
    }
    // gitlab names its last page (X-Total-Pages, rel="last") up to 10,000 projects.
    QStringList pagesAfter(const HttpResponse& answer, int number, const QString& next, int lastWanted) const override
    {
        bool counted = false;
        int last = answer.header("X-Total-Pages").toInt(&counted);
        if (!counted)
            last = pageNumberOf(relationLink(answer.header("Link"), QStringLiteral("last"), next));
        return numberedPagesAfter(next, number + 1, std::min(last, lastWanted));
    }

    CreationResult create(const NewRepository& repository) override
    {
        clients_.IdHTTP1.setAccept(QStringLiteral("application/json"));
        return createWithToken(clients_.IdHTTP1, {authorization()}, account_.url + QStringLiteral("/projects"),
                               gitlabCreationBody(repository.isPrivate, repository.description, repository.name,
                                                  account_.owner ? account_.owner->id : QString()),
                               true, "http_url_to_repo");
    }

    DeletionResult remove(const RepositoryRef& repository) override
    {
        DeletionResult result = deleteWithToken(clients_.IdHTTP1, projectAddress(repository), authorization());
        readMark(result, repository);
        return result;
    }

    DeletionResult removePermanently(const RepositoryRef& repository) override
    {
        // gitlab asks for the project's current full path as well, so that a mistaken number
        // cannot remove another project.
        const QString fullPath =
            (repository.owner.isEmpty() ? account_.id : repository.owner) + QLatin1Char('/') + projectPath(repository);
        DeletionResult result =
            deleteWithToken(clients_.IdHTTP1,
                            projectAddress(repository) + QStringLiteral("?permanently_remove=true&full_path=") +
                                QString::fromLatin1(QUrl::toPercentEncoding(fullPath)),
                            authorization());
        readMark(result, repository);
        return result;
    }

private:
    QString authorization() const { return QStringLiteral("PRIVATE-TOKEN: ") + account_.pat; }
    // gitlab takes a group's number or its full path, encoded as one segment.
    static QString groupSegment(const Owner& group)
    {
        return percentEncodedSegment(group.id.isEmpty() ? group.fullPath : group.id);
    }
    // gitlab finds a project by its path, which may differ from its display name.
    static QString projectPath(const RepositoryRef& repository)
    {
        return repository.path.isEmpty() ? repository.name : repository.path;
    }
    QString projectAddress(const RepositoryRef& repository) const
    {
        return account_.url + QStringLiteral("/projects/") + ownerSegment(repository, account_.id) +
               QStringLiteral("%2f") + percentEncodedSegment(projectPath(repository));
    }

    // 202 means scheduled for deletion, by gitlab's own rule: the project is gone only when it
    // can no longer be found. Marking renames it, so only its number finds it afterwards.
    void readMark(DeletionResult& result, const RepositoryRef& repository)
    {
        if (!result.outcome.answered() || result.outcome.status() != 202)
            return;
        result.marked = true;
        if (const auto markedOn = textMember(parsedAnswer(result.outcome.answer.body), "marked_for_deletion_on")) {
            result.markedOn = *markedOn;
            return;
        }
        if (repository.id.isEmpty())
            return;
        const Outcome lookup = callService([&] {
            return clients_.IdHTTP1.get(account_.url + QStringLiteral("/projects/") +
                                        percentEncodedSegment(repository.id));
        });
        if (lookup.answered() && lookup.status() == 404)
            result.marked = false;
        else if (lookup.succeeded())
            result.markedOn =
                textMember(parsedAnswer(lookup.answer.body), "marked_for_deletion_on").value_or(QString());
    }
};

} // namespace

std::unique_ptr<HostingService> makeGitlabService(const Account& account, ServiceClients& clients)
{
    return std::make_unique<GitlabService>(account, clients);
}

} // namespace repodesk
