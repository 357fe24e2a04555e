// Arbitrary answer pages taken and read as the listing takes and reads them. The
// input holds the pages one after another, separated by a line "====".
#include "fuzz/listing_reader.h"
#include "repodesk/listing_pages.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QList>
#include <cstdint>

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

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    repodesk::ListingPages pages;
    repodesk::HostKind kind = repodesk::HostKind::unknown;
    bool first = true;
    for (const QByteArray& page : pagesOf(QByteArrayView(data, static_cast<qsizetype>(size)))) {
        const bool added = pages.add(page);
        repodesk::nextMember(page);
        nlohmann::json parsed = pages.takePage();
        repodesk::JsonText listing = parsed.is_discarded() ? repodesk::JsonText() : repodesk::JsonText(std::move(parsed));
        if (first)
            kind = repodesk::recognizeKind(listing);
        first = false;
        if (!added)
            break;
        fuzz::readRepositories(listing, kind);
    }
    return 0;
}
