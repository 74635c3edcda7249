/*
 * Takes a table file from the choice of its path to records in the register. importTableRows
 * checks the register and asks for a path, then hands over to importTableFile, which reads the
 * table, lets the dialog plan the import and adds the accepted rows. Until the dialog is accepted
 * the register is not changed here, and 0 is returned.
 */
#include "table/ui/TableImportCommand.h"

#include "core/Operator.h"
#include "core/Progress.h"
#include "register/RegisterState.h"
#include "table/TableImport.h"
#include "table/TableReader.h"
#include "table/ui/TableImportDialog.h"

namespace veritan {

qsizetype importTableRows(RegisterState& state, const Classifiers& classifiers,
                          const SettingsLocation& location, Operator& op, Progress& progress,
                          RegisterView& view, QWidget* parent)
{
    // Only this entry point makes the check; a caller of importTableFile with a ready path has to
    // make it beforehand.
    if (!state.isOpen() || state.isReadOnly())
        return 0;
    const QString path = op.openFile(tableOpenFilter());
    if (path.isEmpty())
        return 0;
    return importTableFile(state, classifiers, location, op, progress, view, path, parent);
}

qsizetype importTableFile(RegisterState& state, const Classifiers& classifiers,
                          const SettingsLocation& location, Operator& op, Progress& progress,
                          RegisterView& view, const QString& path, QWidget* parent)
{
    progress.show(QStringLiteral("Выполняется чтение таблицы"));
    const Table table = readTable(path);
    // Hidden before the message or the dialog, which wait for the operator.
    progress.hide();
    if (!table.ok()) {
        op.message(QStringLiteral("Импорт не выполнен. ") + table.error);
        return 0;
    }
    TableImportDialog dialog(table, state, classifiers, location, op, parent);
    if (dialog.exec() != QDialog::Accepted)
        return 0;
    const QList<ImportedRow>& rows = dialog.plan().accepted;
    const QString journalError = addImportedRows(state, view, rows);
    // A journal failure does not undo the import: the records are in the register, so the operator
    // is warned and the count is still shown and returned.
    if (!journalError.isEmpty())
        op.message(QStringLiteral("Записи добавлены, но не записаны в журнал восстановления и "
                                  "будут потеряны при сбое до сохранения. ") +
                   journalError);
    op.message(QStringLiteral("Добавлено записей: ") + QString::number(rows.size()));
    return rows.size();
}

} // namespace veritan
