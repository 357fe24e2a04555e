#include "repodesk_cli/listing_output.h"

#include "repodesk/answer_text.h"
#include "repodesk/repo_table_model.h"

#include <algorithm>
#include <nlohmann/json.hpp>

namespace repodesk::cli {

namespace {

// true/false where the service's word says so ("true", "private"; "false", "public"), else none.
std::optional<bool> privateOf(const ListedRepository& repository)
{
    const QString word = repository.privateShown.value_or(QString());
    if (word == QLatin1String("true") || word == QLatin1String("private"))
        return true;
    if (word == QLatin1String("false") || word == QLatin1String("public"))
        return false;
    return std::nullopt;
}

std::optional<bool> emptyOf(const ListedRepository& repository)
{
    if (repository.probe)
        return repository.probe->empty;
    return repository.empty;
}

QString yesNo(std::optional<bool> value)
{
    return value ? (*value ? QStringLiteral("yes") : QStringLiteral("no")) : QStringLiteral("?");
}

std::string utf8(const QString& text)
{
    return text.toStdString();
}

nlohmann::ordered_json asJson(const ListedRepository& repository)
{
    auto text = [](const std::optional<QString>& value) {
        return value ? nlohmann::ordered_json(utf8(*value)) : nlohmann::ordered_json(nullptr);
    };
    auto flag = [](std::optional<bool> value) {
        return value ? nlohmann::ordered_json(*value) : nlohmann::ordered_json(nullptr);
    };
    nlohmann::ordered_json object;
    object["position"] = repository.position;
    object["name"] = utf8(repository.name);
    object["clone_url"] = text(repository.cloneUrl);
    object["description"] = text(repository.description);
    object["private"] = flag(privateOf(repository));
    object["visibility"] = text(repository.privateShown);
    object["empty"] = flag(emptyOf(repository));
    object["path"] = text(repository.path);
    object["id"] = text(repository.id);
    return object;
}

QStringList cellsOf(const ListedRepository& repository)
{
    return {shownLine(repository.name), yesNo(privateOf(repository)), yesNo(emptyOf(repository)),
            shownLine(repository.cloneUrl.value_or(QString())), shownLine(repository.description.value_or(QString()))};
}

const QStringList kHeader{QStringLiteral("name"), QStringLiteral("private"), QStringLiteral("empty"),
                          QStringLiteral("clone_url"), QStringLiteral("description")};

QByteArray table(const std::vector<ListedRepository>& repositories)
{
    std::vector<QStringList> rows{kHeader};
    for (const ListedRepository& repository : repositories)
        rows.push_back(cellsOf(repository));
    std::vector<qsizetype> widths(kHeader.size(), 0);
    for (const QStringList& row : rows)
        for (qsizetype c = 0; c < row.size(); ++c)
            widths[c] = std::max(widths[c], row[c].size());
    QString text;
    for (const QStringList& row : rows) {
        QString line;
        for (qsizetype c = 0; c < row.size(); ++c)
            line += c + 1 < row.size() ? row[c].leftJustified(widths[c] + 2) : row[c];
        text += line.trimmed() + QLatin1Char('\n');
    }
    return text.toUtf8();
}

QByteArray tabSeparated(const std::vector<ListedRepository>& repositories)
{
    QString text = kHeader.join(QLatin1Char('\t')) + QLatin1Char('\n');
    for (const ListedRepository& repository : repositories)
        text += cellsOf(repository).join(QLatin1Char('\t')) + QLatin1Char('\n');
    return text.toUtf8();
}

} // namespace

std::vector<ListedRepository> inTableOrder(std::vector<ListedRepository> repositories)
{
    RepoTableModel table(nullptr);
    std::vector<RepoRecord> records;
    for (std::size_t i = 0; i < repositories.size(); ++i) {
        RepoRecord record;
        record.caption = QString::number(i);
        record.name = repositories[i].name;
        record.empty = emptyOf(repositories[i]);
        records.push_back(record);
    }
    table.addRows(std::move(records));
    std::vector<ListedRepository> ordered;
    for (int row = 0; row < table.rowCount(); ++row)
        ordered.push_back(std::move(repositories[table.record(row).caption.toULongLong()]));
    return ordered;
}

QByteArray formatted(const std::vector<ListedRepository>& repositories, Format format)
{
    if (format == Format::table)
        return table(repositories);
    if (format == Format::tsv)
        return tabSeparated(repositories);
    nlohmann::ordered_json array = nlohmann::ordered_json::array();
    for (const ListedRepository& repository : repositories)
        array.push_back(asJson(repository));
    return QByteArray::fromStdString(array.dump(2, ' ', false, nlohmann::ordered_json::error_handler_t::replace) + "\n");
}

} // namespace repodesk::cli
