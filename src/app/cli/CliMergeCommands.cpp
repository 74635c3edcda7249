#include "app/cli/CliMergeCommands.h"

#include "app/RegisterCommands.h"
#include "app/cli/CliContext.h"
#include "merge/ImportCommand.h"
#include "merge/MergeCommand.h"
#include "io/Cp1251.h"
#include "io/GeneratedFile.h"
#include "io/ReadableFile.h"
#include "io/TextFile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace veritan {
namespace {

// Takes the "--school NAME=ID" options off the front of args into the operator's answers.
bool takeSchoolAnswers(CliContext& ctx, QStringList& args)
{
    while (!args.isEmpty() && args.first() == u"--school") {
        if (args.size() < 2)
            return false;
        const QString answer = args.at(1);
        const qsizetype eq = answer.lastIndexOf(u'=');
        bool ok = false;
        const int id = eq > 0 ? answer.mid(eq + 1).toInt(&ok) : 0;
        if (!ok) {
            ctx.op.err(QStringLiteral("Неверный ответ \"") + answer +
                       QStringLiteral("\": ожидается НАЗВАНИЕ=КОД"));
            return false;
        }
        ctx.op.schoolAnswers.insert(answer.left(eq), id);
        args = args.mid(2);
    }
    return true;
}

// The window's correction offers only institutions of the classifier. An answer naming a number
// the classifier lacks would put records under no institution: it is refused before any file
// is read.
bool schoolAnswersKnown(CliContext& ctx)
{
    for (auto it = ctx.op.schoolAnswers.cbegin(); it != ctx.op.schoolAnswers.cend(); ++it) {
        if (ctx.classifiers.SchoolPeriod(it.value()))
            continue;
        ctx.op.err(QStringLiteral("Неверный ответ \"") + it.key() + u'=' +
                   QString::number(it.value()) +
                   QStringLiteral("\": в классификаторе нет учреждения с кодом ") +
                   QString::number(it.value()));
        return false;
    }
    return true;
}

// The save's redraw writes Error.txt anew, or removes it when it finds no duplicates. The
// import's report is put back in front of what the save wrote, so that both can still be read
// when the command is done.
void keepImportReport(CliContext& ctx, const QByteArray& importReport, bool saveWroteReport)
{
    const QString path = QDir::current().absoluteFilePath(QStringLiteral("Error.txt"));
    QByteArray content = importReport;
    if (saveWroteReport) {
        QFile file;
        QString error = openRegularFile(file, path, ReferenceFileMaxBytes);
        if (error.isEmpty()) {
            const QByteArray saveReport = file.readAll();
            if (file.error() == QFileDevice::NoError)
                content += QByteArray("\r\n") + saveReport;
            else
                error = cannotReadMessage(path, file.errorString());
        }
        if (!error.isEmpty()) {
            ctx.op.err(error);
            return; // the save's report stays as it is
        }
    }
    // As private as the register the report is about.
    const QString error = writeGeneratedFile(path, content, OutputMode::asPrivateAs(ctx.state.fileName));
    if (!error.isEmpty())
        ctx.op.err(error);
}

} // namespace

int mergeCommand(CliContext& ctx, QStringList args)
{
    if (!takeSchoolAnswers(ctx, args) || args.size() < 2)
        return 2;
    if (!schoolAnswersKnown(ctx))
        return 1;
    const QString result = args.takeFirst();
    // The file dialog gives full names; so do we.
    QStringList sources;
    for (const QString& s : std::as_const(args))
        sources.append(QFileInfo(s).absoluteFilePath());
    const MergeOutcome outcome =
        mergeChosenFiles(ctx.classifiers, ctx.op, ctx.progress, sources, result);
    if (outcome != MergeOutcome::Merged)
        return 1;
    // The merge shows no message when it succeeds; the script gets the result's name.
    ctx.op.outPath(QDir::current().absoluteFilePath(result + QStringLiteral(".diplom")));
    return 0;
}

int importCommand(CliContext& ctx, QStringList args)
{
    if (!takeSchoolAnswers(ctx, args) || args.size() != 1)
        return 2;
    if (!schoolAnswersKnown(ctx))
        return 1;
    const QString path = QFileInfo(args.first()).absoluteFilePath();
    QByteArray report;
    const ImportOutcome outcome = importTarvikFile(ctx.state, ctx.classifiers, ctx.op, ctx.progress,
                                                   ctx.view, path, false, &report);
    // The window shows the report; here it is printed, since the save that follows writes its
    // own report in its place.
    if (!report.isEmpty()) {
        QString text = cp1251::decode(report);
        text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
        ctx.op.err(text.trimmed());
    }
    if (outcome != ImportOutcome::Imported)
        return 1;
    ctx.op.out(ctx.view.recordCount);
    RegisterCommands commands = ctx.commands();
    const qsizetype reportsBefore = ctx.op.openedDocuments.size();
    const bool saved = commands.saveFile();
    if (!report.isEmpty())
        keepImportReport(ctx, report, ctx.op.openedDocuments.size() > reportsBefore);
    if (!saved)
        return 1;
    ctx.op.outPath(ctx.state.fileName);
    return 0;
}

} // namespace veritan
