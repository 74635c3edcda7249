#include "app/RegisterCommands.h"

#include "records/RegisterRebuild.h"
#include "core/Operator.h"
#include "core/Parallel.h"
#include "core/Progress.h"
#include "core/RegisterView.h"
#include "merge/ImportCommand.h"
#include "merge/MergeCommand.h"
#include "reference/Classifiers.h"
#include "reference/SettingsLocation.h"
#include "register/DocumentRecord.h"
#include "io/FileIdentity.h"
#include "io/Cp1251.h"
#include "io/FileSnapshot.h"
#include "io/ReadableFile.h"
#include "register/RecordLines.h"
#include "register/RecoveryJournal.h"
#include "register/RegisterFile.h"
#include "register/RegisterState.h"
#include "io/TextFile.h"
#include "exchange/XmlExchange.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace veritan {
namespace {

// A file of another kind was opened as an empty register, its records unread; before the save
// writes a register in its place, it must be one already and hold no record, or hold nothing.
// Returns the refusal, or empty.
QString refusalToSaveOver(const QString& path)
{
    const QFileInfo info(path);
    if (!info.exists() || (info.isFile() && info.size() == 0))
        return {};
    FileSnapshot snapshot;
    if (!snapshot.read(path, RegisterFileMaxBytes).isEmpty())
        return notARegisterMessage(path);
    const QByteArrayView text = withoutByteOrderMark(snapshot.bytes());
    if (!looksLikeRegister(text, cp1251::encode(registerHeading())))
        return notARegisterMessage(path);
    if (forEachRecordLine(text, [](QByteArrayView) {}).records > 0)
        return QStringLiteral("Файл \"") + QDir::toNativeSeparators(path) +
               QStringLiteral("\" не сохранен: его записи не были прочитаны (записи читаются из "
                              "файлов реестра .diplom и файлов XML .xml), и сохранение заменило "
                              "бы их");
    return {};
}

} // namespace

RegisterCommands::RegisterCommands(RegisterState& state, const Classifiers& classifiers,
                                   const SettingsLocation& location, Operator& op,
                                   Progress& progress, RegisterView& view)
    : m_state(state), m_classifiers(classifiers), m_location(location), m_op(op),
      m_progress(progress), m_view(view), m_keysAtCheck(KeyIndexPass::Build)
{
}

QString RegisterCommands::openFilter()
{
    return QStringLiteral("Веритан|*.diplom|Файлы XML|*.xml");
}

QString RegisterCommands::saveTarget(const QString& path)
{
    const QString ext = QFileInfo(path).suffix().toUpper();
    if (ext != u"TARVIK" && ext != u"XML")
        return path;
    return QFileInfo(path).dir().filePath(fileBaseName(path) + QStringLiteral(".diplom"));
}

bool RegisterCommands::holdRegister(const QString& target, RegisterAccess access)
{
    if (access == RegisterAccess::Read)
        return true;
    RegisterLock::Attempt attempt = RegisterLock::acquire(target);
    if (!attempt.refusal.isEmpty()) {
        if (access == RegisterAccess::Write) {
            m_op.message(RegisterLock::unlockableMessage(target, attempt.refusal));
            return false;
        }
        m_op.message(RegisterLock::unlockableNotice(target, attempt.refusal));
        m_pendingReadOnly = RegisterLock::unlockableReason(attempt.refusal);
        return true;
    }
    if (!attempt.holder.isEmpty()) {
        if (access == RegisterAccess::Write ||
            !m_op.confirm(RegisterLock::heldQuestion(target, attempt.holder))) {
            m_op.message(RegisterLock::heldMessage(target, attempt.holder));
            return false;
        }
        m_pendingReadOnly = RegisterLock::heldReason(attempt.holder);
    }
    m_pendingLock = std::move(attempt.lock);
    return true;
}

