#include "app/cli/CliStatsCommand.h"

#include "app/RegisterCommands.h"
#include "app/cli/CliContext.h"
#include "stats/CombinationCounts.h"
#include "stats/StatisticReport.h"

#include <QFileInfo>

namespace veritan {

int statsCommand(CliContext& ctx, QStringList args)
{
    if (args.size() != 1)
        return 2;
    RegisterCommands commands = ctx.commands();
    // The records are counted as the rebuild after reading walks them.
    CombinationCounter counter(ctx.classifiers);
    // A full path, as the report's heading names the register by it.
    if (!commands.openPath(registerPath(args.first()), RegisterAccess::Read,
                           RegisterCommands::AfterOpen::RedrawForReading, &counter))
        return 1;
    const CombinationCounts counts = counter.result();
    // Written, not opened: there is no desktop to show it on.
    const StatisticReportResult report =
        writeStatisticReport(ctx.state, ctx.classifiers, ctx.progress, QDateTime::currentDateTime(),
                             QDir::currentPath(), &counts);
    if (!report.error.isEmpty()) {
        ctx.op.err(report.error);
        return 1;
    }
    ctx.op.outPath(report.path);
    return 0;
}

} // namespace veritan
