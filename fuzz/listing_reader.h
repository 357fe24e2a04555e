#pragma once
// Reading the repositories of a listing answer as the listing reads them, without the window.
#include "repodesk/engine/listing/field_map.h"

namespace fuzz {

// Reads repository 0, 1, 2 ... with the field names of kind until one lacks a required
// field; returns how many were read whole.
int readRepositories(repodesk::JsonText& listing, repodesk::HostKind kind);

} // namespace fuzz
