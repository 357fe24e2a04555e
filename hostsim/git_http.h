#pragma once
// git's smart HTTP at the clone addresses "/git/<kind>/<owner>/<name>.git/...", served by
// `git http-backend` with each account's token as the password.
#include "hostsim/git_store.h"
#include "hostsim/state.h"

#include <httplib.h>
#include <mutex>
#include <string>
#include <vector>

namespace hostsim {

// `segments`: the path after "/git", percent-decoded. Looks the repository up and makes its
// directory under `mutex`, runs the backend outside it.
void serveGit(std::mutex& mutex, State& state, GitStore& store, const httplib::Request& request,
              const std::vector<std::string>& segments, httplib::Response& response);

} // namespace hostsim