RegisterCommands::Recovery RegisterCommands::offerRecovery(const QString& target,
                                                           const RecordsFingerprint& base,
                                                           QList<QByteArray>& lines)
{
    Recovery recovery;
    const QString journal = RecoveryJournal::pathFor(target);
    if (!QFileInfo(journal).isFile())
        return recovery;
    const QString shown = QDir::toNativeSeparators(journal);
    // Not restored: the changes stay where the operator can find them.
    const auto setAside = [&](const QString& why) {
        const QString kept = RecoveryJournal::keepAside(journal);
        QString text = why.isEmpty() ? QString() : why + QStringLiteral(".\n\r");
        if (kept.isEmpty())
            text += QStringLiteral("Журнал восстановления \"") + shown +
                    QStringLiteral("\" оставлен на месте");
        else
            text += QStringLiteral("Несохраненные изменения файла \"") +
                    QDir::toNativeSeparators(target) +
                    QStringLiteral("\" не восстановлены; они сохранены в файле \"") +
                    QDir::toNativeSeparators(kept) + u'"';
        m_op.message(text);
    };
    if (const QString refusal = RecoveryJournal::refusal(journal, base); !refusal.isEmpty()) {
        setAside(refusal);
        return recovery;
    }
    if (!m_op.confirm(QStringLiteral("Найдены несохраненные изменения файла \"") +
                      QDir::toNativeSeparators(target) +
                      QStringLiteral("\" (журнал восстановления \"") + shown +
                      QStringLiteral("\"). Восстановить их?"))) {
        setAside({});
        return recovery;
    }
    QList<QByteArray> restored = lines;
    const RecoveryJournal::Replay replay = RecoveryJournal::replay(journal, base, restored);
    if (!replay.error.isEmpty()) {
        setAside(replay.error);
        return recovery;
    }
    lines = std::move(restored);
    recovery.restored = true;
    recovery.appliedBytes = replay.appliedBytes;
    recovery.continues = true;
    if (replay.notApplied > 0) {
        // The whole journal is kept before what could not be applied is cut off; where no copy
        // can be made it is put aside, and a new journal starts from the restored lines.
        QString kept = RecoveryJournal::keepCopy(journal);
        if (kept.isEmpty()) {
            kept = RecoveryJournal::keepAside(journal);
            recovery.continues = false;
        }
        m_op.message(QStringLiteral("Из журнала восстановления \"") + shown +
                     QStringLiteral("\" восстановлено изменений: ") +
                     QString::number(replay.changes) +
                     QStringLiteral(", не удалось восстановить: ") +
                     QString::number(replay.notApplied) + QStringLiteral(" (повреждена строка ") +
                     QString::number(replay.damagedLine) + QStringLiteral(").") +
                     (kept.isEmpty() ? QString()
                                     : QStringLiteral("\n\rЖурнал целиком сохранен в файле \"") +
                                           QDir::toNativeSeparators(kept) + u'"'));
    }
    return recovery;
}

void RegisterCommands::redraw()
{
    rebuildList(RedrawPass::Redraw, KeyIndexPass::Build);
}

void RegisterCommands::rebuildList(RedrawPass pass, KeyIndexPass keys, RecordWalker* walker)
{
    const RedrawOutcome outcome = rebuildRegister(m_state, m_classifiers, m_progress, m_op,
                                                  QDir::currentPath(), pass, keys, walker);
    m_view.registerRedrawn();
    m_view.setRecordCountText(outcome.records > 0 ? recordCountText(outcome.records) : QString());
}

bool RegisterCommands::newFile()
{
    const auto answer =
        m_op.input(QStringLiteral("Создать файл"), QStringLiteral("Имя нового файла"), QString());
    const QString name = answer.value_or(QString());
    if (name.isEmpty()) {
        m_op.message(QStringLiteral("Не указано имя файла..."));
        return false;
    }
    // The new file lands in the application folder and nowhere else.
    if (name.contains(u'/') || name.contains(u'\\') || name.contains(QStringLiteral(".."))) {
        m_op.message(QStringLiteral("Недопустимое имя файла \"") + name +
                     QStringLiteral("\": имя не должно содержать папок и \"..\""));
        return false;
    }
    const QString path = QDir(m_location.appDir()).filePath(name + QStringLiteral(".diplom"));
    if (QFileInfo::exists(path) || QFileInfo(path).isSymLink()) {
        m_op.message(QStringLiteral("Такой файл уже существует..."));
        return false;
    }
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::NewOnly)) {
        m_op.message(cannotWriteMessage(path, file.errorString()));
        return false;
    }
    file.close();

    m_state.closeRegister();
    const RegisterLock::Attempt attempt = RegisterLock::acquire(path);
    m_state.lock = attempt.lock;
    if (!attempt.refusal.isEmpty()) {
        m_op.message(RegisterLock::unlockableNotice(path, attempt.refusal));
        m_state.readOnlyReason = RegisterLock::unlockableReason(attempt.refusal);
    } else if (!attempt.holder.isEmpty()) {
        m_state.readOnlyReason = RegisterLock::heldReason(attempt.holder);
    }
    m_state.savedFile = FileIdentity::of(path);
    if (!m_state.isReadOnly())
        m_state.journal = std::make_shared<RecoveryJournal>(path, path, RecordsFingerprint::of({}));
    m_state.fileName = path;
    m_state.listsCreated = true;
    m_state.keyIndex.clear();
    redraw();
    m_view.setTitle(titleFor(name));
    m_view.updateCommandState();
    m_state.modified = false;
    m_op.message(QStringLiteral("Файл \"") + QDir::toNativeSeparators(path) +
                 QStringLiteral("\" создан"));
    return true;
}

