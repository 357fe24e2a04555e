// The JSON form of a listing is written by hand for speed; it must stay the JSON that a
// general library writes for the same objects, strings of every kind included.
#include "repodesk_cli/listing_output.h"

#include <cstdio>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

namespace repodesk::cli {
namespace {

using ordered_json = nlohmann::ordered_json;

ordered_json text(const std::optional<QString>& value)
{
    return value ? ordered_json(value->toStdString()) : ordered_json(nullptr);
}

ordered_json flag(std::optional<bool> value)
{
    return value ? ordered_json(*value) : ordered_json(nullptr);
}

// What the listing must print, built as a library builds it.
std::string libraryJson(const std::vector<ListedRepository>& repositories,
                        const std::vector<std::optional<bool>>& privates,
                        const std::vector<std::optional<bool>>& empties)
{
    ordered_json array = ordered_json::array();
    for (std::size_t i = 0; i < repositories.size(); ++i) {
        const ListedRepository& repository = repositories[i];
        ordered_json object;
        object["position"] = repository.position;
        object["name"] = repository.name.toStdString();
        object["clone_url"] = text(repository.cloneUrl);
        object["description"] = text(repository.description);
        object["private"] = flag(privates[i]);
        object["visibility"] = text(repository.privateShown);
        object["empty"] = flag(empties[i]);
        object["path"] = text(repository.path);
        object["id"] = text(repository.id);
        object["owner"] = text(repository.owner);
        object["full_name"] = text(repository.fullName);
        // A mark that names no day is null too.
        object["marked_for_deletion_on"] =
            text(repository.markedOn && !repository.markedOn->isEmpty() ? repository.markedOn : std::nullopt);
        array.push_back(object);
    }
    return array.dump(2, ' ', false, ordered_json::error_handler_t::replace) + "\n";
}

// What a listing of these repositories prints, read back from a file. The tests give them in
// the table's order, so the output follows the order given.
std::string printed(const std::vector<ListedRepository>& repositories, Format format)
{
    PrintedListing listing(format);
    listing.add(repositories);
    std::FILE* file = std::tmpfile();
    listing.print(file);
    std::string text(std::size_t(std::ftell(file)), '\0');
    std::rewind(file);
    const std::size_t read = std::fread(text.data(), 1, text.size(), file);
    std::fclose(file);
    text.resize(read);
    return text;
}

TEST(ListingJson, IsWhatALibraryWritesForTheSameObjects)
{
    // In the table's order (name without case for a to z, then UTF-16 code units).
    const std::vector<QString> names{
        "",      u"caf\u00e9 \u4e2d\U0001F600"_qs, "controls\x01\x1f\x7f\b\f",      "del\x7f", "lines\nand\ttabs\r",
        "plain", "quote\"and\\backslash",          QString(QChar(0xD800)) + "lone",
    };
    std::vector<ListedRepository> repositories;
    std::vector<std::optional<bool>> privates, empties;
    for (std::size_t i = 0; i < names.size(); ++i) {
        ListedRepository repository;
        repository.position = int(i) + 1;
        repository.name = names[i];
        if (i % 2 == 0) {
            repository.cloneUrl = "https://host/" + names[i] + ".git";
            repository.description = names[(i + 1) % names.size()];
            repository.id = QString::number(i * 1000);
        }
        if (i % 3 != 2)
            repository.path = "owner/" + names[i];
        if (i % 4 != 3) {
            repository.owner = names[(i + 2) % names.size()];
            repository.fullName = *repository.owner + "/" + names[i];
        }
        if (i % 3 == 1)
            repository.markedOn = i % 2 == 0 ? QString() : QStringLiteral("2026-05-01");
        const char* words[] = {"true", "false", "private", "public", "internal"};
        if (i < 5)
            repository.privateShown = QString::fromLatin1(words[i]);
        privates.push_back(i == 0 || i == 2   ? std::optional<bool>(true)
                           : i == 1 || i == 3 ? std::optional<bool>(false)
                                              : std::nullopt);
        if (i % 3 == 0)
            repository.empty = i % 2 == 0;
        else if (i % 3 == 1)
            repository.probe = CommitsProbe{{}, true};
        empties.push_back(repository.probe ? std::optional<bool>(repository.probe->empty) : repository.empty);
        repositories.push_back(repository);
    }
    EXPECT_EQ(printed(repositories, Format::json), libraryJson(repositories, privates, empties));
    EXPECT_EQ(printed({}, Format::json), libraryJson({}, {}, {}));
}

// A large listing is written a piece at a time; the pieces must join into the same text.
TEST(ListingJson, IsWholeWhenWrittenInPieces)
{
    std::vector<ListedRepository> repositories(3000);
    for (std::size_t i = 0; i < repositories.size(); ++i) {
        ListedRepository& repository = repositories[i];
        repository.position = int(i) + 1;
        repository.name = QStringLiteral("repo-%1").arg(i, 4, 10, QLatin1Char('0'));
        repository.description = QString(int(i % 200), QChar(u'\u00e9')) + "\"";
        repository.empty = i % 2 == 0;
    }
    const std::vector<std::optional<bool>> privates(repositories.size());
    std::vector<std::optional<bool>> empties;
    for (const ListedRepository& repository : repositories)
        empties.push_back(repository.empty);
    const std::string text = printed(repositories, Format::json);
    EXPECT_GT(text.size(), 4u * 64 * 1024);
    EXPECT_EQ(text, libraryJson(repositories, privates, empties));
}

} // namespace
} // namespace repodesk::cli
