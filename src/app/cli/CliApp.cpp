#include "app/cli/CliApp.h"

#include "list/RecordCells.h"
#include "app/RegisterCommands.h"
#include "app/cli/CliContext.h"
#include "app/cli/CliExportCommand.h"
#include "app/cli/CliMergeCommands.h"
#include "app/cli/CliStatsCommand.h"
#include "app/cli/CliTableCommands.h"
#include "core/HeapGrowth.h"
#include "reference/ClassifierLoader.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>

#include <cstdio>
#include <cstdlib>
#include <exception>
#include <optional>

#include <signal.h>
#include <unistd.h>

namespace veritan {
namespace {

QString usage()
{
    return QStringLiteral(
        "usage: veritan-cli [--files DIR] COMMAND ...\n"
        "  open [--rows] FILE   read FILE as the open command does and print its record count\n"
        "  save FILE            open FILE, then save it as the save command does\n"
        "  export FILE          open FILE, then write its XML exchange file beside it\n"
        "  stats FILE           open FILE, then write its statistics report in the current folder\n"
        "  merge [--school NAME=ID]... RESULT SOURCE...\n"
        "                       merge the sources into RESULT.diplom in the current folder\n"
        "  import [--school NAME=ID]... FILE\n"
        "                       import an older .tarvik file, then save it as .diplom\n"
        "  import-table [--map MAPFILE] [--rejected OUT] TABLE REGISTER\n"
        "                       add the rows of a .xlsx, .ods, .xls or .csv table, then save\n"
        "  export-table REGISTER OUT   write the list as a .xlsx, .ods or .csv table\n"
        "  --help               print this text\n"
        "\n"
        "Standard output carries only what a command produces: the record count, the rows,\n"
        "the full name of each file it was asked to write (the saved register, the exchange\n"
        "file, the statistics report, the merge result). Standard error carries every message\n"
        "the window would show, the questions with the answers given, and the name of each\n"
        "report the window would open (\"Отчет о дубликатах: ...\"). Exit status: 0 done,\n"
        "1 refused or failed, 2 wrong usage.");
}

int openCommand(CliContext& ctx, QStringList args)
{
    const bool rows = args.removeAll(QStringLiteral("--rows")) > 0;
    if (args.size() != 1)
        return 2;
    RegisterCommands commands = ctx.commands();
    if (!commands.openPath(registerPath(args.first()), RegisterAccess::Read,
                           RegisterCommands::AfterOpen::RedrawForReading))
        return 1;
    ctx.op.out(recordCountText(ctx.state.records.size()));
    if (rows) {
        const RecordCells cells(ctx.classifiers);
        for (const QByteArray& line : ctx.state.records)
            ctx.op.out(cells.texts(line).join(u'\t'));
    }
    return 0;
}

int saveCommand(CliContext& ctx, const QStringList& args)
{
    if (args.size() != 1)
        return 2;
    RegisterCommands commands = ctx.commands();
    if (!commands.openPath(registerPath(args.first()), RegisterAccess::Write,
                           RegisterCommands::AfterOpen::SaveFollows))
        return 1;
    if (!commands.saveFile())
        return 1;
    // The save's own message went to standard error; the script gets the file's name.
    ctx.op.out(QDir::toNativeSeparators(ctx.state.fileName));
    return 0;
}

// Ends the process without taking the register apart: freeing a million lines, the key index
// and the pool's threads one by one would cost a good part of an open. What must outlive the
// process is done first: the lock file goes, the journal is closed (every file a command
// writes is complete and closed when it returns), and both streams are flushed.
[[noreturn]] void exitNow(CliContext& ctx, int status)
{
    ctx.state.journal.reset();
    ctx.state.lock.reset();
    ctx.op.flush();
    std::fflush(stdout);
    std::fflush(stderr);
#if defined(VERITAN_SANITIZED)
    // Sanitized builds end normally, so that the leak check at exit still looks at everything.
    std::exit(status);
#else
    ::_exit(status);
#endif
}

} // namespace

int runCli(int argc, char** argv)
{
    growHeapsInLargeSteps();
    // A write past the file size limit then fails with an error that is reported, instead of
    // the signal ending the program with the file half written.
    struct sigaction ignore = {};
    ignore.sa_handler = SIG_IGN;
    sigaction(SIGXFSZ, &ignore, nullptr);
    QCoreApplication app(argc, argv);
    QStringList args = app.arguments().mid(1);
    CliContext ctx;
    const QString appDir = QCoreApplication::applicationDirPath();
    std::optional<QString> filesDir;
    if (args.size() >= 2 && args.first() == u"--files") {
        filesDir = QFileInfo(args.at(1)).absoluteFilePath();
        args = args.mid(2);
    }
    if (args.isEmpty()) {
        ctx.op.err(usage());
        return 2;
    }
    if (args.first() == u"--help" || args.first() == u"-h") {
        ctx.op.out(usage());
        return 0;
    }
    // Without --files, the folder the window program uses: "Files" beside a portable copy, or
    // the user's data folder of an installed one.
    QCoreApplication::setApplicationName(QStringLiteral("veritan"));
    ctx.location =
        filesDir ? SettingsLocation(appDir, *filesDir)
                 : SettingsLocation::forProgram(
                       appDir, QStandardPaths::writableLocation(QStandardPaths::AppDataLocation));
    const QString command = args.takeFirst();

    using Handler = int (*)(CliContext&, QStringList);
    const QHash<QString, Handler> handlers{
        {QStringLiteral("open"), [](CliContext& c, QStringList a) { return openCommand(c, a); }},
        {QStringLiteral("save"), [](CliContext& c, QStringList a) { return saveCommand(c, a); }},
        {QStringLiteral("export"), exportCommand},
        {QStringLiteral("stats"), statsCommand},
        {QStringLiteral("merge"), [](CliContext& c, QStringList a) { return mergeCommand(c, a); }},
        {QStringLiteral("import"),
         [](CliContext& c, QStringList a) { return importCommand(c, a); }},
        {QStringLiteral("import-table"), importTableCommand},
        {QStringLiteral("export-table"), exportTableCommand},
    };
    const auto handler = handlers.value(command);
    if (!handler) {
        ctx.op.err(usage());
        return 2;
    }

    const LoadedSettings settings = loadClassifiers(ctx.location, ctx.classifiers, ctx.op);
    if (!settings.ok)
        return 1;
    ctx.state.currentSchoolId = settings.attributes.schoolId;
    ctx.state.currentYear = settings.attributes.year;
    int status = 1;
    try {
        status = handler(ctx, args);
        if (status == 2)
            ctx.op.err(usage());
    } catch (const std::exception& e) {
        ctx.op.reportError(command, QString::fromLocal8Bit(e.what()));
        status = 1;
    }
    exitNow(ctx, status);
}

} // namespace veritan
