/*
 * Turns the argument list into one CliArguments value in a single pass from left to right, driven
 * by a constant table of command grammars. Options before the command are read first; the
 * command's name then selects its grammar, which decides how the remaining arguments are sorted
 * into options and positionals. The first mistake ends the pass with a WrongUsage result, and a
 * request for help or the version ends it as well, so whatever follows is not looked at. The
 * number of positionals is checked last, once all of them are collected.
 */
#include "app/cli/CliArguments.h"

#include <array>

namespace veritan {
namespace {

// One row of the command table. Its name must also have a handler in runCli, which calls the
// handler it looks up without testing it for null.
struct CommandGrammar
{
    QString name;
    QStringList flags;       // options without a value
    QStringList valued;      // options followed by a value (or written "--option=value")
    QStringList positionals; // the arguments' names in the usage
    // Lifts only the upper limit on positionals: merge still needs RESULT and at least one SOURCE.
    bool lastRepeats = false;
};

// Built on the first call and shared afterwards. The number of rows is part of the type, so a
// further command changes it in both places.
const std::array<CommandGrammar, 9>& grammars()
{
    static const std::array<CommandGrammar, 9> list{{
        {QStringLiteral("open"), {QStringLiteral("--rows")}, {}, {QStringLiteral("FILE")}},
        {QStringLiteral("save"), {}, {}, {QStringLiteral("FILE")}},
        {QStringLiteral("export"), {}, {}, {QStringLiteral("FILE")}},
        {QStringLiteral("stats"), {}, {}, {QStringLiteral("FILE")}},
        {QStringLiteral("check"), {}, {}, {QStringLiteral("FILE")}},
        {QStringLiteral("merge"),
         {},
         {QStringLiteral("--school")},
         {QStringLiteral("RESULT"), QStringLiteral("SOURCE")},
         true},
        {QStringLiteral("import"), {}, {QStringLiteral("--school")}, {QStringLiteral("FILE")}},
        {QStringLiteral("import-table"),
         {},
         {QStringLiteral("--map"), QStringLiteral("--rejected")},
         {QStringLiteral("TABLE"), QStringLiteral("REGISTER")}},
        {QStringLiteral("export-table"),
         {},
         {},
         {QStringLiteral("REGISTER"), QStringLiteral("OUT")}},
    }};
    return list;
}

bool isHelp(const QString& arg)
{
    return arg == u"--help" || arg == u"-h";
}

// "-" alone is a name (of a file), not an option.
bool looksLikeOption(const QString& arg)
{
    return arg.size() > 1 && arg.startsWith(u'-');
}

QString quoted(const QString& text)
{
    return u'"' + text + u'"';
}

CliArguments wrongUsage(const QString& what)
{
    CliArguments result;
    result.action = CliArguments::Action::WrongUsage;
    result.error = QStringLiteral("veritan-cli: ") + what;
    return result;
}

// "--name=value" gives name and value; anything else is the name alone.
std::pair<QString, std::optional<QString>> splitOption(const QString& arg)
{
    // The first "=" divides, so the value may hold others: "--school=A=B=5" gives "--school" and
    // "A=B=5". With a single dash nothing is divided.
    const qsizetype eq = arg.indexOf(u'=');
    if (!arg.startsWith(QStringLiteral("--")) || eq < 0)
        return {arg, std::nullopt};
    return {arg.left(eq), arg.mid(eq + 1)};
}

// The institution name correction answers "NAME=ID", ID a number.
bool isSchoolAnswer(const QString& value)
{
    // The last "=" divides, since a name may hold one itself: "A=B=5" is the name "A=B" with 5. An
    // empty name, as in "=5", is refused, and toInt refuses an empty or overflowing number.
    // takeSchoolAnswers divides the same way; the two must agree.
    const qsizetype eq = value.lastIndexOf(u'=');
    bool ok = false;
    if (eq > 0)
        value.mid(eq + 1).toInt(&ok);
    return ok;
}

} // namespace

CliArguments parseCliArguments(const QStringList& args)
{
    CliArguments result;
    qsizetype i = 0;
    // Ends at the first argument that is not an option, which becomes the command. Here "--" has
    // no special meaning and is refused as an unknown option.
    for (; i < args.size() && looksLikeOption(args.at(i)); ++i) {
        const auto [name, inlineValue] = splitOption(args.at(i));
        // The whole argument is compared, not the divided name, so "--help=x" is an unknown
        // option.
        if (isHelp(args.at(i))) {
            result.action = CliArguments::Action::Help;
            return result;
        }
        if (args.at(i) == u"--version") {
            result.action = CliArguments::Action::Version;
            return result;
        }
        if (name != u"--files")
            return wrongUsage(QStringLiteral("неизвестный параметр ") + quoted(args.at(i)));
        if (inlineValue) {
            result.filesDir = *inlineValue;
        } else if (i + 1 < args.size()) {
            // The next argument is the value even when it begins with "-"; advancing i keeps the
            // loop from reading it again. When --files is repeated, the last one wins.
            result.filesDir = args.at(++i);
        } else {
            return wrongUsage(QStringLiteral("не хватает значения параметра --files"));
        }
        // Catches both spellings, "--files=" and an empty argument after "--files".
        if (result.filesDir->isEmpty())
            return wrongUsage(QStringLiteral("пустое значение параметра --files"));
    }
    if (i == args.size())
        return wrongUsage(QStringLiteral("не указана команда"));
    const QString command = args.at(i++);
    const CommandGrammar* grammar = nullptr;
    // The table is static, so the pointer stays valid after the loop.
    for (const CommandGrammar& g : grammars())
        if (g.name == command)
            grammar = &g;
    if (!grammar)
        return wrongUsage(QStringLiteral("неизвестная команда ") + quoted(command));
    const QString ofCommand = QStringLiteral(" команды ") + command;

    QStringList options;
    QStringList positionals;
    bool optionsEnded = false;
    for (; i < args.size(); ++i) {
        const QString& arg = args.at(i);
        // "--" ends the options: what follows are names, also those that begin with "-".
        if (!optionsEnded && arg == u"--") {
            optionsEnded = true;
            continue;
        }
        // A positional does not end the options: in "open FILE --rows" the flag is still
        // recognized.
        if (optionsEnded || !looksLikeOption(arg)) {
            positionals.append(arg);
            continue;
        }
        if (isHelp(arg)) {
            result.action = CliArguments::Action::Help;
            return result;
        }
        const auto [name, inlineValue] = splitOption(arg);
        if (grammar->flags.contains(name)) {
            if (inlineValue)
                return wrongUsage(QStringLiteral("параметр ") + name +
                                  QStringLiteral(" не принимает значения"));
            options.append(name);
        } else if (grammar->valued.contains(name)) {
            QString value;
            if (inlineValue)
                value = *inlineValue;
            else if (i + 1 < args.size())
                value = args.at(++i);
            else
                return wrongUsage(QStringLiteral("не хватает значения параметра ") + name);
            // Checked while reading, so a malformed answer is refused before the classifiers are
            // loaded; whether the number is known can only be checked after that.
            if (name == u"--school" && !isSchoolAnswer(value))
                return wrongUsage(QStringLiteral("неверное значение ") + quoted(value) +
                                  QStringLiteral(" параметра --school: ожидается НАЗВАНИЕ=КОД"));
            // Both spellings leave here as two entries, "--school=A=5" as "--school" and "A=5",
            // which is the form the command handlers read.
            options << name << value;
        } else {
            return wrongUsage(QStringLiteral("неизвестный параметр ") + quoted(arg) + ofCommand);
        }
    }
    const qsizetype needed = grammar->positionals.size();
    // The count of names given is also the index of the first one missing: merge with RESULT alone
    // reports SOURCE.
    if (positionals.size() < needed)
        return wrongUsage(QStringLiteral("не хватает аргумента ") +
                          grammar->positionals.at(positionals.size()) + ofCommand);
    if (!grammar->lastRepeats && positionals.size() > needed)
        return wrongUsage(QStringLiteral("лишний аргумент ") + quoted(positionals.at(needed)) +
                          ofCommand);
    result.action = CliArguments::Action::Run;
    result.command = command;
    // Handlers such as takeSchoolAnswers read options only from the front of the list, so "R S
    // --school A=5" has to become "--school A=5 R S".
    result.args = options + positionals;
    return result;
}

// The text is written by hand, not built from the grammar table, so a changed command or option
// has to be changed here too. The short form, printed after a wrong use, ends with a pointer to
// the full help.
QString cliUsage(bool details)
{
    QString text = QStringLiteral(
        "usage: veritan-cli [--files DIR] COMMAND ...\n"
        "  open [--rows] FILE   read FILE as the open command does and print its record count\n"
        "  save FILE            open FILE, then save it as the save command does\n"
        "  export FILE          open FILE, then write its XML exchange file beside it\n"
        "  stats FILE           open FILE, then write its statistics report in the current folder\n"
        "  check FILE           open FILE, then list every record that needs correcting\n"
        "  merge [--school NAME=ID]... RESULT SOURCE...\n"
        "                       merge the sources into RESULT.diplom in the current folder\n"
        "  import [--school NAME=ID]... FILE\n"
        "                       import an older .tarvik file, then save it as .diplom\n"
        "  import-table [--map MAPFILE] [--rejected OUT] TABLE REGISTER\n"
        "                       add the rows of a .xlsx, .ods, .xls or .csv table, then save\n"
        "  export-table REGISTER OUT\n"
        "                       write the list as a .xlsx, .ods or .csv table\n"
        "  --files DIR          use the reference files in DIR\n"
        "  --help               print this text\n"
        "  --version            print the version");
    if (!details)
        return text + QStringLiteral("\nПодробнее: veritan-cli --help, man veritan-cli");
    return text +
           QStringLiteral(
               "\n"
               "\n"
               "Standard output carries only what a command produces: the record count, the rows,\n"
               "the full name of each file it was asked to write (the saved register, the "
               "exchange\n"
               "file, the statistics report, the merge result, the table written by export-table).\n"
               "Standard error carries every message the window would show, the questions with "
               "the\n"
               "answers given, and the name of each report the window would open (\"Отчет о\n"
               "дубликатах: ...\"). A name holding a line end, a tab or another control character\n"
               "is printed with C escapes (\\n, \\t, \\\\). \"--\" ends the options: a name after "
               "it may\n"
               "begin with \"-\". Exit status: 0 done, 1 refused or failed (check: records to "
               "correct\n"
               "found), 2 wrong usage.");
}

} // namespace veritan
