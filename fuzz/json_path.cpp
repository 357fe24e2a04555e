// An arbitrary answer read as a listing: the service is recognised from its shape,
// every field of every kind is looked up by path and converted, and the answer
// itself serves as a path too.
#include "fuzz/listing_reader.h"

#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string_view answer(reinterpret_cast<const char*>(data), size);
    repodesk::JsonText listing(answer);
    repodesk::recognizeKind(listing);
    for (int kind = 0; kind <= static_cast<int>(repodesk::HostKind::unknown); ++kind)
        fuzz::readRepositories(listing, static_cast<repodesk::HostKind>(kind));
    if (listing.Find(QString::fromUtf8(answer.data(), static_cast<qsizetype>(answer.size())))) {
        listing.asText();
        listing.asInt();
        listing.asBool();
    }
    return 0;
}
