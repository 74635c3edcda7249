#include "app/RegisterCommands.h"

#include "app/RegisterRedraw.h"
#include "core/Operator.h"
#include "core/Progress.h"
#include "core/RegisterView.h"
#include "reference/Classifiers.h"
#include "reference/SettingsLocation.h"
#include "register/DocumentRecord.h"
#include "register/RegisterFile.h"
#include "register/RegisterState.h"
#include "register/TextFile.h"
#include "register/XmlExchange.h"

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

void RegisterCommands::redraw()
{
    rebuildList(RedrawPass::Redraw);
}

void RegisterCommands::rebuildList(RedrawPass pass)
{
    const RedrawOutcome outcome =
        rebuildRegister(m_state, m_classifiers, m_progress, m_op, QDir::currentPath(), pass);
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
    m_state.CurrentFileName = path;
    m_state.ListsCreated = true;
    m_state.DocKeyList.clear();
    redraw();
    m_view.setTitle(titleFor(name));
    m_view.updateCommandState();
    m_state.Modified = false;
    m_op.message(QStringLiteral("Файл \"") + QDir::toNativeSeparators(path) +
                 QStringLiteral("\" создан"));
    return true;
}

bool RegisterCommands::openFile()
{
    m_state.DiplomList = {};
    m_state.DocKeyList.clear();
    m_state.ListsCreated = true;
    const QString path = m_op.openFile(openFilter());
    if (path.isEmpty())
        return false;
    return openPath(path);
}

bool RegisterCommands::openPath(const QString& path, AfterOpen after)
{
    QList<QByteArray> lines;
    std::shared_ptr<const MappedFile> storage;
    QString error;
    {
        ProgressGuard hideAtEnd(m_progress);
        m_progress.show(QStringLiteral("Выполняется открытие файла"));
        const QString ext = QFileInfo(path).suffix().toLower();
        if (ext == u"diplom") {
            ReadRegisterResult read = ReadDiplomFile(path);
            lines = std::move(read.lines);
            storage = std::move(read.storage);
            error = read.error;
        } else if (ext == u"xml") {
            ReadXmlResult read = ReadXmlFile(path, m_classifiers, m_op);
            lines = std::move(read.lines);
            error = read.error;
        } else if (!QFileInfo(path).isFile()) {
            error = cannotReadMessage(path, QStringLiteral("файл не найден"));
        }
        if (error.isEmpty()) {
            m_state.closeRegister();
            m_state.CurrentFileName = path;
            m_state.DiplomList = std::move(lines);
            m_state.DiplomStorage = std::move(storage);
            m_state.ListsCreated = true;
            if (after == AfterOpen::Redraw)
                redraw();
            else
                m_state.DocKeyList.invalidate();
        }
    }
    if (!error.isEmpty()) {
        // Nothing was opened: the application stays in the closed state.
        m_state.closeRegister();
        m_view.registerClosed();
        m_view.setTitle(applicationTitle());
        m_view.setRecordCountText(QString());
        m_view.updateCommandState();
        m_op.message(error);
        return false;
    }
    m_view.setTitle(titleFor(FileBaseName(path)));
    m_view.updateCommandState();
    m_state.Modified = false;
    return true;
}

void RegisterCommands::checkErrors()
{
    ProgressGuard hideAtEnd(m_progress);
    m_progress.show(QStringLiteral("Поиск и исправление ошибок..."));
    // The clean-up and the rebuild after it share one walk over the records; the rebuild shows
    // "Перерисовка..." when it moves on to the duplicates.
    m_state.DocKeyList.invalidate();
    rebuildList(RedrawPass::CleanFirst);
}

bool RegisterCommands::saveFile()
{
    if (!m_state.isOpen())
        return false;
    const QString source = m_state.CurrentFileName;
    const QString ext = QFileInfo(source).suffix().toUpper();
    const bool converted = ext == u"TARVIK" || ext == u"XML";
    const QString target =
        converted
            ? QFileInfo(source).dir().filePath(FileBaseName(source) + QStringLiteral(".diplom"))
            : source;
    // The ".temp" copy holds the file as it was before its first save.
    if (ext != u"XML" && ext != u"TARVIK")
        keepTempCopy(source);

    QString error;
    {
        ProgressGuard hideAtEnd(m_progress);
        m_progress.show(QStringLiteral("Выполняется сохранение файла"));
        checkErrors();
        ProgressSteps steps(m_progress, m_state.DiplomList.size());
        error = writeRegisterFile(target, m_state.DiplomList, [&](qsizetype i) { steps.at(i); });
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
    m_state.CurrentFileName = target;
    m_state.Modified = false;
    m_op.message(QStringLiteral("Файл \"") + QDir::toNativeSeparators(target) +
                 QStringLiteral("\" сохранен"));
    return true;
}

bool RegisterCommands::closeFile()
{
    // A save that fails keeps the register open, so that nothing entered is lost.
    if (m_state.Modified &&
        m_op.confirm(QStringLiteral("Сохранить файл \"") + FileBaseName(m_state.CurrentFileName) +
                     QStringLiteral("\" перед закрытием?")) &&
        !saveFile())
        return false;
    m_state.closeRegister();
    m_view.setTitle(applicationTitle());
    m_view.setRecordCountText(QString());
    m_view.registerClosed();
    m_view.updateCommandState();
    return true;
}

} // namespace veritan
