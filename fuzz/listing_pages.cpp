// Arbitrary answer pages taken and read as the listing takes and reads them, each page
// also parsed both ways (simdjson and nlohmann::json), which must agree. The input holds
// the pages one after another, separated by a line "====".
#include "repodesk/engine/listing/listing_pages.h"
#include "fuzz/listing_reader.h"
#include "repodesk/engine/listing/page_parse.h"
#include "repodesk/engine/services/paging.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QList>
#include <cstdint>
#include <cstdlib>

namespace {

QList<QByteArray> pagesOf(QByteArrayView input)
{
    constexpr QByteArrayView separator("\n====\n");
    QList<QByteArray> pages;
    qsizetype start = 0;
    for (qsizetype end; (end = input.indexOf(separator, start)) >= 0; start = end + separator.size())
        pages << input.sliced(start, end - start).toByteArray();
    pages << input.sliced(start).toByteArray();
    return pages;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    repodesk::ListingPages pages;
    repodesk::HostKind kind = repodesk::HostKind::unknown;
    bool first = true;
    for (const QByteArray& page : pagesOf(QByteArrayView(data, static_cast<qsizetype>(size)))) {
        const nlohmann::json fast = repodesk::parsePage(page);
        const nlohmann::json careful = repodesk::parsePageCarefully(page);
        // The same values of the same types: the repeat check hashes them.
        if (fast.is_discarded() != careful.is_discarded() ||
            (!fast.is_discarded() &&
             (fast != careful || std::hash<nlohmann::json>{}(fast) != std::hash<nlohmann::json>{}(careful))))
            std::abort();
        const bool added = pages.add(page);
        repodesk::nextMember(page);
        // A page count from a hostile size stays a page number the listing can hold.
        if (const int last = repodesk::lastPageMember(page); last < 0 || last > (1 << 30))
            std::abort();
        nlohmann::json parsed = pages.takePage();
        repodesk::JsonText listing =
            parsed.is_discarded() ? repodesk::JsonText() : repodesk::JsonText(std::move(parsed));
        if (first)
            kind = repodesk::recognizeKind(listing);
        first = false;
        if (!added)
            break;
        fuzz::readRepositories(listing, kind);
    }
    return 0;
}
