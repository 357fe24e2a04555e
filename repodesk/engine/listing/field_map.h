#pragma once
// Reading a listing answer: the field names of each kind's repositories, and the kind
// recognised from an answer's shape.
#include "repodesk/engine/accounts/account.h"
#include "repodesk/engine/json/json_path.h"

#include <QString>

namespace repodesk {

enum class Role { name, description, date, isPrivate, clone_url, id, path, empty };

// The field name of a role for a kind; empty for the unknown kind (and bitbucket's "empty").
QString fieldName(HostKind kind, Role role);

// The path of a role's field below one repository of kind's answer, split once; for the
// unknown kind (and bitbucket's "empty") a path that finds nothing.
const JsonPath& fieldPath(HostKind kind, Role role);

// The kind recognised from the shape of a listing answer.
HostKind recognizeKind(JsonText& listing);

} // namespace repodesk
