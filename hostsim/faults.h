#pragma once
// Hostile answers for the fault routes: what a broken or malicious hosting service
// could send. Each shapes the answer that the request would otherwise get.
#include "hostsim/server.h"

#include <httplib.h>
#include <string>

namespace hostsim {

// A redirect to fault.location with fault.status.
void answerRedirect(const Fault& fault, httplib::Response& response);
// A 200 answer of fault.bytes bytes (or without end) that opens as a repository list
// whose first description never closes; produced while it is sent, never held whole.
void answerHugeBody(const Fault& fault, httplib::Response& response);

// Announces nextAddress as the next page: a Link header, and for a bitbucket page
// object its "next" member.
void announceNextPage(httplib::Response& response, const std::string& nextAddress);
// Appends suffix to the name of every repository of a listing answer.
void appendToNames(httplib::Response& response, const std::string& suffix);
// The first repository's description becomes depth nested arrays.
void nestDescription(httplib::Response& response, int depth);
// The answer's body goes out one byte every delayMs milliseconds.
void drip(httplib::Response& response, int delayMs);

} // namespace hostsim
