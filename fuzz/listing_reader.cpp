#include "fuzz/listing_reader.h"

#include "repodesk/engine/listing/listed_repository.h"

namespace fuzz {

int readRepositories(repodesk::JsonText& listing, repodesk::HostKind kind)
{
    const nlohmann::json* list = repodesk::repositoryList(listing.root(), kind);
    int whole = 0;
    for (std::optional<repodesk::ListedRepository> repository;
         list && std::size_t(whole) < list->size() &&
         (repository = repodesk::readListedRepository((*list)[std::size_t(whole)], kind)) && repository->complete;)
        ++whole;
    return whole;
}

} // namespace fuzz
