#pragma once
// The bare git repositories behind the repositories, one directory per repository id.
// A directory is made on first use: empty, or with a few seeded commits and a tag, so that
// a seed of thousands of repositories costs nothing until git asks for one.
#include "hostsim/state.h"

#include <stdexcept>
#include <string>

namespace hostsim {

class GitError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Variables that keep the server's own git runs free of the user's and the system's settings.
std::vector<std::pair<std::string, std::string>> hermeticGitEnvironment();

class GitStore {
public:
    explicit GitStore(std::string root) : root_(std::move(root)) {}

    const std::string& root() const { return root_; }
    // "<id>.git", relative to the root.
    static std::string directoryName(long long id);
    std::string directoryOf(long long id) const;

    // Makes the bare repository if it does not exist yet; returns its directory. Raises GitError.
    std::string ensure(const Repository& repo, const Account& owner);
    // Replaces the content of `target` by a clone of `source`. Raises GitError.
    void copy(const Repository& source, const Account& sourceOwner, const Repository& target);
    void remove(long long id);
    // Whether the bare repository holds any reference (after a push).
    bool hasCommits(long long id) const;

private:
    std::string root_;
};

} // namespace hostsim
