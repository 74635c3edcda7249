/*
 * Brings the rows of a table into a register and gives a register's list out as a table, with exit
 * status 2 for a wrong argument count, 1 for a failure and 0 when done. Both commands check what
 * they can of the table side before they open the register into the shared ctx.state. The import
 * then plans, reports the rejected rows, adds the accepted ones and saves; the export picks
 * columns, sorts and writes. Diagnostics go to standard error, and the path of the finished file
 * is the last line on standard output.
 */
#include "app/cli/CliTableCommands.h"

#include "app/ListTableExport.h"
#include "app/RegisterCommands.h"
#include "app/cli/CliContext.h"
#include "list/ListColumns.h"
#include "list/ListOrder.h"
#include "list/RecordCells.h"
#include "reference/ClassifierFiles.h"
#include "table/RejectedRowsTable.h"
#include "table/TableImport.h"
#include "table/TableReader.h"
#include "table/TableWriter.h"

#include <QDir>
#include <QFileInfo>

namespace veritan {
namespace {

// Takes "--NAME VALUE" out of args; false when the option has no value.
bool takeOption(QStringList& args, const QString& name, QString& value)
{
    // An absent option is no error: value keeps what it held and args stay as they were.
    const qsizetype at = args.indexOf(name);
    if (at < 0)
        return true;
    if (at + 1 >= args.size())
        return false;
    // Both words go, so that only positional arguments remain: from "a.csv --map m r.diplom" at is
    // 1, value becomes "m" and "a.csv r.diplom" is left.
    value = args.at(at + 1);
    args.remove(at, 2);
    return true;
}

} // namespace

int importTableCommand(CliContext& ctx, QStringList args)
{
    QString mapPath, rejectedPath;
    // The count is tested last, once the options are out of args; before that it would include
    // their names and values.
    if (!takeOption(args, QStringLiteral("--map"), mapPath) ||
        !takeOption(args, QStringLiteral("--rejected"), rejectedPath) || args.size() != 2)
        return 2;
    const QString tablePath = QFileInfo(args.at(0)).absoluteFilePath();
    const Table table = readTable(tablePath);
    if (!table.ok()) {
        ctx.op.err(table.error);
        return 1;
    }
    // The format line is printed on success too, and on standard error, as standard output is kept
    // for the result.
    ctx.op.err(tableFault(tablePath, table.sheet, table.format));
    const TableHeading heading = findHeading(table);
    ColumnMapping mapping = guessMapping(heading);
    if (!mapPath.isEmpty()) {
        const MappingFile file = readMappingFile(QFileInfo(mapPath).absoluteFilePath());
        if (!file.ok()) {
            ctx.op.err(file.error);
            return 1;
        }
        QString error;
        mapping = applyMappingFile(file, heading, &error);
        // A mapping error ends the command only when a heading row was found; without one the
        // refusal check below decides.
        if (!error.isEmpty() && heading.rowIndex >= 0) {
            ctx.op.err(tableFault(tablePath, table.sheet, error));
            return 1;
        }
    }
    // Asked before the register is opened, so a refused table leaves ctx.state untouched.
    if (const QString refusal = tableImportRefusal(table, heading, mapping); !refusal.isEmpty()) {
        ctx.op.err(refusal);
        return 1;
    }
    RegisterCommands commands = ctx.commands();
    if (!commands.openPath(registerPath(args.at(1)), RegisterAccess::Write,
                           RegisterCommands::AfterOpen::SaveFollows))
        return 1;
    // Planning needs the opened register, so it cannot move above openPath.
    const TableImportPlan plan =
        planTableImport(table, heading, mapping, ctx.state, ctx.classifiers);
    for (const RejectedRow& row : plan.rejected)
        ctx.op.err(rejectedRowText(table, heading, row));
    ctx.op.err(QStringLiteral("Строк принято: ") + QString::number(plan.accepted.size()) +
               QStringLiteral(", отклонено: ") + QString::number(plan.rejected.size()));
    // Written before any row is added: if this fails, the register is not saved. With no rejected
    // rows nothing is written, and an existing file of that name stays.
    if (!rejectedPath.isEmpty() && !plan.rejected.isEmpty()) {
        const QString path = QFileInfo(rejectedPath).absoluteFilePath();
        if (const QString error = writeRejectedRows(path, table, heading, plan.rejected);
            !error.isEmpty()) {
            ctx.op.err(error);
            return 1;
        }
        ctx.op.err(QStringLiteral("Отклонённые строки: ") + QDir::toNativeSeparators(path));
    }
    // Rejected rows do not stop the accepted ones, and the status is still 0. The save runs even
    // when no row was accepted.
    addImportedRows(ctx.state, ctx.view, plan.accepted);
    if (!commands.saveFile())
        return 1;
    ctx.op.out(QDir::toNativeSeparators(ctx.state.fileName));
    return 0;
}

int exportTableCommand(CliContext& ctx, QStringList args)
{
    if (args.size() != 2)
        return 2;
    const QString out = QFileInfo(args.at(1)).absoluteFilePath();
    // The name is checked first, so a wrong extension is reported without reading the register.
    if (!isWritableTableName(out)) {
        ctx.op.err(QStringLiteral("Таблица \"") + QDir::toNativeSeparators(out) +
                   QStringLiteral("\" не записана: пишутся файлы .xlsx, .ods и .csv"));
        return 1;
    }
    RegisterCommands commands = ctx.commands();
    if (!commands.openPath(registerPath(args.at(0)), RegisterAccess::Read,
                           RegisterCommands::AfterOpen::RedrawForReading))
        return 1;
    // The columns the list shows (Columns.xml), in field order, and its first order.
    ColumnVisibility visible;
    // Without Columns.xml every column is exported; a file that exists but cannot be read ends the
    // command instead of falling back to this.
    visible.fill(true);
    const QString columnsPath = ctx.location.path(QStringLiteral("Columns.xml"));
    if (QFileInfo::exists(columnsPath)) {
        if (const QString error =
                readColumnsFile(columnsPath, QStringLiteral("Columns.xml"), visible);
            !error.isEmpty()) {
            ctx.op.err(error);
            return 1;
        }
    }
    // Visibility flags become column numbers in ascending order: true, false, true gives 0, 2.
    std::vector<int> columns;
    for (int c = 0; c < ListColumnCount; ++c)
        if (visible[size_t(c)])
            columns.push_back(c);
    const RecordCells cells(ctx.classifiers);
    // The sort yields an order beside the records, which stay in their places; the same cells
    // serve both the sorting and the export.
    const std::vector<quint32> order =
        sortedRecords(ctx.state.records, cells, InitialSortColumn, Qt::AscendingOrder);
    if (const QString error = exportListTable(out, ctx.state.records, order, cells, columns,
                                                OutputMode::asPrivateAs(ctx.state.fileName));
        !error.isEmpty()) {
        ctx.op.err(error);
        return 1;
    }
    ctx.op.message(exportTableDoneMessage(out, qsizetype(order.size())));
    ctx.op.out(QDir::toNativeSeparators(out));
    return 0;
}

} // namespace veritan
