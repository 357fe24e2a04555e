// Placeholder until the field map lands.
#include "repodesk/field_map.h"

namespace repodesk {

QString fieldName(HostKind, Role) { return {}; }
QString elementPrefix(HostKind, int) { return {}; }
JsonText::JsonText(std::string_view) {}
// Moves the tree into root_, so a caller handing over a temporary pays for no deep copy. found_
// stays null from its member initialiser.
JsonText::JsonText(nlohmann::json value) : root_(std::move(value)) {}
bool JsonText::Find(const QString&) { return false; }
QString JsonText::asText() const { return {}; }
qint32 JsonText::asInt() const { return 0; }
bool JsonText::asBool() const { return false; }
HostKind recognizeKind(JsonText&) { return HostKind::unknown; }

}  // namespace repodesk
