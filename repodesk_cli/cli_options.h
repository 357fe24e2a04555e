#pragma once
// repodesk-cli's command line: a subcommand, its operands and options.
#include <QString>
#include <QStringList>
#include <stdexcept>

namespace repodesk::cli {

enum class Subcommand { accounts, owners, list, create, remove, migrate, completion, help };
enum class Format { table, json, tsv };

struct Options {
    Subcommand subcommand = Subcommand::accounts;
    bool help = false;         // --help, -h or the help subcommand
    QString helpTopic;         // the subcommand described; empty: the program
    bool version = false;      // --version
    QString shell;             // completion: bash, zsh or fish
    QString account;           // label or index
    QStringList names;         // create: one; delete: one or more
    QString description;       // create
    bool isPublic = false;     // create; migrate to github
    QString owner;             // list, create, delete, migrate: the organisation, group or workspace worked in
    QString to;                // migrate: the target account, label or index
    QString toOwner;           // migrate: the target's organisation the copies go to
    bool all = false;          // migrate: every repository of the listing
    bool skipExisting = false; // migrate: what the target holds already is said, not copied
    bool prefix = false;       // migrate: names start with the source's kind word
    Format format = Format::table;
    bool yes = false;
    bool permanently = false; // delete: gitlab projects marked for deletion are removed at once
    bool skipMissing = false; // delete: a name no longer there is said, not a failure
    bool quiet = false;
    bool verbose = false;
    bool keyStdin = false;
};

// A command line that does not parse, or an account or credentials file that cannot be
// used: the program says why and ends with code 2.
class UsageError : public std::runtime_error {
public:
    // withUsage: the program's usage follows the message (a call without a subcommand).
    explicit UsageError(const std::string& what, bool withUsage = false)
        : std::runtime_error(what), withUsage(withUsage)
    {
    }
    bool withUsage;
};

// arguments: without the program name. Raises UsageError.
Options parseOptions(const QStringList& arguments);

// The help of a subcommand (topic: its word), or of the program when topic is empty.
QString helpText(const QString& topic);

} // namespace repodesk::cli
