#pragma once
// Copies a repository between two services with git itself, for a github target whose
// source import API is gone: `git clone --mirror` from the source, a push of its branches
// and tags to the target, in a folder of its own that only the user may enter (MirrorFolder), removed
// afterwards whatever happens, or by the next copy when the program was killed.
//
// Credentials travel only in git's environment (an http.<url>.extraHeader per address,
// through GIT_CONFIG_COUNT/KEY/VALUE), never on a command line or in an address. git runs as
// the copy means it to, whatever the user's environment and configuration files say: every
// GIT_* variable, SSH_ASKPASS and the proxy variables are left out, the configuration files
// are /dev/null, TLS is verified, no proxy is used, and nothing asks for a password it was not
// given (GIT_TERMINAL_PROMPT=0, an asker that fails). gitterm and pushbranch, which run the
// user's own git in the user's own repository, keep the user's environment.
// Both addresses come from the services' answers, so only addresses that cloneAddressRefusal
// accepts are run (others: exitCode -1, a "git copy refused" line, no git run), and git
// follows no redirect: it would send the credentials to wherever it is sent.
#include <QString>

namespace gitrun {
class RunStop;
}

namespace repodesk {

struct GitRemote {
    QString url; // the clone address, without credentials
    QString user;
    QString password;
    QString accountBase; // the account's base address: plain http allowed only when it is plain http
};

struct GitCopyResult {
    int exitCode = -1; // the first failing run's, else 0; -1 when git could not be run
    QString output;    // both runs' output, every credential replaced by asterisks
};

// stop, when given, ends the running git from another thread (a Cancel); nothing runs after it.
GitCopyResult copyWithGit(const GitRemote& source, const GitRemote& target, gitrun::RunStop* stop = nullptr);

} // namespace repodesk
