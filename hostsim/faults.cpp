#include "hostsim/faults.h"

#include "hostsim/api.h"

#include <chrono>
#include <memory>
#include <thread>

namespace hostsim {

namespace {

// The repositories of a listing answer: the array itself, or a bitbucket page's "values".
Json* repositoriesOf(Json& answer)
{
    if (answer.is_array())
        return &answer;
    if (answer.is_object() && answer.contains("values") && answer["values"].is_array())
        return &answer["values"];
    return nullptr;
}

void replaceJson(httplib::Response& response, const std::string& text)
{
    response.set_content(text, "application/json; charset=utf-8");
}

} // namespace

void answerRedirect(const Fault& fault, httplib::Response& response)
{
    response.status = fault.status ? fault.status : 302;
    response.set_header("Location", fault.location);
    replaceJson(response, Json{{"message", "Moved"}}.dump());
}

void answerHugeBody(const Fault& fault, httplib::Response& response)
{
    const long long total = fault.bytes; // 0: without end
    auto sent = std::make_shared<long long>(0);
    response.status = 200;
    response.set_chunked_content_provider(
        "application/json; charset=utf-8", [total, sent](size_t, httplib::DataSink& sink) {
            std::string chunk = *sent == 0 ? R"([{"name":"huge","description":")" : "";
            chunk.resize(64 * 1024, 'x');
            const bool last = total > 0 && *sent + static_cast<long long>(chunk.size()) >= total;
            if (last)
                chunk.resize(static_cast<size_t>(total - *sent));
            if (!sink.write(chunk.data(), chunk.size()))
                return false; // the client hung up
            *sent += static_cast<long long>(chunk.size());
            if (last)
                sink.done();
            return true;
        });
}

void announceNextPage(httplib::Response& response, const std::string& nextAddress)
{
    response.headers.erase("Link");
    response.set_header("Link", "<" + nextAddress + ">; rel=\"next\"");
    Json answer = Json::parse(response.body, nullptr, false);
    if (answer.is_object() && answer.contains("values")) {
        answer["next"] = nextAddress;
        replaceJson(response, answer.dump());
    }
}

void appendToNames(httplib::Response& response, const std::string& suffix)
{
    Json answer = Json::parse(response.body, nullptr, false);
    Json* repositories = repositoriesOf(answer);
    if (!repositories)
        return;
    for (Json& repository : *repositories)
        if (repository.contains("name") && repository["name"].is_string())
            repository["name"] = repository["name"].get<std::string>() + suffix;
    replaceJson(response, answer.dump());
}

void nestDescription(httplib::Response& response, int depth)
{
    Json answer = Json::parse(response.body, nullptr, false);
    Json* repositories = repositoriesOf(answer);
    if (!repositories || repositories->empty())
        return;
    // Built as text: a value this deep would overflow the stack of the library that writes it.
    const std::string marker = "hostsim-deep-nesting-marker";
    (*repositories)[0]["description"] = marker;
    std::string text = answer.dump();
    text.replace(text.find('"' + marker + '"'), marker.size() + 2,
                 std::string(static_cast<size_t>(depth), '[') + std::string(static_cast<size_t>(depth), ']'));
    replaceJson(response, text);
}

void drip(httplib::Response& response, int delayMs)
{
    auto content = std::make_shared<std::string>(std::move(response.body));
    response.body.clear();
    const std::string type = response.get_header_value("Content-Type");
    response.headers.erase("Content-Type");
    response.set_content_provider(content->size(), type.empty() ? "application/json" : type,
                                  [content, delayMs](size_t offset, size_t, httplib::DataSink& sink) {
                                      std::this_thread::sleep_for(std::chrono::milliseconds(delayMs));
                                      return sink.write(content->data() + offset, 1);
                                  });
}

} // namespace hostsim
