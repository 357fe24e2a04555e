#pragma once
// A small libcurl client for the simulator's tests: one request, the whole answer back.
#include <curl/curl.h>
#include <string>
#include <utility>
#include <vector>

namespace hostsim::testing {

struct Call {
    std::string method = "GET";
    std::string url;
    std::vector<std::string> headers; // whole "Name: value" lines
    std::string body;
    std::string user; // basic authentication when not empty
    std::string password;
    std::string caFile; // trust only this CA when not empty
};

struct Reply {
    CURLcode code = CURLE_OK;
    std::string error;
    long status = 0;
    std::vector<std::pair<std::string, std::string>> headers;
    std::string body;

    // The value of the first header of that name (without regard to case); empty if absent.
    std::string header(const std::string& name) const;
};

Reply send(const Call& call);

// The address of the Link header's rel="next" entry; empty when there is none.
inline std::string nextLink(const Reply& reply)
{
    const std::string link = reply.header("Link");
    const size_t rel = link.find("rel=\"next\"");
    if (rel == std::string::npos)
        return {};
    const size_t open = link.rfind('<', rel);
    return link.substr(open + 1, link.find('>', open) - open - 1);
}

} // namespace hostsim::testing
