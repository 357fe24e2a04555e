#include "fuzz/listing_reader.h"

#include "repodesk/listed_repository.h"

namespace fuzz {

int readRepositories(repodesk::JsonText& listing, repodesk::HostKind kind)
{
    int whole = 0;
    for (std::optional<repodesk::ListedRepository> repository;
         (repository = repodesk::readListedRepository(listing, kind, whole)) && repository->complete;)
        ++whole;
    return whole;
}

}  // namespace fuzz
