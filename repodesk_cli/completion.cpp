#include "repodesk_cli/completion.h"

#include <QStringList>

namespace repodesk::cli {

namespace {

QString text(const char* latin1)
{
    return QString::fromLatin1(latin1);
}

// A word in single quotes for bash and zsh.
QString shellQuoted(const QString& word)
{
    return QLatin1Char('\'') + QString(word).replace(QLatin1Char('\''), QLatin1String("'\\''")) + QLatin1Char('\'');
}

// A word in single quotes for fish, which escapes inside them.
QString fishQuoted(const QString& word)
{
    QString quoted = word;
    quoted.replace(QLatin1Char('\\'), QLatin1String("\\\\")).replace(QLatin1Char('\''), QLatin1String("\\'"));
    return QLatin1Char('\'') + quoted + QLatin1Char('\'');
}

QStringList subcommandNames()
{
    QStringList names;
    for (const CompletedSubcommand& subcommand : completedSubcommands())
        names << text(subcommand.name);
    return names;
}

QStringList optionNames(const std::vector<CompletedOption>& options)
{
    QStringList names;
    for (const CompletedOption& option : options)
        names << text(option.name);
    return names;
}

QStringList operandWords(const CompletedSubcommand& subcommand)
{
    QStringList words;
    for (const char* word : subcommand.operandWords)
        words << text(word);
    return words;
}

// The options of a subcommand, the program's first where it takes them.
std::vector<CompletedOption> optionsOf(const CompletedSubcommand& subcommand)
{
    std::vector<CompletedOption> options;
    if (subcommand.takesProgramOptions)
        options = programOptions();
    options.insert(options.end(), subcommand.options.begin(), subcommand.options.end());
    return options;
}

QString bashScript()
{
    QStringList valued;
    for (const CompletedSubcommand& subcommand : completedSubcommands())
        for (const CompletedOption& option : subcommand.options)
            if (option.value)
                valued << text(option.name);
    const QString takesValue = valued.join(QLatin1Char('|'));

    QString cases;
    cases += QStringLiteral("    \"\") words=%1 ;;\n")
                 .arg(shellQuoted(
                     (subcommandNames() + optionNames(programOptions()) + QStringList{QStringLiteral("--version")})
                         .join(QLatin1Char(' '))));
    for (const CompletedSubcommand& subcommand : completedSubcommands())
        cases += QStringLiteral("    %1) words=%2 ;;\n")
                     .arg(text(subcommand.name),
                          shellQuoted(
                              (operandWords(subcommand) + optionNames(optionsOf(subcommand))).join(QLatin1Char(' '))));

    return QStringLiteral("# bash completion for repodesk-cli, made by \"repodesk-cli completion bash\"\n"
                          "_repodesk_cli()\n"
                          "{\n"
                          "    local cur=${COMP_WORDS[COMP_CWORD]} prev=${COMP_WORDS[COMP_CWORD-1]}\n"
                          "    local subcommand=\"\" words i\n"
                          "    COMPREPLY=()\n"
                          "    for ((i = 1; i < COMP_CWORD; i++)); do\n"
                          "        case ${COMP_WORDS[i]} in\n"
                          "        %1) ((i++)) ;;\n"
                          "        -*) ;;\n"
                          "        *) subcommand=${COMP_WORDS[i]}; break ;;\n"
                          "        esac\n"
                          "    done\n"
                          "    # An option's value is the user's own text.\n"
                          "    case $prev in\n"
                          "    %1) return 0 ;;\n"
                          "    esac\n"
                          "    case $subcommand in\n"
                          "%2"
                          "    *) words='' ;;\n"
                          "    esac\n"
                          "    COMPREPLY=($(compgen -W \"$words\" -- \"$cur\"))\n"
                          "}\n"
                          "complete -F _repodesk_cli repodesk-cli\n")
        .arg(takesValue, cases);
}

QString zshOptionSpec(const CompletedOption& option)
{
    if (!option.value)
        return shellQuoted(QStringLiteral("%1[%2]").arg(text(option.name), text(option.what)));
    return shellQuoted(
        QStringLiteral("%1=[%2]:%3: ").arg(text(option.name), text(option.what), text(option.value).toLower()));
}

QString zshScript()
{
    QStringList described;
    for (const CompletedSubcommand& subcommand : completedSubcommands())
        described << QStringLiteral("    ") +
                         shellQuoted(QStringLiteral("%1:%2").arg(text(subcommand.name), text(subcommand.what)));

    QString cases;
    for (const CompletedSubcommand& subcommand : completedSubcommands()) {
        QStringList specs;
        for (const CompletedOption& option : optionsOf(subcommand))
            specs << zshOptionSpec(option);
        const QStringList words = operandWords(subcommand);
        if (!words.isEmpty())
            specs << shellQuoted(QStringLiteral("1:argument:(%1)").arg(words.join(QLatin1Char(' '))));
        else
            specs << shellQuoted(QStringLiteral("*:argument: "));
        cases += QStringLiteral("    %1) _arguments %2 ;;\n").arg(text(subcommand.name), specs.join(QLatin1Char(' ')));
    }
    QStringList programSpecs;
    for (const CompletedOption& option : programOptions())
        programSpecs << zshOptionSpec(option);
    programSpecs << zshOptionSpec({"--version", nullptr, "the program name and version"});

    return QStringLiteral("#compdef repodesk-cli\n"
                          "# zsh completion for repodesk-cli, made by \"repodesk-cli completion zsh\"\n"
                          "\n"
                          "_repodesk-cli() {\n"
                          "  local curcontext=$curcontext state line\n"
                          "  local -a subcommands\n"
                          "  subcommands=(\n"
                          "%1\n"
                          "  )\n"
                          "  _arguments -C %2 '1:subcommand:->subcommand' '*::argument:->argument'\n"
                          "  case $state in\n"
                          "  subcommand) _describe -t subcommands subcommand subcommands ;;\n"
                          "  argument)\n"
                          "    case $words[1] in\n"
                          "%3"
                          "    esac ;;\n"
                          "  esac\n"
                          "}\n"
                          "\n"
                          "# Autoloaded from the function path the file is the function; sourced it defines it.\n"
                          "if [ \"$funcstack[1]\" = \"_repodesk-cli\" ]; then\n"
                          "  _repodesk-cli \"$@\"\n"
                          "else\n"
                          "  compdef _repodesk-cli repodesk-cli\n"
                          "fi\n")
        .arg(described.join(QLatin1Char('\n')), programSpecs.join(QLatin1Char(' ')), cases);
}

QString fishOption(const QString& condition, const CompletedOption& option)
{
    QString line =
        QStringLiteral("complete -c repodesk-cli -n %1 -l %2").arg(fishQuoted(condition), text(option.name).mid(2));
    if (option.value)
        line += QStringLiteral(" -r");
    return line + QStringLiteral(" -d ") + fishQuoted(text(option.what)) + QLatin1Char('\n');
}

QString fishScript()
{
    QString script = QStringLiteral("# fish completion for repodesk-cli, made by \"repodesk-cli completion fish\"\n"
                                    "complete -c repodesk-cli -f\n");
    const QString noSubcommand = QStringLiteral("__fish_use_subcommand");
    for (const CompletedSubcommand& subcommand : completedSubcommands())
        script += QStringLiteral("complete -c repodesk-cli -n %1 -a %2 -d %3\n")
                      .arg(noSubcommand, text(subcommand.name), fishQuoted(text(subcommand.what)));
    for (const CompletedOption& option : programOptions())
        script += fishOption(noSubcommand, option);
    script += fishOption(noSubcommand, {"--version", nullptr, "the program name and version"});
    for (const CompletedSubcommand& subcommand : completedSubcommands()) {
        const QString seen = QStringLiteral("__fish_seen_subcommand_from ") + text(subcommand.name);
        for (const CompletedOption& option : optionsOf(subcommand))
            script += fishOption(seen, option);
        const QStringList words = operandWords(subcommand);
        if (!words.isEmpty())
            script += QStringLiteral("complete -c repodesk-cli -n %1 -a %2\n")
                          .arg(fishQuoted(seen), fishQuoted(words.join(QLatin1Char(' '))));
    }
    return script;
}

} // namespace

const std::vector<CompletedOption>& programOptions()
{
    static const std::vector<CompletedOption> options{
        {"--key-stdin", nullptr, "read the key of an enciphered credentials file from standard input"},
        {"--quiet", nullptr, "no progress on standard error"},
        {"--verbose", nullptr, "the HTTP traffic on standard error, secrets masked"},
        {"--help", nullptr, "the help of the program or of the subcommand"},
    };
    return options;
}

const std::vector<CompletedSubcommand>& completedSubcommands()
{
    static const std::vector<CompletedSubcommand> subcommands{
        {"accounts", "the accounts with index, label, kind and base address", {}, {}},
        {"owners",
         "the account and its organisations, groups and workspaces",
         {{"--json", nullptr, "an array of JSON objects"}},
         {}},
        {"list",
         "the repositories of an account, in name order",
         {{"--owner", "NAME", "an organisation, group or workspace of the account"},
          {"--json", nullptr, "an array of JSON objects"},
          {"--tsv", nullptr, "a header and tab-separated lines"}},
         {}},
        {"create",
         "a new repository, private unless --public",
         {{"--owner", "NAME", "an organisation, group or workspace of the account"},
          {"--description", "TEXT", "the new repository's description"},
          {"--public", nullptr, "a public repository"}},
         {}},
        {"delete",
         "deletes the named repositories",
         {{"--owner", "NAME", "an organisation, group or workspace of the account"},
          {"--yes", nullptr, "no confirmation on the terminal"}},
         {}},
        {"migrate",
         "copies the named repositories to a gitea or github account",
         {{"--to", "TARGET", "the target account, label or index"},
          {"--owner", "NAME", "an organisation, group or workspace of the account"},
          {"--to-owner", "NAME", "an organisation of the target"},
          {"--all", nullptr, "every repository of the listing"},
          {"--skip-existing", nullptr, "what the target holds already is not copied"},
          {"--prefix", nullptr, "each copy named after the source kind word first"},
          {"--public", nullptr, "a public copy on a github target"}},
         {}},
        {"completion", "the completion script of a shell", {}, {"bash", "zsh", "fish"}, false},
        {"help",
         "the usage of the program or of a subcommand",
         {},
         {"accounts", "owners", "list", "create", "delete", "migrate", "completion", "help"},
         false},
    };
    return subcommands;
}

QString completionScript(const QString& shell)
{
    if (shell == QLatin1String("zsh"))
        return zshScript();
    if (shell == QLatin1String("fish"))
        return fishScript();
    return bashScript();
}

} // namespace repodesk::cli
