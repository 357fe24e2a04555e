#include "hostsim/api.h"

#include "hostsim/git_store.h"

#include <algorithm>
#include <cctype>
#include <cstdio>

namespace hostsim {

std::string ApiContext::baseUrl(Kind kind) const
{
    switch (kind) {
    case Kind::Github:
        return root + "/github";
    case Kind::Gitlab:
        return root + "/gitlab/api/v4";
    case Kind::Gitea:
        return root + "/gitea/api/v1";
    case Kind::Bitbucket:
        return root + "/bitbucket/2.0/repositories";
    }
    return root;
}

std::string ApiContext::cloneUrl(Kind kind, const std::string& owner, const std::string& path) const
{
    return root + "/git/" + kindWord(kind) + "/" + percentEncodeSegment(owner) + "/" + percentEncodeSegment(path) +
           ".git";
}

std::string ApiContext::webUrl(Kind kind, const std::string& owner, const std::string& path) const
{
    return root + "/web/" + kindWord(kind) + "/" + percentEncodeSegment(owner) + "/" + percentEncodeSegment(path);
}

std::optional<std::vector<std::string>> segmentsAfter(const std::string& path, const std::string& prefix)
{
    if (path.compare(0, prefix.size(), prefix) != 0)
        return std::nullopt;
    if (path.size() > prefix.size() && path[prefix.size()] != '/')
        return std::nullopt;
    std::vector<std::string> segments;
    size_t start = prefix.size() + 1;
    while (start <= path.size()) {
        size_t end = path.find('/', start);
        if (end == std::string::npos)
            end = path.size();
        segments.push_back(percentDecode(path.substr(start, end - start)));
        start = end + 1;
    }
    return segments;
}

std::string percentDecode(const std::string& text)
{
    std::string out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '%' && i + 2 < text.size() && std::isxdigit(static_cast<unsigned char>(text[i + 1])) &&
            std::isxdigit(static_cast<unsigned char>(text[i + 2]))) {
            out += static_cast<char>(std::stoi(text.substr(i + 1, 2), nullptr, 16));
            i += 2;
        } else {
            out += text[i];
        }
    }
    return out;
}

std::string withoutGitSuffix(const std::string& segment)
{
    const bool suffixed = segment.size() > 4 && segment.compare(segment.size() - 4, 4, ".git") == 0;
    return suffixed ? segment.substr(0, segment.size() - 4) : segment;
}

std::string percentEncodeSegment(const std::string& text)
{
    std::string out;
    for (unsigned char c : text) {
        if (std::isalnum(c) || c == '-' || c == '.' || c == '_' || c == '~') {
            out += static_cast<char>(c);
        } else {
            char hex[4];
            std::snprintf(hex, sizeof hex, "%%%02X", c);
            out += hex;
        }
    }
    return out;
}

std::string authorizationToken(const httplib::Request& request, std::initializer_list<const char*> schemes)
{
    const std::string value = request.get_header_value("Authorization");
    const size_t blank = value.find(' ');
    if (blank == std::string::npos)
        return {};
    const std::string scheme = lowerCase(value.substr(0, blank));
    for (const char* accepted : schemes)
        if (scheme == accepted) {
            size_t start = value.find_first_not_of(' ', blank);
            return start == std::string::npos ? std::string() : value.substr(start);
        }
    return {};
}

namespace {

std::optional<std::string> base64Decode(const std::string& text)
{
    static const std::string alphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string out;
    unsigned buffer = 0;
    int bits = 0;
    for (char c : text) {
        if (c == '=')
            break;
        size_t value = alphabet.find(c);
        if (value == std::string::npos)
            return std::nullopt;
        buffer = (buffer << 6) | static_cast<unsigned>(value);
        bits += 6;
        if (bits >= 8) {
            bits -= 8;
            out += static_cast<char>((buffer >> bits) & 0xFF);
        }
    }
    return out;
}

} // namespace

std::optional<BasicCredentials> basicCredentials(const httplib::Request& request)
{
    const std::string encoded = authorizationToken(request, {"basic"});
    if (encoded.empty())
        return std::nullopt;
    auto decoded = base64Decode(encoded);
    if (!decoded)
        return std::nullopt;
    const size_t colon = decoded->find(':');
    if (colon == std::string::npos)
        return std::nullopt;
    return BasicCredentials{decoded->substr(0, colon), decoded->substr(colon + 1)};
}