bool RegisterCommands::openFile()
{
    m_state.records = {};
    m_state.keyIndex.clear();
    m_state.listsCreated = true;
    const QString path = m_op.openFile(openFilter());
    if (path.isEmpty())
        return false;
    return openPath(path);
}

bool RegisterCommands::openNamedFile(const QString& path)
{
    const QFileInfo file(path);
    // The open dialog offers registers and exchange files, the import older files. Any other
    // file would open as an empty register, and saving it would write over that file.
    const QString ext = file.suffix().toLower();
    const bool older = ext == u"tarvik";
    if (ext != u"diplom" && ext != u"xml" && !older) {
        m_op.message(QStringLiteral("Файл \"") + QDir::toNativeSeparators(file.absoluteFilePath()) +
                     QStringLiteral("\" не открыт: открываются файлы реестра (.diplom), файлы "
                                    "XML (.xml) и файлы tarvik (.tarvik)"));
        return false;
    }
    if (m_state.isOpen() && !closeFile())
        return false;
    QDir::setCurrent(file.absolutePath());
    if (older)
        return importTarvikFile(m_state, m_classifiers, m_op, m_progress, m_view,
                                file.absoluteFilePath()) != ImportOutcome::Failed;
    return openPath(file.absoluteFilePath());
}

bool RegisterCommands::openPath(const QString& path, RegisterAccess access, AfterOpen after,
                                RecordWalker* walker)
{
    const QString target = saveTarget(path);
    m_pendingLock.reset();
    m_pendingReadOnly.clear();
    const auto giveUp = [&](const QString& error) {
        // Nothing was opened: the application stays in the closed state.
        m_pendingLock.reset();
        m_state.closeRegister();
        m_view.registerClosed();
        m_view.setTitle(applicationTitle());
        m_view.setRecordCountText(QString());
        m_view.updateCommandState();
        if (!error.isEmpty())
            m_op.message(error);
        return false;
    };
    if (!holdRegister(target, access))
        return giveUp({});

    QList<QByteArray> lines;
    std::shared_ptr<const FileSnapshot> storage;
    QString error;
    const bool editable = access == RegisterAccess::Edit && m_pendingReadOnly.isEmpty();
    Recovery recovery;
    RecordsFingerprint base;
    // Taken before reading: a change during the reading shows at the save as well.
    const FileIdentity read = FileIdentity::of(target);
    {
        ProgressGuard hideAtEnd(m_progress);
        m_progress.show(QStringLiteral("Выполняется открытие файла"));
        const QString ext = QFileInfo(path).suffix().toLower();
        if (ext == u"diplom") {
            ReadRegisterResult result = readRegisterFile(path);
            lines = std::move(result.lines);
            storage = std::move(result.storage);
            error = result.error;
        } else if (ext == u"xml") {
            ReadXmlResult result = readExchangeFile(path, m_classifiers, m_op);
            lines = std::move(result.lines);
            error = result.error;
        } else {
            // Nothing is read from it, but what is no file is named for what it is.
            QFile file;
            error = openRegularFile(file, path, RegisterFileMaxBytes);
        }
        if (!error.isEmpty()) {
            m_progress.hide();
            return giveUp(error);
        }
        // The journal's changes apply to exactly these lines, as read.
        if (editable)
            base = RecordsFingerprint::of(lines);
        if (editable && QFileInfo(RecoveryJournal::pathFor(target)).isFile()) {
            m_progress.hide();
            recovery = offerRecovery(target, base, lines);
            m_progress.show(QStringLiteral("Выполняется открытие файла"));
        }
        m_state.closeRegister();
        m_state.fileName = path;
        m_state.records = std::move(lines);
        m_state.fileBytes = std::move(storage);
        m_state.listsCreated = true;
        m_state.lock = std::move(m_pendingLock);
        m_state.readOnlyReason = std::exchange(m_pendingReadOnly, QString());
        m_state.savedFile = read;
        if (editable) {
            m_state.journal = std::make_shared<RecoveryJournal>(target, path, base);
            QString error;
            if (recovery.continues)
                error = m_state.journal->continueExisting(recovery.appliedBytes);
            else if (recovery.restored)
                error = m_state.journal->registerReplaced(m_state.records);
            if (!error.isEmpty())
                m_op.message(QStringLiteral("Восстановленные изменения не записаны в журнал "
                                            "восстановления и будут потеряны при сбое до "
                                            "сохранения. ") +
                             error);
        }
        if (after == AfterOpen::Redraw)
            rebuildList(RedrawPass::Redraw, KeyIndexPass::Build, walker);
        else if (after == AfterOpen::RedrawForReading)
            rebuildList(RedrawPass::Redraw, KeyIndexPass::Later, walker);
        else
            m_state.keyIndex.invalidate();
        m_keysAtCheck = after == AfterOpen::SaveFollows ? KeyIndexPass::Later : KeyIndexPass::Build;
        // The list is made (its order worked out on the window's thread): the window's events
        // run before the progress window closes, or that and the window's paint once it has
        // closed would hold the window one after the other.
        m_progress.letEventsRun();
    }
    m_view.setTitle(titleFor(fileBaseName(path)));
    m_view.updateCommandState();
    m_state.modified = recovery.restored;
    // Restored changes differ from the file by more than the history can take back.
    if (recovery.restored)
        m_state.history.markSavedUnreachable();
    return true;
}

