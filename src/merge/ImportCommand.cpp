/*
 * Turns one older file into the open register. importLegacyFile asks for the path;
 * importTarvikFile then closes the register in state, locks the ".diplom" name that a later save
 * will use, has LegacyImport read and convert the file, and moves the resulting records into
 * state. The lock and the journal are handed to state after the records, because the journal takes
 * those records as its starting content. Messages to the user go through op, while view is brought
 * up to date along the way.
 */
#include "merge/ImportCommand.h"

#include "core/Operator.h"
#include "core/RegisterView.h"
#include "merge/LegacyImport.h"
#include "io/Cp1251.h"
#include "register/DocumentRecord.h"
#include "io/FileIdentity.h"
#include "io/GeneratedFile.h"
#include "register/RecoveryJournal.h"
#include "register/RegisterLock.h"
#include "register/RegisterState.h"
#include "io/TextFile.h"

#include <QDir>
#include <QFileInfo>

namespace veritan {

QString tarvikFilter()
{
    return QStringLiteral("Веритан|*.tarvik");
}

// An empty path ends the command before importTarvikFile closes anything, so a cancelled dialog
// leaves the open register as it was.
ImportOutcome importLegacyFile(RegisterState& state, const Classifiers& classifiers, Operator& op,
                               Progress& progress, RegisterView& view)
{
    const QString path = op.openFile(tarvikFilter());
    if (path.isEmpty())
        return ImportOutcome::Cancelled;
    return importTarvikFile(state, classifiers, op, progress, view, path);
}

ImportOutcome importTarvikFile(RegisterState& state, const Classifiers& classifiers, Operator& op,
                               Progress& progress, RegisterView& view, const QString& path,
                               bool journal, QByteArray* report)
{
    if (report)
        report->clear();
    state.closeRegister();
    // The register is saved as a ".diplom" file beside the older file: that file is held.
    const QString target =
        QFileInfo(path).dir().filePath(fileBaseName(path) + QStringLiteral(".diplom"));
    // The lock was obtained only if holder and refusal are both empty. It stays in this local
    // until the records are in place, so a failed import returns without handing it to state.
    RegisterLock::Attempt lock = RegisterLock::acquire(target);
    if (!lock.holder.isEmpty() || !lock.refusal.isEmpty()) {
        op.message(QStringLiteral("Импорт не выполнен. ") +
                   (lock.holder.isEmpty() ? RegisterLock::unlockableMessage(target, lock.refusal)
                                          : RegisterLock::heldMessage(target, lock.holder)));
        return ImportOutcome::Failed;
    }
    state.fileName = path;
    state.listsCreated = true;

    LegacyImport tarvik(classifiers, op, progress);
    tarvik.setFileName(path);
    const ImportOutcome outcome = tarvik.run();
    // Only Failed turns back here. An Abandoned run goes on with an empty record list and still
    // gets its title, its lock and, if asked for, its journal.
    if (outcome == ImportOutcome::Failed) {
        // Nothing half-imported stays open: back to the closed state.
        state.closeRegister();
        view.registerClosed();
        view.setTitle(applicationTitle());
        view.setRecordCountText(QString());
        view.updateCommandState();
        op.message(QStringLiteral("Импорт не выполнен. ") + tarvik.error());
        return outcome;
    }

    state.records = std::exchange(tarvik.records(), {});
    // The import can be taken back as one change, to the register without records.
    state.history.record({RegisterChange::Kind::Imported, 0, {}, {}});
    // This has to follow record(), so that the point marked as saved lies after the import and not
    // before it.
    state.history.markSaved();
    // The record editor's duplicate test reads the types as stored, so the index is counted
    // again from the imported lines when it is next used.
    state.keyIndex.invalidate();
    view.registerRedrawn();
    if (outcome == ImportOutcome::Imported) {
        view.setRecordCountText(recordCountText(state.records.size()));
        const QList<QByteArray>& duplicates = tarvik.duplicates();
        if (!duplicates.isEmpty()) {
            QList<QByteArray> lines{cp1251::encode(LegacyImport::reportHeading())};
            lines += duplicates;
            const QString reportPath =
                QDir::current().absoluteFilePath(QStringLiteral("Error.txt"));
            const QByteArray content = joinCrLf(lines);
            // Duplicates do not undo the import, they are only listed. The caller's report is
            // filled after the write has succeeded, so it stays empty when the file could not be
            // written.
            const QString error =
                writeGeneratedFile(reportPath, content, OutputMode::asPrivateAs(path));
            if (error.isEmpty()) {
                if (report)
                    *report = content;
                op.showReport(ReportKind::ImportDuplicates, reportPath);
            } else {
                op.reportNotWritten(error);
            }
        }
    }
    state.lock = std::move(lock.lock);
    state.savedFile = FileIdentity::of(target);
    if (journal) {
        // The journal begins by replacing the whole register, whatever lines it applies to.
        state.journal = std::make_shared<RecoveryJournal>(target, path, RecordsFingerprint{});
        // If the journal cannot be written, the operator is warned, but the import stands and its
        // outcome does not change.
        if (const QString error = state.journal->registerReplaced(state.records);
            !error.isEmpty())
            op.message(QStringLiteral("Импортированные записи не записаны в журнал "
                                      "восстановления и будут потеряны при сбое до сохранения. ") +
                       error);
    }
    view.setTitle(titleFor(fileBaseName(path)));
    view.updateCommandState();
    state.modified = false;
    return outcome;
}

} // namespace veritan
