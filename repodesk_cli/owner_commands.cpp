#include "repodesk_cli/owner_commands.h"

#include "repodesk/engine/http/answer_text.h"
#include "repodesk/engine/listing/owners_listing.h"
#include "repodesk_cli/terminal.h"
#include "repodesk_cli/terminal_run.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cstdio>
#include <unistd.h>

namespace repodesk::cli {
namespace {

void printLine(std::FILE* stream, const QString& line)
{
    const QByteArray bytes = (line + QLatin1Char('\n')).toUtf8();
    std::fwrite(bytes.constData(), 1, std::size_t(bytes.size()), stream);
}

// The owners, or none when their listing failed (said on standard error).
std::optional<std::vector<Owner>> ownersOf(const Options& options, const Account& account)
{
    ServiceClients clients;
    const std::unique_ptr<HostingService> service = makeService(account, clients);
    if (!service)
        throw UsageError("the label \"" + account.label.toStdString() +
                         "\" names no kind of service (github, gitlab, gitea, bitbucket)");
    TerminalRun run(!options.quiet && isTerminal(STDERR_FILENO));
    OwnersListing listing = listOwners(*service, run);
    run.clearLine();
    if (!listing.failure.isEmpty()) {
        printLine(stderr, QStringLiteral("repodesk-cli: ") + shownLine(listing.failure));
        return std::nullopt;
    }
    return std::move(listing.owners);
}

} // namespace

int owners(const Options& options, const Account& account)
{
    const std::optional<std::vector<Owner>> owners = ownersOf(options, account);
    if (!owners)
        return 1;
    if (options.format == Format::json) {
        nlohmann::ordered_json list = nlohmann::ordered_json::array();
        for (const Owner& owner : *owners)
            list.push_back({{"name", owner.name.toStdString()},
                            {"kind", ownerKindWord(owner.kind).toStdString()},
                            {"full_path", owner.fullPath.toStdString()}});
        printLine(stdout, QString::fromStdString(list.dump(2, ' ', false, nlohmann::json::error_handler_t::replace)));
        return 0;
    }
    qsizetype nameWidth = 0;
    for (const Owner& owner : *owners)
        nameWidth = std::max(nameWidth, shownLine(owner.name).size());
    for (const Owner& owner : *owners)
        printLine(stdout, QStringLiteral("%1  %2  %3")
                              .arg(shownLine(owner.name).leftJustified(nameWidth))
                              .arg(ownerKindWord(owner.kind).leftJustified(12))
                              .arg(shownLine(owner.fullPath)));
    return 0;
}

std::optional<Account> inOwner(const Options& options, const Account& account, const QString& ownerName)
{
    if (ownerName.isEmpty())
        return account;
    const std::optional<std::vector<Owner>> owners = ownersOf(options, account);
    if (!owners)
        return std::nullopt;
    const Owner* owner = ownerNamed(*owners, ownerName);
    if (!owner) {
        printLine(stderr, QStringLiteral("repodesk-cli: %1 has no single owner \"%2\" (see owners)")
                              .arg(shownLine(account.label), shownLine(ownerName)));
        return std::nullopt;
    }
    return accountInOwner(account, *owner);
}

} // namespace repodesk::cli
