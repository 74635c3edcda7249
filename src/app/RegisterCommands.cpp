#include "app/RegisterCommands.h"

#include "records/RegisterRebuild.h"
#include "core/Operator.h"
#include "core/Progress.h"
#include "core/RegisterView.h"
#include "merge/ImportCommand.h"
#include "merge/MergeCommand.h"
#include "reference/Classifiers.h"
#include "reference/SettingsLocation.h"
#include "register/DocumentRecord.h"
#include "io/FileIdentity.h"
#include "register/RecoveryJournal.h"
#include "register/RegisterFile.h"
#include "register/RegisterState.h"
#include "io/TextFile.h"
#include "exchange/XmlExchange.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace veritan {

RegisterCommands::RegisterCommands(RegisterState& state, const Classifiers& classifiers,
                                   const SettingsLocation& location, Operator& op,
                                   Progress& progress, RegisterView& view)
    : m_state(state), m_classifiers(classifiers), m_location(location), m_op(op),
      m_progress(progress), m_view(view)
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
    if (!attempt.holder.isEmpty()) {
        if (access == RegisterAccess::Write ||
            !m_op.confirm(RegisterLock::heldQuestion(target, attempt.holder))) {
            m_op.message(RegisterLock::heldMessage(target, attempt.holder));
            return false;
        }
        m_pendingHolder = attempt.holder;
    }
    m_pendingLock = std::move(attempt.lock);
    return true;
}

bool RegisterCommands::offerRecovery(const QString& path, const QString& target,
                                     QList<QByteArray>& lines)
{
    const QString journal = RecoveryJournal::pathFor(target);
    if (!QFileInfo(journal).isFile())
        return false;
    const QString shown = QDir::toNativeSeparators(journal);
    const bool newer = QFileInfo(journal).lastModified() >= QFileInfo(path).lastModified();
    if (newer && m_op.confirm(QStringLiteral("Найдены несохраненные изменения файла \"") +
                              QDir::toNativeSeparators(target) +
                              QStringLiteral("\" (журнал восстановления \"") + shown +
                              QStringLiteral("\"). Восстановить их?"))) {
        QList<QByteArray> restored = lines;
        const RecoveryJournal::Replay replay = RecoveryJournal::replay(journal, path, restored);
        if (replay.error.isEmpty()) {
            lines = std::move(restored);
            return true;
        }
        m_op.message(replay.error);
    }
    // Not restored: the changes stay where the operator can find them.
    const QString kept = RecoveryJournal::keepAside(journal);
    if (kept.isEmpty())
        m_op.message(QStringLiteral("Журнал восстановления \"") + shown +
                     QStringLiteral("\" оставлен на месте"));
    else
        m_op.message(QStringLiteral("Несохраненные изменения не восстановлены; они сохранены "
                                    "в файле \"") +
                     QDir::toNativeSeparators(kept) + u'"');
    return false;
}

void RegisterCommands::redraw()
{
    rebuildList(RedrawPass::Redraw, KeyIndexPass::Build);
}

void RegisterCommands::rebuildList(RedrawPass pass, KeyIndexPass keys)
{
    const RedrawOutcome outcome =
        rebuildRegister(m_state, m_classifiers, m_progress, m_op, QDir::currentPath(), pass, keys);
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
    m_state.lock = RegisterLock::acquire(path).lock;
    m_state.savedFile = FileIdentity::of(path);
    m_state.journal = std::make_shared<RecoveryJournal>(path, path);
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

bool RegisterCommands::openPath(const QString& path, RegisterAccess access, AfterOpen after)
{
    const QString target = saveTarget(path);
    m_pendingLock.reset();
    m_pendingHolder.clear();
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
    std::shared_ptr<const MappedFile> storage;
    QString error;
    const bool editable = access == RegisterAccess::Edit && m_pendingHolder.isEmpty();
    bool restored = false;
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
        } else if (!QFileInfo(path).isFile()) {
            error = cannotReadMessage(path, QStringLiteral("файл не найден"));
        }
        if (!error.isEmpty()) {
            m_progress.hide();
            return giveUp(error);
        }
        if (editable && QFileInfo(RecoveryJournal::pathFor(target)).isFile()) {
            m_progress.hide();
            restored = offerRecovery(path, target, lines);
            m_progress.show(QStringLiteral("Выполняется открытие файла"));
        }
        m_state.closeRegister();
        m_state.fileName = path;
        m_state.records = std::move(lines);
        m_state.mapping = std::move(storage);
        m_state.listsCreated = true;
        m_state.lock = std::move(m_pendingLock);
        m_state.readOnlyHolder = std::exchange(m_pendingHolder, QString());
        m_state.savedFile = read;
        if (editable) {
            m_state.journal = std::make_shared<RecoveryJournal>(target, path);
            if (restored)
                m_state.journal->continueExisting();
        }
        if (after == AfterOpen::Redraw)
            redraw();
        else if (after == AfterOpen::RedrawForReading)
            rebuildList(RedrawPass::Redraw, KeyIndexPass::Later);
        else
            m_state.keyIndex.invalidate();
    }
    m_view.setTitle(titleFor(fileBaseName(path)));
    m_view.updateCommandState();
    m_state.modified = restored;
    return true;
}

void RegisterCommands::checkErrors()
{
    ProgressGuard hideAtEnd(m_progress);
    m_progress.show(QStringLiteral("Поиск и исправление ошибок..."));
    // The clean-up and the rebuild after it share one walk over the records; the rebuild shows
    // "Перерисовка..." when it moves on to the duplicates.
    m_state.keyIndex.invalidate();
    rebuildList(RedrawPass::CleanFirst, KeyIndexPass::Build);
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
        m_op.message(QStringLiteral("Файл не сохранен: он открыт только для чтения. ") +
                     RegisterLock::heldMessage(target, m_state.readOnlyHolder));
        return false;
    }
    if (!m_state.lock) {
        // Opened without holding it (a folder that took no lock file then, or a command that
        // only read): taken now, or the save is refused.
        RegisterLock::Attempt attempt = RegisterLock::acquire(target);
        if (!attempt.holder.isEmpty()) {
            m_op.message(QStringLiteral("Файл не сохранен. ") +
                         RegisterLock::heldMessage(target, attempt.holder));
            return false;
        }
        m_state.lock = std::move(attempt.lock);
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
        checkErrors();
        ProgressSteps steps(m_progress, m_state.records.size());
        // As private as the file read: the register itself, or the exchange or older file.
        error = writeRegisterFile(
            target, m_state.records, [&](qsizetype i) { steps.at(i); },
            [&] { return mayReplaceChanged(target); }, OutputMode::asPrivateAs(source));
    }
    if (!error.isEmpty()) {
        m_op.message(QStringLiteral("Файл не сохранен. ") + error);
        return false;
    }
    m_state.savedFile = FileIdentity::of(target);
    if (m_state.journal)
        m_state.journal->remove();
    if (ext == u"TARVIK") {
        // The older file is put aside as the register file replaces it; a ".temp" of that name
        // already there is kept.
        QFile::rename(source, source + QStringLiteral(".temp"));
    }
    m_state.fileName = target;
    m_state.modified = false;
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
