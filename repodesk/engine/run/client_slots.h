#pragma once
// The clients of requests in flight at once, each on a connection of its own: slot 0 is the
// shared pair, every other slot a pair whose settings start as the shared pair's. What the
// requests leave in the settings (custom lines, Accept, User-Agent, basic authentication)
// ends as one pair sending them one after another would leave it: the shared pair takes the
// settings of the slot that sent the queue's last item.
#include "repodesk/engine/services/service.h"

#include <memory>
#include <vector>

namespace repodesk {

class ClientSlots {
public:
    ClientSlots(ServiceClients& shared, int count);
    ClientSlots(const ClientSlots&) = delete;
    ClientSlots& operator=(const ClientSlots&) = delete;

    int count() const { return int(own_.size()) + 1; }
    ServiceClients& at(int slot) { return slot == 0 ? shared_ : *own_[std::size_t(slot - 1)]; }
    // slot sent the last item of the queue: its settings become the shared pair's.
    void keepSettingsOf(int slot);

private:
    ServiceClients& shared_;
    std::vector<std::unique_ptr<ServiceClients>> own_;
};

} // namespace repodesk