void RegisterCommands::checkErrors()
{
    ProgressGuard hideAtEnd(m_progress);
    mendErrors();
}

void RegisterCommands::mendErrors()
{
    m_progress.show(QStringLiteral("Поиск и исправление ошибок..."));
    // The clean-up and the rebuild after it share one walk over the records; the rebuild shows
    // "Перерисовка..." when it moves on to the duplicates.
    m_state.keyIndex.invalidate();
    rebuildList(RedrawPass::CleanFirst, m_keysAtCheck);
}

bool RegisterCommands::mayReplaceOther(const QString& source, const QString& target)
{
    const QFileInfo info(target);
    if (!info.exists() || isSameFile(source, target))
        return true;
    // Another register of that name: it is kept as its ".temp" copy, or, when that copy exists
    // already, replaced only when the operator says so.
    if (keepTempCopy(target))
        return true;
    return m_op.confirm(QStringLiteral("Файл \"") + QDir::toNativeSeparators(target) +
                        QStringLiteral("\" уже существует, и его копия \"") +
                        QDir::toNativeSeparators(target + QStringLiteral(".temp")) +
                        QStringLiteral("\" тоже. Заменить файл \"") +
                        QDir::toNativeSeparators(target) + QStringLiteral("\"?"));
}

QString RegisterCommands::mayReplaceChanged(const QString& target)
{
    // Asked once the new file is on the disk, just before it is renamed over target: only a
    // change in the few microseconds between this look and the rename goes unseen, and is
    // then replaced.
    // A file gone since it was read loses nothing when written anew.
    const FileIdentity now = FileIdentity::of(target);
    if (now == m_state.savedFile || !now.exists)
        return {};
    const QString shown = QDir::toNativeSeparators(target);
    if (m_op.confirm(QStringLiteral("Файл \"") + shown +
                     QStringLiteral("\" изменен на диске другой программой после того, как был "
                                    "прочитан. Заменить его?")))
        return {};
    return QStringLiteral("Файл \"") + shown +
           QStringLiteral("\" изменен другой программой и оставлен как есть");
}