int pageParameter(const httplib::Request& request, const char* name, int fallback, int cap)
{
    if (!request.has_param(name))
        return fallback;
    const std::string text = request.get_param_value(name);
    if (text.empty() || text.size() > 9 || text.find_first_not_of("0123456789") != std::string::npos)
        return fallback;
    int value = std::stoi(text);
    if (value < 1)
        return fallback;
    return value > cap ? cap : value;
}

int pageCount(size_t total, int size)
{
    return std::max(1, static_cast<int>((total + size - 1) / size));
}

std::string pageLink(const ApiContext& context, const ApiRequest& request, const char* pageName, int page)
{
    std::string query;
    bool pageWritten = false;
    for (const auto& [key, value] : request.http.params) {
        query += query.empty() ? "" : "&";
        if (key == pageName) {
            query += key + "=" + std::to_string(page);
            pageWritten = true;
        } else {
            query += percentEncodeSegment(key) + "=" + percentEncodeSegment(value);
        }
    }
    if (!pageWritten)
        query += (query.empty() ? "" : "&") + std::string(pageName) + "=" + std::to_string(page);
    return context.root + request.basePath + "?" + query;
}

void answerJson(httplib::Response& response, int status, const Json& body)
{
    response.status = status;
    response.set_content(body.dump(), "application/json; charset=utf-8");
}

std::optional<Json> bodyObject(const httplib::Request& request)
{
    Json body = Json::parse(request.body, nullptr, false);
    if (body.is_discarded() || !body.is_object())
        return std::nullopt;
    return body;
}

std::string textOf(const Json& object, const char* key)
{
    auto it = object.find(key);
    return it != object.end() && it->is_string() ? it->get<std::string>() : std::string();
}

std::optional<std::string> optionalTextOf(const Json& object, const char* key)
{
    auto it = object.find(key);
    if (it == object.end() || !it->is_string())
        return std::nullopt;
    return it->get<std::string>();
}

bool flagOf(const Json& object, const char* key, bool fallback)
{
    auto it = object.find(key);
    return it != object.end() && it->is_boolean() ? it->get<bool>() : fallback;
}

Json nullable(const std::optional<std::string>& text)
{
    return text ? Json(*text) : Json(nullptr);
}

std::string dateAs(Kind kind, const std::string& createdAt)
{
    if (createdAt.size() != 20 || createdAt.back() != 'Z')
        return createdAt;
    const std::string seconds = createdAt.substr(0, 19);
    switch (kind) {
    case Kind::Gitlab:
        return seconds + ".000Z";
    case Kind::Bitbucket:
        return seconds + ".000000+00:00";
    case Kind::Github:
    case Kind::Gitea:
        break;
    }
    return createdAt;
}

void deleteRepository(ApiContext& context, Account& account, long long id)
{
    State::remove(account, id);
    if (context.git)
        context.git->remove(id);
}

bool bitbucketGitUser(const Account& account, const std::string& user)
{
    return user == bitbucketTokenUser || sameName(user, account.login);
}

CopyOutcome copyFromCloneAddress(ApiContext& context, const std::string& cloneAddress, const std::string& user,
                                 const std::string& password, Repository& target)
{
    const std::string prefix = context.root + "/git/";
    if (cloneAddress.compare(0, prefix.size(), prefix) != 0)
        return CopyOutcome::NotThisServer;
    auto segments = segmentsAfter(cloneAddress.substr(context.root.size()), "/git");
    if (!segments || segments->size() != 3)
        return CopyOutcome::NoSuchRepository;
    auto kind = kindFromWord((*segments)[0]);
    Account* owner = kind ? context.state.accountByOwner(*kind, (*segments)[1]) : nullptr;
    Repository* source = owner ? State::repositoryByPath(*owner, withoutGitSuffix((*segments)[2])) : nullptr;
    if (!source)
        return CopyOutcome::NoSuchRepository;
    // A private source asks the cloning service for a token that may read it as the password;
    // bitbucket refuses the wrong user name even where no credentials are needed.
    const Account* reader = context.state.accountByToken(*kind, password);
    if (source->isPrivate && !(reader && State::maySee(reader, *owner, *source)))
        return CopyOutcome::BadCredentials;
    if (*kind == Kind::Bitbucket && !password.empty() && !(reader && bitbucketGitUser(*reader, user)))
        return CopyOutcome::BadCredentials;
    // The service clones over the network; here the same clone is made from the source's directory.
    try {
        if (context.git)
            context.git->copy(*source, *owner, target);
    } catch (const GitError&) {
        return CopyOutcome::GitFailed;
    }
    target.empty = source->empty;
    target.commitsAnswer = source->commitsAnswer;
    return CopyOutcome::Copied;
}

} // namespace hostsim
