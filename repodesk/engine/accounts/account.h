#pragma once
// The core words of the suite: the kinds of hosting service and one account of the
// credentials file.
#include "repodesk/engine/accounts/owner.h"

#include <QString>
#include <optional>

namespace repodesk {

// The kinds, numbered as the field map's columns are.
enum class HostKind { github = 0, gitlab = 1, gitea = 2, bitbucket = 3, unknown = 4 };

// One account of the credentials file and the service its requests take the form of,
// decided once, when the file is read.
struct Account {
    QString label;
    QString url;
    QString id;
    QString pat;
    HostKind kind = HostKind::unknown;
    // The organisation, group or workspace its listing, creation and migrations work in;
    // none: the account's own, asked as always.
    std::optional<Owner> owner;
};

} // namespace repodesk