bool RegisterCommands::saveFile()
{
    if (!m_state.isOpen())
        return false;
    const QString source = m_state.fileName;
    const QString ext = QFileInfo(source).suffix().toUpper();
    const QString target = saveTarget(source);
    if (m_state.isReadOnly()) {
        m_op.message(QStringLiteral("Файл \"") + QDir::toNativeSeparators(target) +
                     QStringLiteral("\" не сохранен: он открыт только для чтения, так как ") +
                     m_state.readOnlyReason);
        return false;
    }
    if (!m_state.lock) {
        // Opened without holding it (a folder that took no lock file then, or a command that
        // only read): taken now, or the save is refused.
        RegisterLock::Attempt attempt = RegisterLock::acquire(target);
        if (!attempt.holder.isEmpty() || !attempt.refusal.isEmpty()) {
            m_op.message(QStringLiteral("Файл не сохранен. ") +
                         (attempt.holder.isEmpty()
                              ? RegisterLock::unlockableMessage(target, attempt.refusal)
                              : RegisterLock::heldMessage(target, attempt.holder)));
            return false;
        }
        m_state.lock = std::move(attempt.lock);
    }
    if (ext != u"DIPLOM" && ext != u"XML" && ext != u"TARVIK") {
        if (const QString refusal = refusalToSaveOver(target); !refusal.isEmpty()) {
            m_op.message(refusal);
            return false;
        }
    }
    if (target != source && !mayReplaceOther(source, target)) {
        m_op.message(QStringLiteral("Файл не сохранен: файл \"") +
                     QDir::toNativeSeparators(target) + QStringLiteral("\" оставлен как есть"));
        return false;
    }
    // The ".temp" copy holds the file as it was before its first save.
    if (ext != u"XML" && ext != u"TARVIK")
        keepTempCopy(source);

    QString error;
    {
        ProgressGuard hideAtEnd(m_progress);
        m_progress.show(QStringLiteral("Выполняется сохранение файла"));
        // The progress window stays shown from the check to the end of the writing.
        mendErrors();
        m_progress.show(QStringLiteral("Выполняется сохранение файла"));
        ProgressSteps steps(m_progress, m_state.records.size());
        // A register saved over itself keeps its permissions; one made from an exchange or
        // older file is as private as that file.
        const bool overItself = ext != u"XML" && ext != u"TARVIK";
        error = writeRegisterFile(
            target, m_state.records, [&](qsizetype i) { steps.at(i); },
            [&] { return mayReplaceChanged(target); },
            overItself ? OutputMode::keptFrom(target) : OutputMode::asPrivateAs(source));
        if (error.isEmpty()) {
            m_state.savedFile = FileIdentity::of(target);
            if (m_state.journal) {
                // The changes from now on apply to the lines just saved. Their fingerprint
                // takes tens of milliseconds on one core, while the findings' check runs
                // beside it: it is taken with the progress window still shown and the
                // window's events let run.
                RecordsFingerprint saved;
                runLettingEventsRun([&] { saved = RecordsFingerprint::of(m_state.records); });
                m_state.journal->remove();
                m_state.journal->rebase(target, saved);
            }
        }
    }
    if (!error.isEmpty()) {
        m_op.message(QStringLiteral("Файл не сохранен. ") + error);
        return false;
    }
    if (ext == u"TARVIK") {
        // The older file is put aside as the register file replaces it; a ".temp" of that name
        // already there is kept.
        QFile::rename(source, source + QStringLiteral(".temp"));
    }
    m_state.fileName = target;
    m_state.modified = false;
    // The history stays: a change taken back after the save makes the register modified again.
    m_state.history.markSaved();
    m_op.message(QStringLiteral("Файл \"") + QDir::toNativeSeparators(target) +
                 QStringLiteral("\" сохранен"));
    return true;
}

bool RegisterCommands::closeFile()
{
    // A save that fails keeps the register open, so that nothing entered is lost.
    if (m_state.modified &&
        m_op.confirm(QStringLiteral("Сохранить файл \"") + fileBaseName(m_state.fileName) +
                     QStringLiteral("\" перед закрытием?")) &&
        !saveFile())
        return false;
    // Saved, or the operator chose not to: the journal of the changes goes.
    if (m_state.journal)
        m_state.journal->remove();
    m_state.closeRegister();
    m_view.setTitle(applicationTitle());
    m_view.setRecordCountText(QString());
    m_view.registerClosed();
    m_view.updateCommandState();
    return true;
}

} // namespace veritan
