/*
 * Turns the command line into an Options value, or throws UsageError with the reason, and supplies
 * the usage texts. parseOptions first walks the words from left to right, setting options and
 * collecting operands, and then checks the collected result against the subcommand. Help and
 * version requests return before the operand checks, so they work on an otherwise incomplete
 * command. The tables of subcommand words and help texts are keyed by the same words, which is how
 * a parsed subcommand finds its own text through helpText.
 */
#include "repodesk_cli/cli_options.h"

#include <map>
#include <optional>

namespace repodesk::cli {

namespace {

// The text for a topic that subcommandHelp does not hold, the empty topic included. A new
// subcommand has to be entered here, in subcommandHelp, in subcommandWords and in the message
// parseOptions gives for a wrong help topic, since none of these is derived from another.
const char* const kProgramHelp =
    "usage: repodesk-cli [--key-stdin] [--quiet] [--verbose] SUBCOMMAND ...\n"
    "       repodesk-cli help [SUBCOMMAND] | --version | completion bash|zsh|fish\n"
    "\n"
    "The accounts and repositories of repodesk's credentials file, from a terminal or a script.\n"
    "\n"
    "subcommands:\n"
    "  accounts                                   the accounts: index, label, kind, base address\n"
    "  owners ACCOUNT [--json]                    the account and its organisations, groups, workspaces\n"
    "  list ACCOUNT [--owner NAME] [--json | --tsv]\n"
    "                                             the repositories of an account, in name order\n"
    "  create ACCOUNT NAME [--owner NAME] [--description TEXT] [--public]\n"
    "                                             a new repository (private unless --public)\n"
    "  delete ACCOUNT NAME... [--owner NAME] [--yes] [--permanently] [--skip-missing]\n"
    "                                             deletes the named repositories\n"
    "  migrate ACCOUNT NAME...|--all [--owner NAME] --to TARGET [--to-owner NAME]\n"
    "          [--prefix] [--public] [--skip-existing]\n"
    "                                             copies them to a gitea or github account\n"
    "  completion bash|zsh|fish                   the shell's completion script\n"
    "  help [SUBCOMMAND]                          this text, or the subcommand's\n"
    "\n"
    "ACCOUNT is an account's label or its index (see accounts). NAME is a repository's name\n"
    "(or gitlab's path, bitbucket's slug), or OWNER/NAME where several owners have one. An\n"
    "option's value follows it (--to gitea-home) or an \"=\" (--to=gitea-home); after \"--\"\n"
    "every word is an operand.\n"
    "options:\n"
    "  --key-stdin  read the key of an enciphered credentials file from standard input\n"
    "               (otherwise it is asked for on the terminal, without echo)\n"
    "  --quiet      no progress on standard error\n"
    "  --verbose    the HTTP traffic on standard error, secrets masked\n"
    "  --help       this text; SUBCOMMAND --help: the subcommand's\n"
    "  --version    the program's name and version\n"
    "A first Ctrl-C stops after the requests in flight (exit code 1), a second at once.\n"
    "exit codes: 0 all done, 1 an operation failed, 2 usage or credentials error\n";

// Keyed by the word as typed, so the keys must match those of subcommandWords. A word known there
// but absent here would still parse, and its help would silently be the program's general text.
const std::map<QString, const char*>& subcommandHelp()
{
    // Built at the first call and kept for the life of the program, so the references and
    // iterators handed out stay valid.
    static const std::map<QString, const char*> help{
        {QStringLiteral("accounts"), "usage: repodesk-cli accounts\n"
                                     "Prints each account of the credentials file: index, label, kind and base\n"
                                     "address. Tokens are never printed.\n"},
        {QStringLiteral("owners"),
         "usage: repodesk-cli owners ACCOUNT [--json]\n"
         "Prints the owners whose repositories the account's token can list, one line each: name,\n"
         "kind (user, organization, group or workspace) and full path. The account itself comes\n"
         "first (bitbucket: the workspace of its record), then github's and gitea's organisations,\n"
         "gitlab's groups and subgroups, bitbucket's workspaces. --json an array of objects (name,\n"
         "kind, full_path). --owner NAME of list, create, delete and migrate takes a name or full\n"
         "path from here.\n"},
        {QStringLiteral("list"), "usage: repodesk-cli list ACCOUNT [--owner NAME] [--json | --tsv]\n"
                                 "Prints every repository of the account, all pages, in name order: name,\n"
                                 "private, empty, clone address, description, owner. The account's listing holds\n"
                                 "the repositories of its organisations and those shared with it too; with\n"
                                 "--owner those of one organisation, group (with its subgroups) or workspace\n"
                                 "(see owners). A table by\n"
                                 "default; --json an array of objects (position, name, clone_url, description,\n"
                                 "private, visibility, empty, path, id, owner, full_name,\n"
                                 "marked_for_deletion_on); --tsv one line per repository, tab-separated.\n"},
        {QStringLiteral("create"), "usage: repodesk-cli create ACCOUNT NAME [--owner NAME] [--description TEXT]\n"
                                   "       [--public]\n"
                                   "Creates an empty repository, private unless --public, and prints its clone\n"
                                   "address; with --owner in that organisation, group or workspace.\n"},
        {QStringLiteral("delete"),
         "usage: repodesk-cli delete ACCOUNT NAME... [--owner NAME] [--yes] [--permanently] [--skip-missing]\n"
         "Deletes the named repositories of the account. NAME is a repository's name (or gitlab's\n"
         "path, bitbucket's slug), or OWNER/NAME; a name that several owners have is refused.\n"
         "Without --yes it lists what it will delete and asks for the account's label to be typed\n"
         "back, which needs a terminal. Every name must exist, or nothing is deleted; with\n"
         "--skip-missing a name that is no longer there is reported as \"already gone: NAME\" and\n"
         "the rest are deleted (to run a stopped deletion again). Prints one line per repository\n"
         "and a summary. gitlab only marks a project for deletion and removes it after its\n"
         "retention period; --permanently removes a project marked already at once, where the\n"
         "instance allows it (GitLab.com does not).\n"},
        {QStringLiteral("migrate"),
         "usage: repodesk-cli migrate ACCOUNT NAME...|--all [--owner NAME] --to TARGET\n"
         "       [--to-owner NAME] [--prefix] [--public] [--skip-existing]\n"
         "Copies the named repositories of the account to TARGET, an account whose label names\n"
         "gitea or github, as the window's Migrate does: gitea migrates on the server, github\n"
         "imports (or is copied to with git). With --prefix each copy is named after the source's\n"
         "kind word (\"gitlab-name\"); a name that is taken is tried once more with the kind word\n"
         "before it. gitea takes letters, digits, \"-\", \"_\" and \".\" only: a copy there is named\n"
         "after gitlab's path or bitbucket's slug where the name holds others. A copy on github is\n"
         "private unless --public. NAME is as for delete. --all copies every repository of the\n"
         "listing (of --owner's, when given). --to-owner NAME puts the copies in that organisation\n"
         "of TARGET (see owners). With --skip-existing a repository whose copy's name TARGET (its\n"
         "owner) has already is reported as \"already on target: NAME\" and not copied. Prints one\n"
         "line per repository and a summary.\n"},
        {QStringLiteral("completion"),
         "usage: repodesk-cli completion bash|zsh|fish\n"
         "Prints the shell's completion script for repodesk-cli: subcommands, options, shells.\n"
         "  bash: source <(repodesk-cli completion bash)\n"
         "  zsh:  repodesk-cli completion zsh > \"${fpath[1]}/_repodesk-cli\"\n"
         "  fish: repodesk-cli completion fish > ~/.config/fish/completions/repodesk-cli.fish\n"
         "The Debian package installs all three.\n"},
        {QStringLiteral("help"), "usage: repodesk-cli help [SUBCOMMAND]\n"
                                 "Prints the program's usage, or the subcommand's, on standard output.\n"},
    };
    return help;
}

// The one list of words accepted as a subcommand; parseOptions also uses it to check the topic of
// help. The match is exact and case-sensitive, so "List" is unknown. The word delete maps to
// Subcommand::remove because delete is a C++ keyword and cannot name an enumerator.
const std::map<QString, Subcommand>& subcommandWords()
{
    static const std::map<QString, Subcommand> words{
        {QStringLiteral("accounts"), Subcommand::accounts},
        {QStringLiteral("owners"), Subcommand::owners},
        {QStringLiteral("list"), Subcommand::list},
        {QStringLiteral("create"), Subcommand::create},
        {QStringLiteral("delete"), Subcommand::remove},
        {QStringLiteral("migrate"), Subcommand::migrate},
        {QStringLiteral("completion"), Subcommand::completion},
        {QStringLiteral("help"), Subcommand::help},
    };
    return words;
}

// The options that take a value: the next argument, or what follows "=" (--to=gitea-home).
bool takesValue(const QString& option)
{
    // An option added here also needs a branch in parseOptions that calls valueOf. Left out of
    // this list, it would still accept "--name value" but refuse "--name=value".
    return option == QLatin1String("--description") || option == QLatin1String("--to") ||
           option == QLatin1String("--owner") || option == QLatin1String("--to-owner");
}

// Gives the text after "=" when there was one, and otherwise takes the next argument. i is the
// caller's loop index, passed by reference so that a value taken from the next argument is not
// parsed again as an operand or option.
QString valueOf(const QStringList& arguments, int& i, const std::optional<QString>& given)
{
    // Tests for presence, not for text: "--description=" gives an empty value and does not reach
    // for the next word.
    if (given)
        return *given;
    // With the option as the last word there is no next argument to index. Here arguments[i] is
    // the bare option, as the "=" form has returned already, so the message reads "--to needs a
    // value".
    if (i + 1 >= arguments.size())
        throw UsageError(arguments[i].toStdString() + " needs a value");
    // With "--to" at index 2 this returns argument 3 and leaves i at 3, so the loop goes on at 4.
    // The value is taken whatever it looks like: after "--description", even "--json" is the
    // description.
    return arguments[++i];
}

} // namespace

// The topic is the helpTopic that parseOptions sets. It is empty for a plain "--help" or "help",
// which finds no entry and so gives the program's text.
QString helpText(const QString& topic)
{
    const auto found = subcommandHelp().find(topic);
    return QString::fromUtf8(found != subcommandHelp().end() ? found->second : kProgramHelp);
}

// The checks that depend on the subcommand wait until the loop is over, because options may stand
// before or after it: "--quiet list main" and "list main --quiet" give the same result. An option
// given twice keeps its last value, so "--json --tsv" ends as tsv.
Options parseOptions(const QStringList& arguments)
{
    Options options;
    QStringList operands;
    bool subcommandSeen = false;
    QString subcommandWord;
    bool operandsOnly = false; // after "--"
    for (int i = 0; i < arguments.size(); ++i) {
        // A copy, because the "=" form is cut down to the option's name below while valueOf still
        // reads the list.
        QString argument = arguments[i];
        // Apart from "-h", a word with a single dash is no option: "-x" counts as an operand, or
        // as the subcommand if it comes first. After "--" even "--all" is an operand.
        const bool isOption =
            !operandsOnly && (argument.startsWith(QLatin1String("--")) || argument == QLatin1String("-h"));
        std::optional<QString> given; // --option=value
        if (isOption && argument.contains(QLatin1Char('='))) {
            // Splits at the first "=", so "--description=a=b" has the value "a=b". The value must
            // be taken before the next line cuts it off.
            given = argument.mid(argument.indexOf(QLatin1Char('=')) + 1);
            argument.truncate(argument.indexOf(QLatin1Char('=')));
            // Past this check given is set only for options that take a value, so the branches for
            // plain switches need not look at it.
            if (!takesValue(argument))
                throw UsageError(argument.toStdString() + " takes no value");
        }
        if (!isOption) {
            // The first word that is no option must be the subcommand, and the later ones are its
            // operands. This holds after "--" too, so "-- list main" still lists.
            if (!subcommandSeen) {
                const auto found = subcommandWords().find(argument);
                if (found == subcommandWords().end())
                    throw UsageError("unknown subcommand " + argument.toStdString());
                subcommandSeen = true;
                // Kept as typed besides the enumerator, since the help texts are looked up by
                // word.
                subcommandWord = argument;
                options.subcommand = found->second;
            } else {
                operands << argument;
            }
            continue;
        }
        // Only the first "--" gets here; a second one is no longer an option and becomes an
        // operand.
        if (argument == QLatin1String("--"))
            operandsOnly = true;
        else if (argument == QLatin1String("--help") || argument == QLatin1String("-h"))
            options.help = true;
        else if (argument == QLatin1String("--key-stdin"))
            options.keyStdin = true;
        else if (argument == QLatin1String("--quiet"))
            options.quiet = true;
        else if (argument == QLatin1String("--verbose"))
            options.verbose = true;
        else if (argument == QLatin1String("--json"))
            options.format = Format::json;
        else if (argument == QLatin1String("--tsv"))
            options.format = Format::tsv;
        else if (argument == QLatin1String("--yes"))
            options.yes = true;
        else if (argument == QLatin1String("--permanently"))
            options.permanently = true;
        else if (argument == QLatin1String("--skip-missing"))
            options.skipMissing = true;
        else if (argument == QLatin1String("--public"))
            options.isPublic = true;
        else if (argument == QLatin1String("--description"))
            options.description = valueOf(arguments, i, given);
        else if (argument == QLatin1String("--to"))
            options.to = valueOf(arguments, i, given);
        else if (argument == QLatin1String("--owner"))
            options.owner = valueOf(arguments, i, given);
        else if (argument == QLatin1String("--to-owner"))
            options.toOwner = valueOf(arguments, i, given);
        else if (argument == QLatin1String("--all"))
            options.all = true;
        else if (argument == QLatin1String("--skip-existing"))
            options.skipExisting = true;
        else if (argument == QLatin1String("--prefix"))
            options.prefix = true;
        else if (argument == QLatin1String("--version"))
            options.version = true;
        else
            throw UsageError("unknown option " + argument.toStdString());
    }
    // Comes before the general checks because the operand of help is a topic, not an account.
    if (options.subcommand == Subcommand::help) {
        // The emptiness test has to stand before first(), which needs an element. "help" alone
        // passes, while "help lisst" and "help list create" are refused.
        if (operands.size() > 1 || (!operands.isEmpty() && !subcommandWords().count(operands.first())))
            throw UsageError(
                "help takes one subcommand: accounts, owners, list, create, delete, migrate, completion, help");
        // "help list" ends with the same help flag and topic as "list --help".
        options.help = true;
        // value(0) gives an empty string when no topic was named, where first() would need one.
        options.helpTopic = operands.value(0);
        return options;
    }
    // Stands before the checks on operands, so "delete --help" works without an account or names.
    // An unknown option beside it has thrown in the loop already. Without a subcommand the topic
    // is empty.
    if (options.help) {
        options.helpTopic = subcommandWord;
        return options;
    }
    // After help, so help wins when both are given, and before the demand for a subcommand, which
    // "--version" does not need.
    if (options.version)
        return options;
    if (!subcommandSeen)
        throw UsageError("a subcommand is needed", true);
    // The operand goes to shell, not to account, so this returns before the counting below, which
    // would ask for two operands.
    if (options.subcommand == Subcommand::completion) {
        static const QStringList shells{QStringLiteral("bash"), QStringLiteral("zsh"), QStringLiteral("fish")};
        if (operands.size() != 1 || !shells.contains(operands.first()))
            throw UsageError("completion needs one shell: bash, zsh or fish");
        options.shell = operands.first();
        return options;
    }
    // The subcommands that take an account and nothing more. With --all, migrate belongs here
    // because the account's listing stands in for the names.
    const bool one = options.subcommand == Subcommand::list || options.subcommand == Subcommand::owners ||
                     (options.subcommand == Subcommand::migrate && options.all);
    // The least number of operands, the account included: 0 for accounts, 1 for those above, and 2
    // for create, delete and migrate with names.
    const int needed = options.subcommand == Subcommand::accounts ? 0 : one ? 1 : 2;
    // For these two, needed is only a lower bound; for the others it is the exact number.
    const bool many =
        options.subcommand == Subcommand::remove || (options.subcommand == Subcommand::migrate && !options.all);
    // "migrate main a b --to mirror" has three operands against a needed 2 and passes, as many is
    // true. "create main a b" has three as well and is refused.
    if (operands.size() < needed || (!many && operands.size() > needed))
        throw UsageError(options.all ? "migrate --all takes no names" : "wrong number of operands; see --help");
    if (options.skipMissing && options.subcommand != Subcommand::remove)
        throw UsageError("--skip-missing is an option of delete");
    // An empty value counts as not given: "--to-owner=" passes here with any subcommand, and
    // "--owner=" does the same in the next check.
    if ((options.all || options.skipExisting || !options.toOwner.isEmpty()) &&
        options.subcommand != Subcommand::migrate)
        throw UsageError("--all, --skip-existing and --to-owner are options of migrate");
    if (!options.owner.isEmpty() &&
        (options.subcommand == Subcommand::owners || options.subcommand == Subcommand::accounts))
        throw UsageError("--owner is an option of list, create, delete and migrate");
    // Looks at the format that was set last, so "--tsv --json" passes.
    if (options.subcommand == Subcommand::owners && options.format == Format::tsv)
        throw UsageError("owners prints a table or --json");
    // "--to=" is refused just like a missing --to.
    if (options.subcommand == Subcommand::migrate && options.to.isEmpty())
        throw UsageError("migrate needs --to TARGET");
    // takeFirst removes the account, so what is left in operands is exactly the names. The count
    // check above guarantees an element whenever needed is above 0.
    if (needed > 0)
        options.account = operands.takeFirst();
    // For "delete main a b" the account is main and the names are a and b; the list is empty for
    // accounts, owners, list and migrate --all.
    options.names = operands;
    return options;
}

} // namespace repodesk::cli
