#include "repodesk/engine/run/client_slots.h"

namespace repodesk {

namespace {

void copyAll(ServiceClients& to, const ServiceClients& from)
{
    to.IdHTTP1.copySettings(from.IdHTTP1);
    to.IdHTTP2.copySettings(from.IdHTTP2);
    to.migrationLimits = from.migrationLimits;
    to.pacing = from.pacing;
}

} // namespace

ClientSlots::ClientSlots(ServiceClients& shared, int count) : shared_(shared)
{
    for (int slot = 1; slot < count; ++slot) {
        own_.push_back(std::make_unique<ServiceClients>());
        copyAll(*own_.back(), shared_);
    }
}

void ClientSlots::keepSettingsOf(int slot)
{
    if (slot > 0)
        copyAll(shared_, at(slot));
}

} // namespace repodesk
