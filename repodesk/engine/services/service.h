#pragma once
// What repodesk asks of a hosting service, behind one interface: one implementation per
// service (github_service.cpp, gitlab_service.cpp, gitea_service.cpp,
// bitbucket_service.cpp), each with that service's addresses, headers, bodies and answers.
// No widgets: every call returns a typed result that the window shows. The kind of an
// account is decided once, when the account is read (Account::kind).
//
// The services share the window's two HTTP clients: settings a request changes (custom
// header lines, Accept, User-Agent, basic authentication) stay for later requests, as
// the services have always been asked. One run at a time uses them.
#include "common/core/settings.h"
#include "repodesk/engine/accounts/account.h"
#include "repodesk/engine/http/http_client.h"
#include "repodesk/engine/http/request_gate.h"

#include <QString>
#include <QStringList>
#include <memory>
#include <optional>

namespace repodesk {

// The two clients every service shares, and the limits of gitea's migration request:
// gitea answers it only once its clone is done, so it has no stall rule, only a long
// overall limit. pacing: how a run paces the requests and waits for rate limits.
struct ServiceClients {
    HttpClient IdHTTP1{QStringLiteral("IdHTTP1"), false};
    HttpClient IdHTTP2{QStringLiteral("IdHTTP2"), true};
    HttpLimits migrationLimits{HttpLimits().answerBytes, common::migrationTimeLimit(), std::chrono::seconds(0)};
    RequestPacing pacing;
};

// One request's outcome: the answer, or the transport failure that took its place
// (then status 0 and no body).
struct Outcome {
    HttpResponse answer;
    QString failureLine;  // "class name:message"; empty when the service answered
    QString failureClass; // the class name alone
    bool answered() const { return failureLine.isEmpty(); }
    int status() const { return answer.status; }
    bool succeeded() const { return answer.status >= 200 && answer.status < 300; }
};

// What an outcome says to the user: "<status> <service's reason>" for an answer, the
// transport failure's "class name:message" otherwise.
QString outcomeLine(const Outcome& outcome);

struct NewRepository {
    QString name;
    QString description;
    bool isPrivate = true;
};

struct CreationResult {
    QString address; // where the request went
    QString body;    // what it carried
    Outcome outcome;
    bool created = false;        // the service's own success test
    bool answerIsObject = false; // the answer parsed as a JSON object
    // The member naming the new repository's address ("html_url", "clone_url",
    // "http_url_to_repo", bitbucket's links.clone[0].href), and its value; the value
    // is null when the answer lacks it.
    QString addressMember;
    QString newAddress;
    QString cloneAddress; // github: the answer's "clone_url", the target of a git copy
    int cloneLinks = -1;  // bitbucket: the elements of links.clone; -1 when not reached
};

// The repository a per-repository request names, as its row in a listing gave it. The
// services' listings hold repositories of others too (organisations, collaborations), so
// every address is built from the row's own owner.
struct RepositoryRef {
    QString name;
    QString owner; // github, gitea: owner.login; gitlab: the namespace's path; bitbucket: the workspace.
                   // Empty: the account's own
    QString path;  // gitlab: the project's path; empty: the name
    QString slug;  // bitbucket: the repository's slug; empty: the name
    QString id;    // gitlab: the project's number; empty when not known

    // The name its service's addresses know it by: gitlab's path, bitbucket's slug, else its name.
    QString addressName() const { return !path.isEmpty() ? path : !slug.isEmpty() ? slug : name; }
};

// "create failed: " and the outcome's line when the service did not confirm the creation
// (both front ends show it); empty when it did.
QString creationFailure(const CreationResult& result);

struct DeletionResult {
    QString address;
    Outcome outcome;
    // gitlab: the service only marked the project for deletion (it stays listed until the end
    // of its retention period), on markedOn ("YYYY-MM-DD"; empty when it did not say).
    bool marked = false;
    QString markedOn;
};

// What a migration target needs to fetch a repository from its source.
struct ImportSource {
    QString cloneUrl; // without credentials
    QString user;     // the user name git takes with the password (sourceGitUser)
    QString password; // the source account's pat
};

struct ImportResult {
    // github: the empty repository made first; the import follows only when it was created.
    std::optional<CreationResult> creation;
    QString address;   // empty when no import request was sent
    QString shownBody; // the body with the password masked
    Outcome outcome;
    // github: the import API is gone (404, or 410 while it was being retired).
    bool importGone() const { return outcome.status() == 404 || outcome.status() == 410; }
};

// bitbucket's commits request for one repository.
struct CommitsProbe {
    HttpResponse answer;
    bool empty = false; // only a 2xx answer shorter than 30 bytes says so
};

class HostingService {
public:
    HostingService(Account account, ServiceClients& clients) : account_(std::move(account)), clients_(clients) {}
    virtual ~HostingService() = default;
    HostingService(const HostingService&) = delete;
    HostingService& operator=(const HostingService&) = delete;

    const Account& account() const { return account_; }
    ServiceClients& clients() const { return clients_; }

    // Listing: the address shown, the first page's, the credentials for the pages,
    // one page on the given clients (transport failures raise), and the next page's address
    // after it (empty at the last). The pages are fetched on a thread of their own.
    virtual QString listingAddress() const = 0;
    virtual QString firstPageAddress() const { return listingAddress(); }
    virtual void startListing() = 0;
    HttpResponse fetchPage(ServiceClients& clients, const QString& address) { return pageClient(clients).get(address); }
    virtual QString nextPage(const HttpResponse& answer, int page, const QString& pageAddress) const = 0;
    // The addresses of the pages after next (page + 2 on) up to the last page the answer
    // names, but not beyond page lastWanted; none where only each answer tells the next.
    virtual QStringList pagesAfter(const HttpResponse&, int /*page*/, const QString& /*next*/, int /*lastWanted*/) const
    {
        return {};
    }
    // Closes the connection kept open after the pages.
    void endListing() { clients_.IdHTTP1.disconnect(); }

    virtual CreationResult create(const NewRepository& repository) = 0;
    virtual DeletionResult remove(const RepositoryRef& repository) = 0;
    // gitlab's second request, which removes a project marked for deletion at once; the
    // other services delete at once anyway.
    virtual DeletionResult removePermanently(const RepositoryRef& repository) { return remove(repository); }
    // A copy of the source's repository in this account, under name (gitea and github only).
    virtual ImportResult importFrom(const ImportSource& source, const NewRepository& repository);

protected:
    // The client the listing's pages go on.
    virtual HttpClient& pageClient(ServiceClients& clients) const { return clients.IdHTTP1; }

    Account account_;
    ServiceClients& clients_;
};

// The service of an account's kind; nullptr for the unknown kind.
std::unique_ptr<HostingService> makeService(const Account& account, ServiceClients& clients);

// bitbucket's commits request with the account's credentials (a raised transport failure
// ends the listing). The answer's shape decides it, so it is asked of any account.
CommitsProbe probeBitbucketCommits(const Account& account, ServiceClients& clients, const RepositoryRef& repository);

// The outcome of one call of the client: a transport failure is caught and described.
template <class Call> Outcome callService(Call&& call);

} // namespace repodesk

#include "repodesk/engine/http/transport_failure.h"

namespace repodesk {

template <class Call> Outcome callService(Call&& call)
{
    Outcome outcome;
    try {
        outcome.answer = call();
    } catch (const HttpTransportError& failure) {
        outcome.failureLine = transportFailureLine(failure);
        outcome.failureClass = transportFailureClass(failure);
    }
    return outcome;
}

} // namespace repodesk
