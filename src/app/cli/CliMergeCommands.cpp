#include "app/cli/CliMergeCommands.h"

#include "app/RegisterCommands.h"
#include "app/cli/CliContext.h"
#include "merge/ImportCommand.h"
#include "merge/MergeCommand.h"

#include <QDir>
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

} // namespace

int mergeCommand(CliContext& ctx, QStringList args)
{
    if (!takeSchoolAnswers(ctx, args) || args.size() < 2)
        return 2;
    const QString result = args.takeFirst();
    // The file dialog gives full names; so do we.
    QStringList sources;
    for (const QString& s : std::as_const(args))
        sources.append(QFileInfo(s).absoluteFilePath());
    const MergeOutcome outcome =
        mergeChosenFiles(ctx.classifiers, ctx.op, ctx.progress, sources, result);
    if (outcome == MergeOutcome::Duplicates) {
        for (const QString& report : std::as_const(ctx.op.openedDocuments))
            ctx.op.err(QStringLiteral("Отчет о дубликатах: ") + QDir::toNativeSeparators(report));
    }
    if (outcome != MergeOutcome::Merged)
        return 1;
    ctx.op.out(QStringLiteral("Файл \"") +
               QDir::toNativeSeparators(
                   QDir::current().absoluteFilePath(result + QStringLiteral(".diplom"))) +
               QStringLiteral("\" создан"));
    return 0;
}

int importCommand(CliContext& ctx, QStringList args)
{
    if (!takeSchoolAnswers(ctx, args) || args.size() != 1)
        return 2;
    const QString path = QFileInfo(args.first()).absoluteFilePath();
    const ImportOutcome outcome =
        importTarvikFile(ctx.state, ctx.classifiers, ctx.op, ctx.progress, ctx.view, path, false);
    for (const QString& report : std::as_const(ctx.op.openedDocuments))
        ctx.op.err(QStringLiteral("Отчет о дубликатах: ") + QDir::toNativeSeparators(report));
    if (outcome != ImportOutcome::Imported)
        return 1;
    ctx.op.out(ctx.view.recordCount);
    RegisterCommands commands = ctx.commands();
    if (!commands.saveFile())
        return 1;
    ctx.op.out(QStringLiteral("Файл \"") + QDir::toNativeSeparators(ctx.state.CurrentFileName) +
               QStringLiteral("\" сохранен"));
    return 0;
}

} // namespace veritan
