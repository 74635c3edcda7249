/*
 * Opens one register for reading, runs the record check over all its lines and prints one line per
 * finding to standard output, with the totals on standard error. The exit status is the verdict,
 * so a register with findings ends like a failed command.
 */
#include "app/cli/CliCheckCommand.h"

#include "app/RegisterCommands.h"
#include "app/cli/CliContext.h"
#include "records/RecordCheck.h"

namespace veritan {

int checkCommand(CliContext& ctx, QStringList args)
{
    if (args.size() != 1)
        return 2;
    RegisterCommands commands = ctx.commands();
    if (!commands.openPath(registerPath(args.first()), RegisterAccess::Read,
                           RegisterCommands::AfterOpen::RedrawForReading))
        return 1;
    RecordCheck check(ctx.classifiers);
    check.run(ctx.state.records);
    // A finding holds its record's index, so the list must not change between the run and this
    // loop.
    for (const RecordFinding& finding : check.findings())
        ctx.op.out(check.text(finding, ctx.state.records.at(finding.record)));
    // The count is a message, not a result: a script reads the findings alone.
    QString counts = QStringLiteral("Замечаний: ") + QString::number(check.findings().size()) +
                     QStringLiteral(", записей с замечаниями: ") +
                     QString::number(check.recordsWithFindings());
    // Kinds without findings are left out of the totals.
    for (int k = 0; k < FindingKindCount; ++k)
        if (const qsizetype n = check.count(FindingKind(k)))
            counts += QStringLiteral("\n  ") + RecordCheck::kindName(FindingKind(k)) +
                      QStringLiteral(": ") + QString::number(n);
    ctx.op.err(counts);
    return check.findings().empty() ? 0 : 1;
}

} // namespace veritan
