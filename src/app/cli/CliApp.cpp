#include "app/cli/CliApp.h"

#include "app/RegisterCommands.h"
#include "app/cli/CliArguments.h"
#include "app/cli/CliCheckCommand.h"
#include "app/cli/CliContext.h"
#include "app/cli/CliExportCommand.h"
#include "app/cli/CliMergeCommands.h"
#include "app/cli/CliStatsCommand.h"
#include "app/cli/CliTableCommands.h"
#include "core/Prefault.h"
#include "list/RecordCells.h"
#include "reference/ClassifierLoader.h"
#include "reference/SampleCopies.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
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
    ctx.op.outPath(ctx.state.fileName);
    return 0;
}

// Ends the process without taking the register apart: freeing a million lines, the key index
// and the pool's threads one by one would cost a good part of an open. What must outlive the
// process is done first: the lock file goes, the journal is closed (every file a command
// writes is complete and closed when it returns), and both streams are flushed.
[[noreturn]] void exitNow(CliContext& ctx, int status)
{
    // A command that did its work but could not write its report has failed for a script.
    if (status == 0 && ctx.op.reportMissing)
        status = 1;
    ctx.state.journal.reset();
    ctx.state.lock.reset();
    ctx.op.flush();
    std::fflush(stdout);
    std::fflush(stderr);
#if defined(VERITAN_SANITIZED)
    // Sanitized builds end normally, so that the leak check at exit still looks at everything.
    std::exit(status);
#else
    // The largest blocks, the file's bytes and the list of its lines, go back to the system on
    // every core rather than with the rest on one.
    if (ctx.state.fileBytes) {
        const QByteArrayView bytes = ctx.state.fileBytes->bytes();
        releaseBeforeExit(bytes.data(), size_t(bytes.size()));
    }
    releaseBeforeExit(ctx.state.records.constData(),
                      size_t(ctx.state.records.size()) * sizeof(QByteArray));
    ::_exit(status);
#endif
}

} // namespace

int runCli(int argc, char** argv)
{
    // A write past the file size limit then fails with an error that is reported, instead of
    // the signal ending the program with the file half written.
    struct sigaction ignore = {};
    ignore.sa_handler = SIG_IGN;
    sigaction(SIGXFSZ, &ignore, nullptr);
    QCoreApplication app(argc, argv);
    CliContext ctx;
    // A name is kept as text: one whose bytes are not text of the system's encoding (UTF-8)
    // would come back as other bytes, naming another file or none.
    for (int i = 1; i < argc; ++i) {
        const QByteArray raw(argv[i]);
        if (QFile::encodeName(QFile::decodeName(raw)) != raw) {
            ctx.op.err(QStringLiteral("veritan-cli: имя \"") + QFile::decodeName(raw) +
                       QStringLiteral("\" не в кодировке системы (UTF-8): переименуйте файл"));
            return 2;
        }
    }
    // The command line is checked before any file is read: a wrong use costs nothing and is
    // named in one line, followed by the short usage.
    const CliArguments parsed = parseCliArguments(app.arguments().mid(1));
    switch (parsed.action) {
    case CliArguments::Action::Help:
        ctx.op.out(cliUsage(true));
        return 0;
    case CliArguments::Action::Version:
        ctx.op.out(QStringLiteral("veritan-cli " VERITAN_VERSION));
        return 0;
    case CliArguments::Action::WrongUsage:
        ctx.op.err(parsed.error);
        ctx.op.err(cliUsage(false));
        return 2;
    case CliArguments::Action::Run:
        break;
    }
    // Relative names, Error.txt, the statistics report and the merge result are taken in the
    // current folder: a name of it that is no text of the system's encoding would come back as
    // another folder's, and they would be read from and written to that one.
    if (char* cwd = ::getcwd(nullptr, 0)) {
        const QByteArray raw(cwd);
        std::free(cwd);
        if (QFile::encodeName(QFile::decodeName(raw)) != raw) {
            ctx.op.err(QStringLiteral("veritan-cli: имя текущей папки \"") + QFile::decodeName(raw) +
                       QStringLiteral("\" не в кодировке системы (UTF-8): перейдите в другую "
                                      "папку или переименуйте эту"));
            return 1;
        }
    }
    // Without --files, the folder the window program uses: "Files" beside a portable copy, or
    // the user's data folder of an installed one.
    QCoreApplication::setApplicationName(QStringLiteral("veritan"));
    const QString appDir = QCoreApplication::applicationDirPath();
    ctx.location = parsed.filesDir
                       ? SettingsLocation(appDir, QFileInfo(*parsed.filesDir).absoluteFilePath())
                       : SettingsLocation::forProgram(appDir, QStandardPaths::writableLocation(
                                                                  QStandardPaths::AppDataLocation));
    // Newer installed samples are offered by the window; a script only hears of them.
    if (const QString note = newerSamplesNote(ctx.location); !note.isEmpty())
        ctx.op.err(QStringLiteral("veritan-cli: ") + note);
    const QString command = parsed.command;
    const QStringList args = parsed.args;

    using Handler = int (*)(CliContext&, QStringList);
    const QHash<QString, Handler> handlers{
        {QStringLiteral("open"), [](CliContext& c, QStringList a) { return openCommand(c, a); }},
        {QStringLiteral("save"), [](CliContext& c, QStringList a) { return saveCommand(c, a); }},
        {QStringLiteral("export"), exportCommand},
        {QStringLiteral("stats"), statsCommand},
        {QStringLiteral("check"), checkCommand},
        {QStringLiteral("merge"), [](CliContext& c, QStringList a) { return mergeCommand(c, a); }},
        {QStringLiteral("import"),
         [](CliContext& c, QStringList a) { return importCommand(c, a); }},
        {QStringLiteral("import-table"), importTableCommand},
        {QStringLiteral("export-table"), exportTableCommand},
    };
    const auto handler = handlers.value(command);

    const LoadedSettings settings = loadClassifiers(ctx.location, ctx.classifiers, ctx.op);
    if (!settings.ok)
        return 1;
    ctx.state.currentSchoolId = settings.attributes.schoolId;
    ctx.state.currentYear = settings.attributes.year;
    int status = 1;
    try {
        status = handler(ctx, args);
        if (status == 2)
            ctx.op.err(cliUsage(false));
    } catch (const std::exception& e) {
        ctx.op.reportError(command, QString::fromLocal8Bit(e.what()));
        status = 1;
    }
    exitNow(ctx, status);
}

} // namespace veritan
