#include "app/cli/CliExportCommand.h"

#include "app/RegisterCommands.h"
#include "app/cli/CliContext.h"
#include "exchange/XmlExchange.h"

#include <QDir>
#include <QFileInfo>

namespace veritan {

int exportCommand(CliContext& ctx, QStringList args)
{
    if (args.size() != 1)
        return 2;
    RegisterCommands commands = ctx.commands();
    // A full path, so that the message names the export's folder.
    if (!commands.openPath(registerPath(args.first()), RegisterAccess::Read,
                           RegisterCommands::AfterOpen::RedrawForReading))
        return 1;
    QString error;
    const QString path = exportToXml(ctx.state, ctx.classifiers, &error);
    if (path.isEmpty()) {
        ctx.op.err(exportFailedMessage(error));
        return 1;
    }
    // The message the window shows, and the file's name for a script.
    ctx.op.message(exportDoneMessage(path));
    ctx.op.outPath(path);
    return 0;
}

} // namespace veritan
