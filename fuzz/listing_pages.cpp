// Arbitrary answer pages joined and read as the listing joins and reads them. The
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
    for (const QByteArray& page : pagesOf(QByteArrayView(data, static_cast<qsizetype>(size)))) {
        if (!pages.add(page))
            break;
        pages.bitbucketNext();
    }
    nlohmann::json joined = pages.take();
    repodesk::JsonText listing = joined.is_discarded() ? repodesk::JsonText() : repodesk::JsonText(std::move(joined));
    fuzz::readRepositories(listing, repodesk::recognizeKind(listing));
    return 0;
}
